// Preferred languages from the environment, the way gettext looks for them.

#include <pf/Locale.h>
#include <lang/String.h>

#include <algorithm>
#include <cstdlib>

namespace pf
{

namespace
{

std::string env(const char* name)
{
	const char* value = std::getenv(name);
	return value ? value : "";
}

// "de_DE.UTF-8@euro" gives "de_DE".
std::string dropCodesetAndModifier(const std::string& name)
{
	return name.substr(0, name.find_first_of(".@"));
}

std::string toLocaleName(const std::string& code)
{
	if (code.size() == 2)
		return lang::string::tolower(code) + "_" + lang::string::toupper(code);
	std::string name = code;
	std::replace(name.begin(), name.end(), '-', '_');
	if (name == "zh_Hans")
		return "zh_CN";
	if (name == "zh_Hant")
		return "zh_TW";
	return name;
}

} // namespace

class Locale::Impl : public lang::Object
{
};

Locale::Locale() : m_impl(new Impl)
{
}

Locale::~Locale()
{
}

std::vector<std::string> Locale::getPreferedLanguages()
{
	// The locale of messages is the first of these that is set.
	std::string locale = env("LC_ALL");
	if (locale.empty())
		locale = env("LC_MESSAGES");
	if (locale.empty())
		locale = env("LANG");
	locale = dropCodesetAndModifier(locale);

	// As gettext does, LANGUAGE's list counts only when a real locale is
	// chosen; the plain C locale means no preference at all.
	std::vector<std::string> codes;
	if (locale.empty() || locale == "C" || locale == "POSIX")
		return codes;
	for (const std::string& entry : lang::string::split(env("LANGUAGE"), ":"))
		codes.push_back(dropCodesetAndModifier(entry));
	codes.push_back(locale);

	std::vector<std::string> languages;
	for (const std::string& code : codes)
	{
		if (code.empty())
			continue;
		std::string name = toLocaleName(code);
		if (std::find(languages.begin(), languages.end(), name) == languages.end())
			languages.push_back(name);
	}
	return languages;
}

} // pf
