#ifndef PF_DEVICEINFO_H
#define PF_DEVICEINFO_H

#include <lang/Object.h>
#include <lang/Ptr.h>
#include <string>

namespace pf
{

/** Model and system version of the device, asked afresh on every call. */
class DeviceInfo : public lang::Object
{
public:
	class Impl;

	/** The system's release description: the first of these that exists. */
	static const char* const OS_RELEASE_PATHS[2]; // "/etc/os-release", "/usr/lib/os-release"

	DeviceInfo();

	/** Reads the release description from another file (none: the path names nothing). */
	explicit DeviceInfo(const std::string& osReleasePath);

	~DeviceInfo() override;

	/**
	 * The running system's version: VERSION_ID of the release description,
	 * else (a system without one, a rolling release) the kernel's release;
	 * empty when neither can be read.
	 */
	std::string getOSVersion() const;

	/** The hardware name of the machine; empty when it cannot be read. */
	std::string getModel() const;

private:
	lang::Ptr<Impl> m_impl;
};

} // pf

#endif
