#ifndef TESTS_PF_DAMAGEDJSON_H
#define TESTS_PF_DAMAGEDJSON_H

#include "TempAppData.h"
#include "lang/RecordingListener.h"
#include "support/SetAsideCopies.h"

#include <gtest/gtest.h>

#include <cJSON.h>

#include <filesystem>
#include <string>
#include <vector>

namespace pftest
{

struct DamagedJson
{
	const char* kind;
	std::string bytes;
};

/** The same shape for a copy that loads: what it is, its bytes. */
typedef DamagedJson WellFormedJson;

/**
 * The JSON text valid (an object or an array, with a string in it) spoiled
 * as files are found spoiled: cut short, a byte flipped, of the other
 * top-level type (otherType), empty, with raw control characters (zero
 * bytes in its first string, a tab there, also between two escaped quotes,
 * zero bytes after the text, as a file system leaves them after a crash),
 * with other text after it (words, a comma and words, a second value). None
 * of them is JSON of the file it was.
 */
inline std::vector<DamagedJson> damagedCopies(const std::string& valid, const std::string& otherType)
{
	// Its closing bracket, and the blanks after it, go.
	const std::string cut = valid.substr(0, valid.find_last_not_of(" \t\r\n"));
	std::string flipped = valid;
	flipped[valid.find_first_not_of(" \t\r\n")] ^= 0x20; // '[' and '{' into each other
	const size_t string = valid.find('"') + 1;
	std::string zeros = valid;
	zeros.insert(string, 32, '\0');
	std::string tab = valid;
	tab.insert(string, 1, '\t');
	// Still inside the string: a reader that took the escaped quote for its
	// end would take the tab for a blank between tokens.
	std::string quotedTab = valid;
	quotedTab.insert(string, "\\\"\t\\\"");
	return {{"one byte cut off", cut}, {"a byte flipped", flipped}, {"the other top-level type", otherType},
		{"empty", ""}, {"zero bytes in a string", zeros}, {"a tab in a string", tab},
		{"a tab between escaped quotes in a string", quotedTab},
		{"zero bytes after the text", valid + std::string(64, '\0')},
		{"words after the text", valid + " this is no JSON }}}"}, {"a comma and words after the text", valid + ", not json"},
		{"a second value after blank lines", valid + "\r\n\t\n" + valid}};
}

/**
 * The JSON text valid, with value (a string in it, quoted there) in its
 * place, as the program writes it (cJSON_Print: tabs and line feeds), and as
 * another tool or an editor may leave it: a byte order mark before it, CRLF
 * line ends, blank lines after it. In the string, what JSON holds there:
 * escapes, raw UTF-8, DEL, and one escaped quote, after which the blanks
 * between tokens are still blanks. Each of them is JSON of the file it was.
 */
inline std::vector<WellFormedJson> wellFormedCopies(const std::string& valid, const std::string& value)
{
	// valid as cJSON prints it, the string value holding text.
	const auto printedWith = [&](const std::string& text) {
		std::string source = valid;
		const std::string quoted = "\"" + value + "\"";
		const size_t at = source.find(quoted);
		if (at == std::string::npos)
		{
			ADD_FAILURE() << quoted << " is not in " << valid;
			return std::string();
		}
		cJSON* string = cJSON_CreateString(text.c_str());
		char* escaped = cJSON_PrintUnformatted(string);
		source.replace(at, quoted.size(), escaped);
		cJSON_free(escaped);
		cJSON_Delete(string);
		cJSON* root = cJSON_Parse(source.c_str());
		char* printed = cJSON_Print(root);
		const std::string result = printed ? printed : "";
		cJSON_free(printed);
		cJSON_Delete(root);
		return result;
	};
	const std::string printed = printedWith(value);
	std::string crlf;
	for (const char c : printed)
		crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
	return {{"as the program writes it", printed}, {"with a byte order mark", "\xEF\xBB\xBF" + printed},
		{"with CRLF line ends", crlf}, {"with blank lines after it", printed + "\n\r\n\t \n"},
		{"with escapes, raw UTF-8 and DEL in a string",
			printedWith("a \"quoted\" tab\t, line\n, bell\x07, caf\xC3\xA9 \xE2\x9C\x93, DEL \x7F, back slash \\")},
		{"with one escaped quote in a string", printedWith("say \"hi")}};
}

/** What a service that found name holding bytes, which load, did: nothing set aside, moved or said. */
inline void expectLoadedInPlace(const TempAppData& appData, RecordingListener& log, const std::string& name,
	const std::string& bytes)
{
	EXPECT_EQ(bytes, appData.read(name));
	EXPECT_FALSE(appData.exists(name + ".bad"));
	size_t told = 0;
	for (const lang::log::Event& e : log.events())
		told += e.message.find(name + " did not load") != std::string::npos;
	EXPECT_EQ(0u, told);
}

/** The warnings in log that say name did not load, why, and that it is kept at path. */
inline size_t setAsideWarnings(RecordingListener& log, const std::string& name, const std::string& path)
{
	size_t found = 0;
	for (const lang::log::Event& e : log.events())
		found += e.priority == lang::log::WARNING && e.message.rfind(name + " did not load (", 0) == 0
			&& e.message.find("); it is kept as " + path) != std::string::npos;
	return found;
}

/** An older set-aside copy at name.bad, and bytes in name: a file damaged a second time. */
inline void damageBesideAnOlderCopy(const TempAppData& appData, const std::string& name, const std::string& bytes)
{
	testsupport::removeSetAside(appData.path(name));
	appData.write(name + ".bad", "an older copy");
	appData.write(name, bytes);
}

/**
 * What the service that found bytes in name (damageBesideAnOlderCopy) did
 * with them: the older copy stays as it was, and the new one is set aside
 * under the next name, as the log says. An empty file holds nothing to set
 * aside: it stays, and may be saved over.
 */
inline void expectKeptBesideTheOlderCopy(const TempAppData& appData, RecordingListener& log,
	const std::string& name, const std::string& bytes)
{
	EXPECT_EQ("an older copy", appData.read(name + ".bad"));
	if (bytes.empty())
	{
		EXPECT_FALSE(appData.exists(name + ".bad.1"));
		EXPECT_EQ(0u, setAsideWarnings(log, name, appData.path(name + ".bad.1")));
		return;
	}
	EXPECT_EQ(bytes, appData.read(name + ".bad.1"));
	EXPECT_EQ(1u, setAsideWarnings(log, name, appData.path(name + ".bad.1")));
}

} // pftest

#endif
