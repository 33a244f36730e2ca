// User switches in a JSON object file of ours in the app-data root.

#include <pf/AppSettings.h>
#include "../AppDataFile.h"

#include <cJSON.h>

#include <cctype>

namespace pf
{

const char* const AppSettings::FILE_NAME = "appsettings.json";

class AppSettings::Impl : public lang::Object
{
public:
	// The file is read on every call, the way the platform synchronises its
	// defaults before each read. A file that does not parse counts as empty.
	static cJSON* load()
	{
		std::string text;
		cJSON* root = nullptr;
		if (AppDataFile::read(FILE_NAME, text))
			root = cJSON_ParseWithLength(text.data(), text.size());
		if (!cJSON_IsObject(root))
		{
			cJSON_Delete(root);
			root = cJSON_CreateObject();
		}
		return root;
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
	cJSON* root = Impl::load();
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
