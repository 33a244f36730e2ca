/*
 * Checks how pf::Locale builds its list of preferred languages from LANGUAGE, LC_ALL, LC_MESSAGES
 * and LANG. The fixture saves all four variables before each test and restores or unsets them
 * afterwards, so a case can set or clear any of them without affecting other tests.
 */
#include <pf/Locale.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{

// The order here indexes m_saved and m_wasSet, so SetUp and TearDown must walk this same array.
const char* const VARIABLES[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

class LocaleTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		for (const char* name : VARIABLES)
		{
			const char* value = std::getenv(name);
			// An unset variable is saved as an empty string; m_wasSet keeps "set to empty" apart
			// from "absent".
			m_saved.push_back(value ? value : "");
			m_wasSet.push_back(value != nullptr);
		}
	}

	void TearDown() override
	{
		for (size_t i = 0; i < m_saved.size(); ++i)
			set(VARIABLES[i], m_wasSet[i] ? m_saved[i].c_str() : nullptr);
	}

	// A null value unsets the variable, which is how a case models an absent setting.
	static void set(const char* name, const char* value)
	{
		if (value)
			::setenv(name, value, 1);
		else
			::unsetenv(name);
	}

private:
	std::vector<std::string> m_saved;
	std::vector<bool> m_wasSet;
};

TEST_F(LocaleTest, PreferredLanguagesFromTheEnvironment)
{
	typedef std::vector<std::string> List;
	struct Case
	{
		const char* language;
		const char* lcAll;
		const char* lcMessages;
		const char* lang;
		List expected;
	} cases[] = {
		{"en:pt-PT:zh-Hans:zh-Hant:de", nullptr, nullptr, "en_US.UTF-8",
			{"en_EN", "pt_PT", "zh_CN", "zh_TW", "de_DE", "en_US"}},
		{"FI", nullptr, nullptr, "fi_FI", {"fi_FI"}},
		{nullptr, "fr_CA.UTF-8@euro", "de_DE.UTF-8", "it_IT.UTF-8", {"fr_CA"}},
		{nullptr, nullptr, "pt_BR.UTF-8", "it_IT.UTF-8", {"pt_BR"}},
		{"", nullptr, nullptr, "de", {"de_DE"}},
		{"sr@latin::de_AT", nullptr, nullptr, "de_AT.UTF-8", {"sr_SR", "de_AT"}},
		// The C locale means no preference, whatever LANGUAGE says.
		{"de", nullptr, nullptr, "C.UTF-8", {}},
		{"de", "POSIX", nullptr, "de_DE", {}},
		{"de", nullptr, nullptr, nullptr, {}},
	};
	// Each case sets all four variables, so nothing carries over from the case before.
	for (const Case& c : cases)
	{
		SCOPED_TRACE(std::string(c.language ? c.language : "-") + " / " + (c.lang ? c.lang : "-"));
		set("LANGUAGE", c.language);
		set("LC_ALL", c.lcAll);
		set("LC_MESSAGES", c.lcMessages);
		set("LANG", c.lang);
		EXPECT_EQ(c.expected, pf::Locale().getPreferedLanguages());
	}
}

} // namespace
