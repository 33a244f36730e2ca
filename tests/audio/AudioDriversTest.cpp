// Which settings files of the sound library choose its back ends: those
// the program leaves alone at start-up.
#include <audio/AudioDrivers.h>
#include <gtest/gtest.h>

namespace
{

TEST(AudioDriversTest, ASettingsFileChoosesTheBackEndsInItsGeneralBlock)
{
	struct Case
	{
		const char* text;
		bool chooses;
	};
	const Case cases[] = {
		{"", false},
		// The file the distribution installs: every setting a comment.
		{"# OpenAL config file.\n[general]\n## drivers: (global)\n#drivers =\n#channels =\n", false},
		{"[general]\ndrivers = pulse,alsa\n", true},
		// Before the first block is the general block.
		{"  drivers=alsa\n", true},
		{"\tdrivers\t= oss\r\n", true},
		{"[general]\nfrequency = 48000\n[alsa]\ndevice = hw:0\n[general]\ndrivers = alsa,\n", true},
		// Settings of a back end or a device are not the list.
		{"[alsa]\ndrivers = pulse\n", false},
		{"[general]\nperiod_size = 1024\n[pulse]\ndrivers = jack\n", false},
		{"[general]\ndrivers-extra = x\nmy-drivers = y\n", false},
		{"[general]\n# drivers = alsa\n", false},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.text);
		EXPECT_EQ(c.chooses, audio::AudioDrivers::configSetsDrivers(c.text));
	}
}

} // namespace
