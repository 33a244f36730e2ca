#ifndef PF_APPDATAFILE_H
#define PF_APPDATAFILE_H

#include <string>

struct cJSON;

namespace pf
{

/** Whole small files in the app-data root, for the services' own state. */
class AppDataFile
{
public:
	/**
	 * The file's bytes into data. False (and data empty) when the file does
	 * not exist or cannot be read, which includes a link or a FIFO in its
	 * place; a missing file is no failure worth a log.
	 */
	static bool read(const std::string& name, std::string& data);

	/** Replaces the file in one step (through name.tmp); false, and logged, unless the new bytes are all stored. */
	static bool write(const std::string& name, const std::string& data);

	/** root as indented JSON text, written as write() does; false on failure. */
	static bool writeJson(const std::string& name, const cJSON* root);
};

} // pf

#endif
