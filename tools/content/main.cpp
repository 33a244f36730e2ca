// quarry-content: makes the game's shipped data files from their plain
// sources. Run without arguments for the list of subcommands.

#include "BitmapFontSource.h"
#include "BlockCatalogue.h"
#include "CompoSpriteSource.h"
#include "DataTree.h"
#include "LuaPacker.h"
#include "SoundSource.h"
#include "SpriteSheetSource.h"
#include "TextGroupSource.h"

#include <lang/Exception.h>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{

const char* const USAGE =
	"usage: quarry-content COMMAND ARGUMENTS\n"
	"  build SOURCE_FOLDER OUTPUT_FOLDER [--shaders FOLDER]\n"
	"                              the whole data tree (see tools/content/DataTree.h)\n"
	"  script SOURCE.lua OUTPUT.lua   a Lua script, checked and packed\n"
	"  data SOURCE.lua OUTPUT.lua     a data table, checked and packed\n"
	"  level SOURCE.lua OUTPUT.lua [--blocks BLOCKS.lua]\n"
	"                              a level, checked (against the block definitions) and packed\n"
	"  blocks BLOCKS.lua OUTPUT_FOLDER [SHEET.sheet ...]\n"
	"                              block definitions and the editor catalogue files\n"
	"  sheet NAME.sheet OUTPUT_FOLDER      a sprite sheet from SVG drawings\n"
	"  compo NAME.compo OUTPUT_FOLDER SHEET.sheet ...   composite sprites\n"
	"  font NAME.font OUTPUT_FOLDER        a bitmap font\n"
	"  texts NAME.texts OUTPUT_FOLDER      localised texts\n"
	"  sound NAME.sound OUTPUT_FOLDER      a synthesised sound\n";

// Positional words keep their order; a repeated known option keeps only its last value.
struct Arguments
{
	std::vector<std::string> positional;
	std::map<std::string, std::string> options;
};

// Splits "--name value" options from the positional arguments.
bool parse(int argc, char** argv, const std::vector<std::string>& known, Arguments& out)
{
	// Starts at 2 because argv[1] is the command. A "--" word that is unknown, or last with no
	// value after it, fails the whole parse; for example, "level a.lua b.lua --blocks" returns
	// false.
	for (int i = 2; i < argc; ++i)
	{
		const std::string word = argv[i];
		if (word.compare(0, 2, "--") != 0)
		{
			out.positional.push_back(word);
			continue;
		}
		bool isKnown = false;
		for (const std::string& k : known)
			isKnown = isKnown || k == word;
		if (!isKnown || i + 1 == argc)
			return false;
		out.options[word] = argv[++i];
	}
	return true;
}

// Reads each sheet from index first on and maps every sprite name to "sheet:line". When two sheets
// share a name, the first sheet's entry stays, since emplace does not overwrite.
std::map<std::string, std::string> spritesOf(const std::vector<std::string>& sheets, size_t first)
{
	std::map<std::string, std::string> sprites;
	for (size_t i = first; i < sheets.size(); ++i)
	{
		const content::SpriteSheetSource sheet(sheets[i]);
		for (const content::SpriteSheetSource::Sprite& sprite : sheet.sprites())
			sprites.emplace(sprite.name, lang::Format("{0}:{1}", sheets[i], sprite.line).format());
	}
	return sprites;
}

int run(int argc, char** argv)
{
	if (argc < 2)
	{
		std::fputs(USAGE, stderr);
		return 2;
	}
	const std::string command = argv[1];
	Arguments args;
	// A parse failure is kept in ok rather than acted on at once, so every branch below falls
	// through to the usage text when it is false.
	const bool ok = parse(argc, argv, {"--shaders", "--blocks"}, args);
	const std::vector<std::string>& a = args.positional;
	auto option = [&](const char* name) {
		auto it = args.options.find(name);
		return it == args.options.end() ? std::string() : it->second;
	};

	// Each command also checks its positional count; any mismatch ends in the usage text and exit
	// code 2.
	if (ok && command == "build" && a.size() == 2)
		content::DataTree(a[0], a[1], option("--shaders")).build();
	else if (ok && command == "script" && a.size() == 2)
		content::LuaPacker::packScript(a[0], a[1]);
	else if (ok && command == "data" && a.size() == 2)
		content::LuaPacker::packData(a[0], a[1]);
	else if (ok && command == "level" && a.size() == 2)
	{
		// Without --blocks, the level is packed with a null catalogue.
		std::unique_ptr<content::BlockCatalogue> blocks;
		if (!option("--blocks").empty())
			blocks.reset(new content::BlockCatalogue(option("--blocks")));
		content::LuaPacker::packLevel(a[0], a[1], blocks.get());
	}
	else if (ok && command == "blocks" && a.size() >= 2)
	{
		const content::BlockCatalogue blocks(a[0]);
		// Sheets after the output folder are optional here, unlike compo, which needs at least
		// one.
		if (a.size() > 2)
			blocks.checkSprites(spritesOf(a, 2));
		blocks.build(a[1]);
	}
	else if (ok && command == "sheet" && a.size() == 2)
		content::SpriteSheetSource(a[0]).build(a[1]);
	else if (ok && command == "compo" && a.size() >= 3)
		content::CompoSpriteSource(a[0], spritesOf(a, 2)).build(a[1]);
	else if (ok && command == "font" && a.size() == 2)
		content::BitmapFontSource(a[0]).build(a[1]);
	else if (ok && command == "texts" && a.size() == 2)
		content::TextGroupSource(a[0]).build(a[1]);
	else if (ok && command == "sound" && a.size() == 2)
		content::SoundSource(a[0]).build(a[1]);
	else
	{
		std::fputs(USAGE, stderr);
		return 2;
	}
	return 0;
}

} // namespace

int main(int argc, char** argv)
{
	try
	{
		// Content errors print as "quarry-content: file:line: message" and exit with 1, while
		// usage mistakes return 2 from run().
		return run(argc, argv);
	}
	catch (const lang::Exception& e)
	{
		std::fprintf(stderr, "quarry-content: %s\n", e.what());
	}
	catch (const std::exception& e)
	{
		std::fprintf(stderr, "quarry-content: %s\n", e.what());
	}
	// Reached only after a caught exception.
	return 1;
}
