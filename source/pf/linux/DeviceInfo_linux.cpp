#include <pf/DeviceInfo.h>

#include <sys/utsname.h>

#ifndef QUARRY_SYSTEM_VERSION
#define QUARRY_SYSTEM_VERSION "12.0"
#endif

namespace pf
{

class DeviceInfo::Impl : public lang::Object
{
};

DeviceInfo::DeviceInfo() : m_impl(new Impl)
{
}

DeviceInfo::~DeviceInfo()
{
}

std::string DeviceInfo::getOSVersion() const
{
	return QUARRY_SYSTEM_VERSION;
}

std::string DeviceInfo::getModel() const
{
	struct utsname names;
	if (::uname(&names) != 0)
		return std::string();
	return names.machine;
}

} // pf
