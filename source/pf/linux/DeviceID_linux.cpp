// The device identity is derived from the systemd machine ID.

#include <pf/DeviceID.h>
#include <util/SHA1.h>

#include <cctype>
#include <cstdio>
#include <vector>

namespace pf
{

const char* const DeviceID::DEFAULT_MACHINE_ID_PATH = "/etc/machine-id";

namespace
{

// Mixed into the hash so that this application's identifier says nothing
// about the machine ID itself and differs from any other application's.
const char APPLICATION_KEY[] = "quarry-device-id:3f6c1e0a9b2d4c58a7e1f0d93b6a2c14:";

// A machine ID is 32 hexadecimal digits on one line; anything else
// ("uninitialized" during first boot, an empty or damaged file) is none.
bool readMachineId(const std::string& path, std::string& id)
{
	FILE* f = std::fopen(path.c_str(), "rb");
	if (!f)
		return false;
	char buf[64];
	size_t n = std::fread(buf, 1, sizeof(buf), f);
	std::fclose(f);
	id.clear();
	for (size_t i = 0; i < n && buf[i] != '\n'; ++i)
		id += static_cast<char>(std::tolower(static_cast<unsigned char>(buf[i])));
	if (id.size() != 32)
		return false;
	for (char c : id)
		if (!std::isxdigit(static_cast<unsigned char>(c)))
			return false;
	return true;
}

} // namespace

class DeviceID::Impl : public lang::Object
{
public:
	explicit Impl(const std::string& path) : m_path(path) {}

	/** The bytes the identifier is hashed from; "unavailable" without a machine ID. */
	std::vector<char> getDeviceID() const
	{
		std::string id;
		std::string bytes = readMachineId(m_path, id) ? APPLICATION_KEY + id : "unavailable";
		return std::vector<char>(bytes.begin(), bytes.end());
	}

private:
	std::string m_path;
};

DeviceID::DeviceID() : m_impl(new Impl(DEFAULT_MACHINE_ID_PATH))
{
}

DeviceID::DeviceID(const std::string& machineIdPath) : m_impl(new Impl(machineIdPath))
{
}

DeviceID::~DeviceID()
{
}

std::string DeviceID::getDeviceIDHash()
{
	return util::SHA1::hash(m_impl->getDeviceID());
}

} // pf
