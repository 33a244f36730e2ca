#ifndef PF_DEVICEID_H
#define PF_DEVICEID_H

#include <lang/Object.h>
#include <lang/Ptr.h>
#include <string>

namespace pf
{

/**
 * A stable identifier of this installation's machine that is specific to
 * this application: derived from the system's machine ID, never from a
 * hardware address, and not reversible to the machine ID.
 */
class DeviceID : public lang::Object
{
public:
	class Impl;

	static const char* const DEFAULT_MACHINE_ID_PATH; // "/etc/machine-id"

	DeviceID();

	/** Reads the machine ID from another file. */
	explicit DeviceID(const std::string& machineIdPath);

	~DeviceID() override;

	/**
	 * 40 upper-case hexadecimal digits; the hash of "unavailable" when the
	 * machine has no usable machine ID.
	 */
	std::string getDeviceIDHash();

private:
	lang::Ptr<Impl> m_impl;
};

} // pf

#endif
