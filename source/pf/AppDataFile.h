#ifndef PF_APPDATAFILE_H
#define PF_APPDATAFILE_H

#include <functional>
#include <string>

struct cJSON;

namespace io
{
class KeptFiles;
}

namespace pf
{

/** Whole small files in the app-data root, for the services' own state. */
class AppDataFile
{
public:
	/**
	 * The file's bytes into data. False (and data empty) when the file does
	 * not exist or cannot be read, which includes a link or a FIFO in its
	 * place; why then says why (an exception's text, which may be empty).
	 * Opening a file that is not there is no failure worth a logged
	 * exception: missing says when nothing was there to read.
	 */
	static bool read(const std::string& name, std::string& data, std::string& why, bool& missing);

	/** Replaces the file in one step (through name.tmp); false, and logged, unless the new bytes are all stored. */
	static bool write(const std::string& name, const std::string& data);

	/** root as indented JSON text, written as write() does; false on failure. */
	static bool writeJson(const std::string& name, const cJSON* root);

	/**
	 * The JSON file name into root (the caller's to delete), and its bytes
	 * into text when given; false, and root null, unless it was read and
	 * taken. A file there that does not parse, or that accept refuses (accept
	 * says why, or nothing when it takes the file), or whose place holds a
	 * link or a FIFO, is damaged; one that cannot be read is not. kept
	 * decides what becomes of either (io::KeptFiles), and remembers the ones
	 * that nothing may be written over.
	 */
	static bool readJson(const std::string& name, cJSON*& root,
		const std::function<std::string(const cJSON*)>& accept, io::KeptFiles& kept, std::string* text = nullptr);

	/**
	 * text parsed as JSON (the caller's to delete), or null and why says why
	 * not. cJSON alone takes any control character for a blank between
	 * tokens and keeps raw ones inside strings, where a zero byte cuts a key
	 * short, and it reads the first value only, whatever text follows it:
	 * such text is no JSON, and is refused here. We never write it:
	 * cJSON_Print escapes control characters and writes one value.
	 */
	static cJSON* parseJson(const std::string& text, std::string& why);

	/** An accept for readJson: a file whose top level is an object. */
	static std::string isObject(const cJSON* root);

	/** An accept for readJson: a file whose top level is an array. */
	static std::string isArray(const cJSON* root);
};

} // pf

#endif
