#include <audio/AudioDrivers.h>
#include <alsa/asoundlib.h>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace audio
{

namespace
{

std::string environment(const char* name)
{
	const char* value = std::getenv(name);
	return value ? value : "";
}

// The files the sound library reads its settings from, in its order.
std::vector<std::string> configFiles()
{
	std::vector<std::string> files = {"/etc/openal/alsoft.conf"};
	std::string dirs = environment("XDG_CONFIG_DIRS");
	if (dirs.empty())
		dirs = "/etc/xdg";
	std::istringstream list(dirs);
	for (std::string dir; std::getline(list, dir, ':');)
		if (!dir.empty())
			files.push_back(dir + "/alsoft.conf");
	const std::string home = environment("HOME");
	if (!home.empty())
		files.push_back(home + "/.alsoftrc");
	const std::string configHome = environment("XDG_CONFIG_HOME");
	if (!configHome.empty())
		files.push_back(configHome + "/alsoft.conf");
	else if (!home.empty())
		files.push_back(home + "/.config/alsoft.conf");
	const std::string conf = environment("ALSOFT_CONF");
	if (!conf.empty())
		files.push_back(conf);
	return files;
}

bool userChoseDrivers()
{
	if (std::getenv("ALSOFT_DRIVERS"))
		return true;
	for (const std::string& name : configFiles())
	{
		std::ifstream file(name);
		if (!file)
			continue;
		std::stringstream text;
		text << file.rdbuf();
		if (AudioDrivers::configSetsDrivers(text.str()))
			return true;
	}
	return false;
}

void quiet(const char*, int, const char*, int, const char*, ...)
{
}

// Asks ALSA the question its back end would, without its error output.
bool alsaDefaultOpens()
{
	snd_lib_error_set_handler(quiet);
	snd_pcm_t* pcm = nullptr;
	const bool opens = snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) == 0;
	if (opens)
		snd_pcm_close(pcm);
	snd_lib_error_set_handler(nullptr);
	return opens;
}

// Whether the PulseAudio client, once it looks for its server, would make
// a home folder that does not exist. It keeps its settings, its cookie and
// (where XDG_RUNTIME_DIR is unset) its runtime folder in
// $XDG_CONFIG_HOME/pulse, else in ~/.config/pulse, and makes that folder
// with every missing one above it; ~ is $HOME (none where HOME is relative
// or empty), else the account's home folder. A home folder is never made:
// an account without one names one that must not exist (nobody's
// /nonexistent), and root could make it.
bool pulseWouldMakeAHomeFolder()
{
	struct stat info;
	const std::string configHome = environment("XDG_CONFIG_HOME");
	if (!configHome.empty() && ::stat(configHome.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
		return false;
	std::string home;
	if (const char* value = std::getenv("HOME"))
		home = value;
	else
	{
		std::vector<char> buffer(16384);
		passwd entry;
		passwd* found = nullptr;
		if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
			home = found->pw_dir;
	}
	if (home.empty() || home[0] != '/')
		return false;
	return ::stat(home.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

} // namespace

std::string AudioDrivers::choose()
{
	if (userChoseDrivers())
		return std::string();
	// The sound server is given up rather than a home folder made; JACK and
	// ALSA still serve.
	std::string drivers = pulseWouldMakeAHomeFolder() ? "jack" : "pulse,jack";
	if (alsaDefaultOpens())
		drivers += ",alsa";
	setenv("ALSOFT_DRIVERS", drivers.c_str(), 0);
	return drivers;
}

bool AudioDrivers::configSetsDrivers(const std::string& text)
{
	// Settings before the first block belong to the general one.
	std::string block = "general";
	std::istringstream lines(text);
	for (std::string line; std::getline(lines, line);)
	{
		const size_t start = line.find_first_not_of(" \t\r");
		if (start == std::string::npos || line[start] == '#')
			continue;
		if (line[start] == '[')
		{
			const size_t end = line.find(']', start);
			block = line.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
			continue;
		}
		const size_t equals = line.find('=', start);
		if (equals == std::string::npos)
			continue;
		std::string key = line.substr(start, equals - start);
		key.erase(key.find_last_not_of(" \t") + 1);
		if (block == "general" && key == "drivers")
			return true;
	}
	return false;
}

} // audio
