#ifndef AUDIO_AUDIODRIVERS_H
#define AUDIO_AUDIODRIVERS_H

#include <string>

namespace audio
{

/**
 * Chooses the sound library's back ends before the first sound device
 * opens, so that a start on a machine without a sound server or card stays
 * quiet. Left to itself the library settles on ALSA wherever ALSA is
 * installed, and ALSA without a card prints a screen of errors before the
 * output gives up (and runs silent, saying so in one line).
 */
class AudioDrivers
{
public:
	/**
	 * Unless the user chose the back ends (ALSOFT_DRIVERS, or "drivers" in
	 * one of the sound library's configuration files), sets ALSOFT_DRIVERS
	 * to the desktop's sound servers, PulseAudio (which PipeWire serves too)
	 * and then JACK, both silent when absent, followed by ALSA when its
	 * default playback device opens. PulseAudio is left out where its
	 * client would make a home folder that does not exist: the one HOME
	 * names, or without HOME the account's, unless XDG_CONFIG_HOME names an
	 * existing folder, where the client keeps its files instead. Changes the environment: call it at
	 * the start of main, while no other thread runs and before any sound
	 * device opens. Returns the list it set; empty when the user's choice
	 * stands.
	 */
	static std::string choose();

	/** Whether a sound-library configuration text sets the back ends for every device. */
	static bool configSetsDrivers(const std::string& text);
};

} // audio

#endif
