#ifndef PF_APPDATAFILE_H
#define PF_APPDATAFILE_H

#include <functional>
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
	 * place; a missing file is no failure worth a log. why, when given, says
	 * why it could not be read, and is empty for a missing file.
	 */
	static bool read(const std::string& name, std::string& data, std::string* why = nullptr);

	/** Replaces the file in one step (through name.tmp); false, and logged, unless the new bytes are all stored. */
	static bool write(const std::string& name, const std::string& data);

	/** root as indented JSON text, written as write() does; false on failure. */
	static bool writeJson(const std::string& name, const cJSON* root);

	enum Found
	{
		/** No file by that name. */
		MISSING,
		READ,
		/** Damaged, and moved to name.bad. */
		SET_ASIDE,
		/** Damaged, and it could not be moved: nothing may be written over it. */
		KEPT_IN_PLACE,
	};

	/**
	 * The JSON file name into root (the caller's to delete; null unless
	 * READ), and its bytes into text when given. A file there that cannot be
	 * read (a link or a FIFO in its place too), does not parse, or that
	 * accept refuses (accept says why, or nothing when it takes the file) is
	 * damaged: it is set aside as io::AppDataFolder::setAside does, so that
	 * nothing written later replaces what it held.
	 */
	static Found readJson(const std::string& name, cJSON*& root,
		const std::function<std::string(const cJSON*)>& accept, std::string* text = nullptr);

	/** An accept for readJson: a file whose top level is an object. */
	static std::string isObject(const cJSON* root);

	/** An accept for readJson: a file whose top level is an array. */
	static std::string isArray(const cJSON* root);
};

} // pf

#endif
