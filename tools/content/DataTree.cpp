/*
 * Builds the whole output tree from the source folder: each kind of source is found by folder and
 * extension, checked, and built into a fresh folder that then replaces the output. buildInto runs
 * the kinds in a fixed order, because composites are checked against sheet sprites, block
 * definitions against sprites and composites, and levels against the block catalogue. An
 * OutputNames registry shared by all steps makes sure no two sources claim the same output file.
 * build() wraps this in the guarded replace of the output folder.
 */
#include "DataTree.h"
#include "BitmapFontSource.h"
#include "BlockCatalogue.h"
#include "CompoSpriteSource.h"
#include "Files.h"
#include "LuaPacker.h"
#include "SoundSource.h"
#include "SourceError.h"
#include "SpriteSheetSource.h"
#include "TextGroupSource.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>

namespace fs = std::filesystem;

namespace content
{

namespace
{

const char* const FOLDERS[] = {"images", "fonts", "audio", "localization", "levels", "scripts", "scripts_common",
	"shaders"};

} // namespace

// One output file per name within a folder: two sources must not make the same file.
class DataTree::OutputNames
{
public:
	void claim(const std::string& file, const std::string& source)
	{
		auto first = m_owners.emplace(file, source);
		if (!first.second)
			throw SourceError(source, 0, lang::Format("makes {0}, which {1} makes already", file,
				first.first->second).format());
	}

private:
	std::map<std::string, std::string> m_owners;
};

const char* const DataTree::MARKER = ".quarry-content";

DataTree::DataTree(const std::string& sourceFolder, const std::string& outputFolder,
	const std::string& shaderFolder) :
	m_source(sourceFolder),
	m_output(outputFolder),
	m_shaders(shaderFolder)
{
}

std::vector<std::string> DataTree::sources(const std::string& folder, const std::string& extension,
	bool recursive) const
{
	std::vector<std::string> files;
	const fs::path path = fs::path(m_source) / folder;
	if (!fs::is_directory(path))
		return files;
	auto take = [&](const fs::directory_entry& entry) {
		if (entry.is_regular_file() && entry.path().extension() == extension)
			files.push_back(entry.path().string());
	};
	if (recursive)
	{
		for (const fs::directory_entry& entry : fs::recursive_directory_iterator(path))
			take(entry);
	}
	else
	{
		for (const fs::directory_entry& entry : fs::directory_iterator(path))
			take(entry);
	}
	// Sorting makes the build order, and so which of two clashing sources is reported, independent
	// of directory listing order.
	std::sort(files.begin(), files.end());
	return files;
}

void DataTree::packLua(const std::string& folder, const std::string& output, const BlockCatalogue* blocks,
	OutputNames& names) const
{
	for (const std::string& path : sources(folder, ".lua", true))
	{
		// The path relative to the kind's folder is kept, so scripts/gamecenter/x.lua is packed to
		// the same subpath under the output.
		const std::string relative = fs::relative(path, fs::path(m_source) / folder).string();
		const fs::path target = fs::path(output) / folder / relative;
		names.claim(folder + "/" + relative, path);
		fs::create_directories(target.parent_path());
		// Levels get the catalogue, which is null when there is no block source.
		if (folder == "levels")
			LuaPacker::packLevel(path, target.string(), blocks);
		else if (folder == "scripts")
			LuaPacker::packData(path, target.string());
		else
			LuaPacker::packScript(path, target.string());
	}
}

void DataTree::buildInto(const std::string& folder) const
{
	const fs::path out(folder);
	// Every folder is made up front, so kinds with no sources still appear in the output.
	for (const char* name : FOLDERS)
		fs::create_directories(out / name);
	OutputNames names;

	// Sprites first: composites and blocks are checked against them.
	std::map<std::string, std::string> sprites;
	const std::string images = (out / "images").string();
	for (const std::string& path : sources("images", ".sheet", false))
	{
		const SpriteSheetSource sheet(path);
		names.claim("images/" + sheet.name() + ".dat", path);
		names.claim("images/" + sheet.name() + ".png", path);
		for (const SpriteSheetSource::Sprite& sprite : sheet.sprites())
		{
			const std::string where = lang::Format("{0}:{1}", path, sprite.line).format();
			auto first = sprites.emplace(sprite.name, where);
			if (!first.second)
				throw SourceError(path, sprite.line, lang::Format("sprite {0} is already defined at {1}",
					sprite.name, first.first->second).format());
		}
		sheet.build(images);
	}
	// Composites are checked against sheet sprites only, so a compo cannot place another compo;
	// block definitions may name either, hence this wider map.
	std::map<std::string, std::string> drawable = sprites;
	for (const std::string& path : sources("images", ".compo", false))
	{
		const CompoSpriteSource compos(path, sprites);
		names.claim("images/" + compos.name() + ".dat", path);
		for (const std::string& name : compos.names())
		{
			auto first = drawable.emplace(name, path);
			if (!first.second)
				throw SourceError(path, 0, lang::Format("compo {0} is already defined in {1}", name,
					first.first->second).format());
		}
		compos.build(images);
	}

	for (const std::string& path : sources("fonts", ".font", false))
	{
		const BitmapFontSource font(path);
		names.claim("fonts/" + font.name() + ".dat", path);
		font.build((out / "fonts").string());
	}
	for (const std::string& path : sources("localization", ".texts", false))
	{
		const TextGroupSource texts(path);
		names.claim("localization/" + texts.name() + ".dat", path);
		texts.build((out / "localization").string());
	}
	for (const std::string& path : sources("audio", ".sound", false))
	{
		const SoundSource sound(path);
		names.claim("audio/" + sound.name() + ".wav", path);
		sound.build((out / "audio").string());
	}

	std::unique_ptr<BlockCatalogue> blocks;
	const fs::path blockSource = fs::path(m_source) / "blocks" / "blocks.lua";
	if (fs::exists(blockSource))
	{
		blocks.reset(new BlockCatalogue(blockSource.string()));
		blocks->checkSprites(drawable);
		names.claim("scripts/blocks.lua", blockSource.string());
		for (const std::string& group : BlockCatalogue::groups())
			names.claim("scripts/" + group + ".lua", blockSource.string());
		blocks->build((out / "scripts").string());
	}
	packLua("scripts", folder, blocks.get(), names);
	packLua("scripts_common", folder, blocks.get(), names);
	packLua("levels", folder, blocks.get(), names);

	if (!m_shaders.empty())
	{
		if (!fs::is_directory(m_shaders))
			throw SourceError(m_shaders, 0, "the shader folder does not exist");
		fs::copy(m_shaders, out / "shaders", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
	}
}

void DataTree::build() const
{
	const fs::path output(m_output);
	// The build system makes the empty folder of its output beforehand.
	if (fs::exists(output) && !fs::is_empty(output) && !fs::exists(output / MARKER))
		throw lang::Exception(lang::Format("{0} exists and was not made by this tool: not replacing it", m_output));
	const fs::path fresh = output.string() + ".new";
	// Leftovers of an interrupted build are cleared first so they cannot reach the new tree.
	fs::remove_all(fresh);
	fs::create_directories(fresh);
	try
	{
		buildInto(fresh.string());
	}
	catch (...)
	{
		// On any failure the half-built tree is removed and the existing output is left as it was.
		fs::remove_all(fresh);
		throw;
	}
	fs::remove_all(output);
	fs::rename(fresh, output);
	// MARKER comes last, so its presence shows that the replace went through.
	Files::write((output / MARKER).string(), "made by quarry-content\n");
}

} // content
