// User switches in a JSON object file of ours in the app-data root.

#include <pf/AppSettings.h>
#include "../AppDataFile.h"

#include <io/KeptFiles.h>

#include <cJSON.h>

#include <cctype>
#include <mutex>
#include <string>

namespace pf
{

const char* const AppSettings::FILE_NAME = "appsettings.json";

class AppSettings::Impl : public lang::Object
{
public:
	// The file is read on every call, the way the platform synchronises its
	// defaults before each read. A damaged file is set aside by the first
	// read that finds it, so the reads after it see the defaults until a
	// setting is written. One that stays where it is (it cannot be moved, or
	// not be read) gives the defaults as well, and writable false: it is
	// never written over while the program runs.
	static cJSON* load(bool* writable = nullptr)
	{
		std::lock_guard<std::mutex> guard(lock());
		cJSON* root = nullptr;
		if (!kept().keeps(FILE_NAME))
			AppDataFile::readJson(FILE_NAME, root, AppDataFile::isObject, kept());
		if (writable)
			*writable = !kept().keeps(FILE_NAME);
		return root ? root : cJSON_CreateObject();
	}

	/** Whether setting key is refused, as the file stays where it is; logged. */
	static bool refuses(const std::string& key)
	{
		std::lock_guard<std::mutex> guard(lock());
		return kept().refuses(FILE_NAME, "Setting " + key + " refused", "pf");
	}

	static const cJSON* find(const cJSON* root, const std::string& key)
	{
		// Keys are case-sensitive, unlike cJSON's default lookup.
		const cJSON* item = cJSON_GetObjectItemCaseSensitive(root, key.c_str());
		return cJSON_IsNull(item) ? nullptr : item;
	}

	// The platform's boolean reading: numbers are true unless 0; texts are
	// true when they start (after blanks, a sign and zeros) with Y, y, T, t
	// or a digit 1-9.
	static bool toBoolean(const cJSON* item)
	{
		if (cJSON_IsBool(item))
			return cJSON_IsTrue(item);
		if (cJSON_IsNumber(item))
			return item->valuedouble != 0;
		if (cJSON_IsString(item))
		{
			const char* s = item->valuestring;
			while (*s && std::isspace(static_cast<unsigned char>(*s)))
				++s;
			if (*s == '+' || *s == '-')
				++s;
			while (*s == '0')
				++s;
			return *s == 'Y' || *s == 'y' || *s == 'T' || *s == 't' || (*s >= '1' && *s <= '9');
		}
		return false;
	}

private:
	static std::mutex& lock()
	{
		// Never destroyed: settings may be read from statics at exit.
		static std::mutex* made = new std::mutex;
		return *made;
	}

	// Never destroyed either. Known by full path, so another data root starts clean.
	static io::KeptFiles& kept()
	{
		static io::KeptFiles* made = new io::KeptFiles;
		return *made;
	}
};

AppSettings::AppSettings() : m_impl(new Impl)
{
}

AppSettings::~AppSettings()
{
}

bool AppSettings::isBoolean(const std::string& key) const
{
	cJSON* root = Impl::load();
	bool present = Impl::find(root, key) != nullptr;
	cJSON_Delete(root);
	return present;
}

bool AppSettings::getBoolean(const std::string& key) const
{
	cJSON* root = Impl::load();
	bool value = Impl::toBoolean(Impl::find(root, key));
	cJSON_Delete(root);
	return value;
}

bool AppSettings::setBoolean(const std::string& key, bool value)
{
	bool writable = false;
	cJSON* root = Impl::load(&writable);
	if (!writable)
	{
		cJSON_Delete(root);
		Impl::refuses(key);
		return false;
	}
	// Every entry of that name goes: a file written by hand may hold two,
	// and the first one is what the next read finds.
	while (cJSON_GetObjectItemCaseSensitive(root, key.c_str()))
		cJSON_DeleteItemFromObjectCaseSensitive(root, key.c_str());
	cJSON_AddItemToObject(root, key.c_str(), cJSON_CreateBool(value));
	const bool written = AppDataFile::writeJson(FILE_NAME, root);
	cJSON_Delete(root);
	return written;
}

} // pf
