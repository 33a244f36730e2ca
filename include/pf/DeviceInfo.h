#ifndef PF_DEVICEINFO_H
#define PF_DEVICEINFO_H

#include <lang/Object.h>
#include <lang/Ptr.h>
#include <string>

namespace pf
{

/** Model and system version of the device. */
class DeviceInfo : public lang::Object
{
public:
	class Impl;

	DeviceInfo();
	~DeviceInfo() override;

	/** The system version the build was configured with. */
	std::string getOSVersion() const;

	/** The hardware name of the machine; empty when it cannot be read. */
	std::string getModel() const;

private:
	lang::Ptr<Impl> m_impl;
};

} // pf

#endif
