#ifndef PF_APPSETTINGS_H
#define PF_APPSETTINGS_H

#include <lang/Object.h>
#include <lang/Ptr.h>
#include <string>

namespace pf
{

/**
 * The user's switches ("notifications", "notificationsSound"), kept in a
 * small file of ours in the app-data root. Every call reads the file
 * afresh, so all instances see each other's changes; nothing here throws.
 * A file that does not load is set aside as FILE_NAME.bad (or the next
 * free name, as io::KeptFiles says), and the switches take their defaults.
 */
class AppSettings : public lang::Object
{
public:
	class Impl;

	/** Name of the settings file under the app-data root. */
	static const char* const FILE_NAME;

	AppSettings();
	~AppSettings() override;

	/** Whether any value (of any type) is stored under the key. */
	bool isBoolean(const std::string& key) const;

	/** The stored value read as a boolean; false when absent. */
	bool getBoolean(const std::string& key) const;

	/**
	 * Stores a boolean (the system's settings screen does this elsewhere).
	 * Returns false when the file could not be written, or when a damaged
	 * one there could not be set aside (it is not written over).
	 */
	bool setBoolean(const std::string& key, bool value);

private:
	lang::Ptr<Impl> m_impl;
};

} // pf

#endif
