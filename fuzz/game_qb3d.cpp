// The readers of the chunk content files (sprite sheets, bitmap fonts,
// composite sprites, localised texts) over arbitrary bytes, in both the
// chunked and the older layouts: they may refuse a file with an exception,
// but must not crash, hang or leave a text set half-changed.
#include "ScratchFiles.h"
#include "game/FakeGraphics.h"

#include <game/BitmapFont.h>
#include <game/CompoSpriteSet.h>
#include <game/SpriteProvider.h>
#include <game/SpriteSheet.h>
#include <game/TextGroupSet.h>
#include <io/ByteArrayInputStream.h>
#include <io/detail/Roots.h>
#include <lang/Exception.h>

#include <cstdint>
#include <cstdlib>
#include <sys/stat.h>
#include <string>
#include <vector>

namespace
{

using fuzzsupport::writeFile;

// A bundle folder of our own, removed at exit.
const std::string& bundle()
{
	static const std::string dir = [] {
		const std::string root = fuzzsupport::scratchFolder("/tmp/quarry-fuzz-qb3d-XXXXXX");
		::mkdir((root + "/d").c_str(), 0700);
		io::detail::setBundlePath(root);
		return root;
	}();
	return dir;
}

class Sprites : public game::SpriteProvider
{
public:
	explicit Sprites(gametest::FakeContext& context) : m_sheet(new game::SpriteSheet(context.image("s", 8, 8, 8, 8)))
	{
		m_sheet->createSprite("s", 0, 0, 4, 4, 2, 2);
		m_sheet->createSprite("t", 4, 4, 4, 4, 0, 0);
	}

	game::Sprite* getSprite(const std::string& name) override { return m_sheet->getSprite(name); }

private:
	lang::Ptr<game::SpriteSheet> m_sheet;
};

void readTexts()
{
	game::TextGroupSet set("d/f");
	try
	{
		set.loadLocaleCodes();
	}
	catch (const lang::Exception&)
	{
		if (!set.getLocaleCodes().empty())
			std::abort();
		return;
	}
	const std::vector<std::string> codes = set.getLocaleCodes();
	for (const std::string& code : codes)
	{
		try
		{
			if (game::TextGroup* group = set.loadTextGroup(code))
			{
				// ("ALL" in the list still loads every locale and gives the first.)
				if (code != "ALL" && set.getTextGroup(code) != group)
					std::abort();
				group->get("a");
			}
		}
		catch (const lang::Exception&)
		{
		}
	}
	try
	{
		set.loadTextGroup("ALL");
	}
	catch (const lang::Exception&)
	{
	}
	if (set.getLocaleCodes() != codes)
		std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	const std::string& root = bundle();
	static bool imagesWritten = false;
	if (!imagesWritten)
	{
		writeFile(root + "/i", "8 8 16 16", 9);
		writeFile(root + "/d/i", "4 4", 3);
		imagesWritten = true;
	}
	writeFile(root + "/d/f", data, size);

	gametest::FakeContext context;
	try
	{
		game::SpriteSheet sheet(&context, "d/f");
		for (const auto& entry : sheet.getSprites())
			entry.second->draw(&context, 0.f, 0.f, game::Anchor{game::Anchor::VCENTER, game::Anchor::HCENTER});
	}
	catch (const lang::Exception&)
	{
	}
	try
	{
		game::BitmapFont font(&context, "d/f");
		font.drawString(&context, "AB\xc3\xa4", 0.f, 0.f, game::Anchor{game::Anchor::VCENTER, game::Anchor::RIGHT});
		font.getStringWidth("AB", 0, 2);
	}
	catch (const lang::Exception&)
	{
	}
	try
	{
		Sprites sprites(context);
		io::ByteArrayInputStream in(data, static_cast<int>(size));
		game::CompoSpriteSet set(in, &sprites);
		for (const auto& entry : set.getCompoSprites())
			entry.second->draw(&context, 0.f, 0.f, game::Anchor{game::Anchor::BOTTOM, game::Anchor::RIGHT});
	}
	catch (const lang::Exception&)
	{
	}
	readTexts();
	return 0;
}
