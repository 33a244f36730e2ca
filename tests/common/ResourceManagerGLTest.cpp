// The scripts' resource manager over a real OpenGL ES back end on headless
// Mesa, whose context counts the bytes of the textures it makes: each sheet
// loaded through it is counted once in "g_usedTextureMemory" and its unused
// pixels are printed; releasing zeroes the name as the script gave it.

#include "GameGLFixture.h"
#include <game/SpriteSheet.h>
#include <gr/Texture.h>

namespace
{

class GL_SUITE(ResourceManagerTest) : public coretest::GameGLFixture
{
protected:
	/** The bytes of the texture behind the registered sheet. */
	int textureBytes(const std::string& key)
	{
		gr::Texture* texture = resources->getSpriteSheet(key)->getImage()->getTexture();
		return static_cast<int>(texture->format().getMemoryUsage(texture->width(), texture->height()));
	}
	std::string eval(const std::string& expression)
	{
		run("__result = _G.tostring(" + expression + ")");
		return game->getString("__result");
	}
	std::vector<std::string> printed(RecordingListener& log)
	{
		std::vector<std::string> lines;
		for (const lang::log::Event& e : log.eventsWithTag("LOG_DEBUG"))
			lines.push_back(e.message);
		return lines;
	}
};

TEST_F(GL_SUITE(ResourceManagerTest), SheetsAreCountedOnceByTheNameTheScriptGave)
{
	writeSheetFiles("wide", 200, 100, [](int, int) { return 0xFF0000FFu; }, {{"w", 0, 0, 200, 100, 0, 0}});
	writeSheetFiles("small", 16, 16, [](int, int) { return 0x00FF00FFu; }, {{"s", 0, 0, 16, 16, 0, 0}});
	bundle->write("content/more/wide.dat", "never read: the key is taken");

	RecordingListener log;
	run("ResourceManager.native_createSpriteSheet('wide.dat')");
	const int wide = textureBytes("wide");
	ASSERT_GT(wide, 200 * 100 * 3);
	EXPECT_EQ(std::to_string(wide), eval("g_usedTextureMemory"));
	EXPECT_EQ((std::vector<std::string>{" [Unused pixels for sheet wide.dat = 38.964844]"}), printed(log));
	EXPECT_EQ(0, context().statistics().textureBytes) << "reset for the frame";

	// Loaded again, also by another path to the same base name: nothing new.
	run("ResourceManager.native_createSpriteSheet('wide.dat')"
		" ResourceManager.native_createSpriteSheet('more/wide.dat')");
	EXPECT_EQ(std::to_string(wide), eval("g_usedTextureMemory"));
	EXPECT_EQ(1u, printed(log).size());

	run("ResourceManager.native_createSpriteSheet('small.dat')");
	const int small = textureBytes("small");
	EXPECT_EQ(std::to_string(wide + small), eval("g_usedTextureMemory"));

	// Released by the other path: gone from the registry, still counted
	// under the name it was loaded with.
	run("ResourceManager.native_releaseSpriteSheet('more/wide.dat')");
	EXPECT_EQ(nullptr, resources->getSpriteSheet("wide"));
	EXPECT_EQ(std::to_string(wide + small), eval("g_usedTextureMemory"));
	run("ResourceManager.native_releaseSpriteSheet('wide.dat')");
	EXPECT_EQ(std::to_string(small), eval("g_usedTextureMemory"));
	// Loaded anew: a new texture, counted again.
	run("ResourceManager.native_createSpriteSheet('wide.dat')");
	EXPECT_EQ(std::to_string(wide + small), eval("g_usedTextureMemory"));
	EXPECT_EQ(3u, printed(log).size()) << "wide, small, wide";
}

} // namespace
