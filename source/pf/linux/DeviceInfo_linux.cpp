#include <pf/DeviceInfo.h>

#include <fstream>
#include <sys/utsname.h>
#include <vector>

namespace pf
{

const char* const DeviceInfo::OS_RELEASE_PATHS[2] = {"/etc/os-release", "/usr/lib/os-release"};

namespace
{

// A value of the release description is shell-like: bare, or in double or
// single quotes. Versions need nothing more.
std::string unquote(const std::string& value)
{
	if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
		return value.substr(1, value.size() - 2);
	return value;
}

// VERSION_ID of the first readable file; empty when none names one.
std::string versionId(const std::vector<std::string>& paths)
{
	for (const std::string& path : paths)
	{
		std::ifstream in(path);
		if (!in)
			continue;
		const std::string key = "VERSION_ID=";
		for (std::string line; std::getline(in, line);)
		{
			while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
				line.pop_back();
			if (line.compare(0, key.size(), key) == 0)
				return unquote(line.substr(key.size()));
		}
		// The first file that exists is the description, named version or not.
		return std::string();
	}
	return std::string();
}

} // namespace

class DeviceInfo::Impl : public lang::Object
{
public:
	explicit Impl(std::vector<std::string> paths) : m_paths(std::move(paths)) {}

	std::vector<std::string> m_paths;
};

DeviceInfo::DeviceInfo() : m_impl(new Impl({OS_RELEASE_PATHS[0], OS_RELEASE_PATHS[1]}))
{
}

DeviceInfo::DeviceInfo(const std::string& osReleasePath) : m_impl(new Impl({osReleasePath}))
{
}

DeviceInfo::~DeviceInfo()
{
}

std::string DeviceInfo::getOSVersion() const
{
	const std::string version = versionId(m_impl->m_paths);
	if (!version.empty())
		return version;
	struct utsname names;
	if (::uname(&names) != 0)
		return std::string();
	return names.release;
}

std::string DeviceInfo::getModel() const
{
	struct utsname names;
	if (::uname(&names) != 0)
		return std::string();
	return names.machine;
}

} // pf
