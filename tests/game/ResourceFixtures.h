// Content files, sounds and a context for the registry and "res" tests.
#ifndef TESTS_GAME_RESOURCEFIXTURES_H
#define TESTS_GAME_RESOURCEFIXTURES_H

#include "FakeGraphics.h"
#include "TempBundle.h"
#include "audio/Sounds.h"

#include <audio/AudioClip.h>
#include <audio/AudioClipCursor.h>
#include <game/Qb3dWriter.h>
#include <lang/Exception.h>

#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace gametest
{

using game::Qb3dWriter;
typedef Qb3dWriter::SpriteRecord SpriteRecord;
typedef Qb3dWriter::Placement Placement;
typedef Qb3dWriter::CompoRecord CompoRecord;

/** A sheet file of one image beside it and the sprites. */
inline std::string sheetFile(const std::string& image, std::initializer_list<SpriteRecord> sprites)
{
	return Qb3dWriter::spriteSheetFile(image, sprites);
}

inline std::string compoFile(std::initializer_list<CompoRecord> compos)
{
	return Qb3dWriter::compoSpriteFile(compos);
}

/** A font of the glyphs 'A' and 'B' with the given leading and tracking. */
inline std::string fontFile(const std::string& image, int leading, int tracking)
{
	return Qb3dWriter::bitmapFontFile(image, leading, tracking, {{'A', 0, 0, 10, 26, 20}, {'B', 10, 0, 12, 21, 21}});
}

/** Locales en_EN and de_DE with the ids "hello" and "bye". */
inline std::string textFile()
{
	return Qb3dWriter::textFile({"en_EN", "de_DE"}, {"hello", "bye"}, {{"Hello", "Bye"}, {"Hallo", "Tschuess"}});
}

/** A 16-bit mono WAV at 22050 Hz; samples of different patterns differ. */
inline std::string wavFile(int samples, int pattern = 0)
{
	std::vector<int16_t> pcm(static_cast<size_t>(samples));
	for (int i = 0; i < samples; ++i)
		pcm[static_cast<size_t>(i)] = static_cast<int16_t>(((i + pattern) % 64) * 256 - 8192);
	const audiotest::Bytes bytes =
		audiotest::riffWave({audiotest::fmtChunk(1, 1, 22050, 16), {"data", audiotest::pcm16(pcm)}});
	return std::string(bytes.begin(), bytes.end());
}

/** Every byte the clip plays, from the start. */
inline std::string clipBytes(audio::AudioClip& clip)
{
	lang::Ptr<audio::AudioClipCursor> cursor = new audio::AudioClipCursor();
	std::string out;
	char buffer[512];
	for (int got; (got = clip.getData(buffer, sizeof buffer, cursor)) > 0;)
		out.append(buffer, static_cast<size_t>(got));
	return out;
}

/** The message of what the call throws, or "no exception". */
inline std::string messageOf(const std::function<void()>& f)
{
	try
	{
		f();
	}
	catch (const lang::Exception& e)
	{
		return e.what();
	}
	return "no exception";
}

/** Frames are captured into 32 x 16 images named "frame"; every capture is counted. */
class CaptureContext : public FakeContext
{
public:
	std::vector<gr::Image*> captures;

	lang::Ptr<gr::Image> capture(gr::Image* image) override
	{
		captures.push_back(image);
		return image ? lang::Ptr<gr::Image>(image) : lang::Ptr<gr::Image>(this->image("frame", 32, 16, 32, 16));
	}
	using FakeContext::capture;
};

/** No sound device in tests unless one is asked for explicitly. */
inline void silentAudio()
{
	::setenv("ALSOFT_DRIVERS", "null", 0);
}

} // gametest

#endif
