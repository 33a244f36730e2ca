// The scripts' resource manager: sounds loaded through it are counted in
// "g_usedAudioMemory", its failures reach the script, and the unused-pixels
// figure it prints. The texture accounting needs a context that makes
// textures: ResourceManagerGLTest.cpp.

#include "GameLuaFixture.h"
#include "ResourceManager.h"
#include "audio/Sounds.h"
#include <audio/AudioConfiguration.h>
#include <cmath>
#include <cstdio>

namespace coretest
{
namespace
{

class ResourceManagerTest : public GameLuaFixture
{
protected:
	/** A WAV file of that many 16-bit mono samples. */
	void writeWav(const std::string& name, int samples)
	{
		const audiotest::Bytes data = audiotest::pcm16(std::vector<int16_t>(size_t(samples), 100));
		const audiotest::Bytes wav = audiotest::riffWave({audiotest::fmtChunk(1, 1, 22050, 16), {"data", data}});
		bundle.write(name, std::string(wav.begin(), wav.end()));
	}
};

TEST_F(ResourceManagerTest, TheUnusedPixelsOfTheTextureThatHoldsASheet)
{
	struct Case
	{
		int width, height;
		const char* printed;
	};
	const Case cases[] = {
		{200, 100, "38.964844"}, // in 256 x 128
		{128, 128, "0.000000"},
		{1, 1, "99.993896"}, // in 128 x 128 at least
		{4096, 4096, "0.000000"},
		{5000, 100, "52.316284"}, // in 8192 x 128: beyond 4096 the sides go on doubling
	};
	for (const Case& c : cases)
	{
		char printed[32];
		std::snprintf(printed, sizeof printed, "%f",
			static_cast<double>(ResourceManager::unusedPixelsPercentage(c.width, c.height)));
		EXPECT_STREQ(c.printed, printed) << c.width << " x " << c.height;
	}
}

TEST_F(ResourceManagerTest, DecodedSoundsAreCountedAndStreamedOnesOfUnknownLengthAreNot)
{
	resources->createAudioOutput(audio::AudioConfiguration(1, 16, 22050));
	writeWav("a.wav", 1000);
	writeWav("b.wav", 500);
	const audiotest::Bytes mp3 = audiotest::silentMp3(4);
	bundle.write("c.mp3", std::string(mp3.begin(), mp3.end()));

	run("ResourceManager.native_createAudio('a.wav', 'a', false)");
	EXPECT_EQ("2000", eval("g_usedAudioMemory"));
	run("ResourceManager.native_createAudio('b.wav', 'b', false)");
	EXPECT_EQ("3000", eval("g_usedAudioMemory"));
	// Loaded again under the same name: replaced, not added.
	run("ResourceManager.native_createAudio('b.wav', 'b')");
	EXPECT_EQ("3000", eval("g_usedAudioMemory"));
	// An MP3 streamed while it plays does not know its length.
	run("ResourceManager.native_createAudio('c.mp3', 'c')");
	EXPECT_EQ("3000", eval("g_usedAudioMemory"));
	EXPECT_NE(nullptr, resources->getAudioClip("c"));

	// Played as res plays it, but the script gets no instance id.
	resources->startAudioOutput();
	EXPECT_EQ("0", eval("_G.select('#', ResourceManager.native_playAudio('a', 0.5, true, 1))"));
	EXPECT_TRUE(resources->isAudioPlaying("a"));
	EXPECT_NE("no exception", errorOf("ResourceManager.native_playAudio('a', 0.5, 'yes')"));
}

TEST_F(ResourceManagerTest, FailuresReachTheScriptAndChangeNoTotal)
{
	EXPECT_NE("no exception", errorOf("ResourceManager.native_createAudio('a.wav', 'a')"))
		<< "no audio output";
	EXPECT_EQ("nil", eval("g_usedAudioMemory"));
	resources->createAudioOutput(audio::AudioConfiguration(1, 16, 22050));
	EXPECT_NE("no exception", errorOf("ResourceManager.native_createAudio('missing.wav', 'a')"));
	EXPECT_NE("no exception", errorOf("ResourceManager.native_createAudio('a.wav')"));
	EXPECT_EQ("nil", eval("g_usedAudioMemory"));

	EXPECT_NE("no exception", errorOf("ResourceManager.native_createSpriteSheet('missing.dat')"));
	EXPECT_NE("no exception", errorOf("ResourceManager.native_createSpriteSheet(3)"));
	EXPECT_NE("no exception", errorOf("ResourceManager:native_createSpriteSheet('x.dat')"))
		<< "bound by signature: called with a dot";
	EXPECT_EQ("nil", eval("g_usedTextureMemory"));
}

} // namespace
} // coretest
