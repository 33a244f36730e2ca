#ifndef TESTS_PF_TESTVIDEOS_H
#define TESTS_PF_TESTVIDEOS_H

#include <cstdlib>
#include <string>

namespace pftest
{

/**
 * Writes a short Ogg movie (Theora video, with Vorbis sound when asked)
 * made by gst-launch-1.0 from the test sources. The file name must be
 * plain (no quotes or spaces). False when the tools are missing.
 */
inline bool makeTestVideo(const std::string& file, int frames, const std::string& pattern = "smpte",
	bool sound = true, int width = 160, int height = 120)
{
	std::string command = "gst-launch-1.0 -q videotestsrc pattern=" + pattern + " num-buffers=" + std::to_string(frames) +
		" ! video/x-raw,width=" + std::to_string(width) + ",height=" + std::to_string(height) +
		",framerate=10/1 ! theoraenc ! oggmux name=mux ! filesink location=" + file;
	if (sound)
		command += " audiotestsrc num-buffers=" + std::to_string(frames) +
			" samplesperbuffer=800 ! audio/x-raw,rate=8000 ! vorbisenc ! mux.";
	command += " >/dev/null 2>&1";
	return std::system(command.c_str()) == 0;
}

} // pftest

#endif
