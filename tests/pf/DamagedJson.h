#ifndef TESTS_PF_DAMAGEDJSON_H
#define TESTS_PF_DAMAGEDJSON_H

#include "lang/RecordingListener.h"

#include <string>
#include <vector>

namespace pftest
{

struct DamagedJson
{
	const char* kind;
	std::string bytes;
};

/**
 * The JSON text valid (an object or an array) spoiled as files are found
 * spoiled: cut short, a byte flipped, of the other top-level type
 * (otherType), empty. None of them parses as the file it was.
 */
inline std::vector<DamagedJson> damagedCopies(const std::string& valid, const std::string& otherType)
{
	// Its closing bracket, and the blanks after it, go.
	const std::string cut = valid.substr(0, valid.find_last_not_of(" \t\r\n"));
	std::string flipped = valid;
	flipped[valid.find_first_not_of(" \t\r\n")] ^= 0x20; // '[' and '{' into each other
	return {{"one byte cut off", cut}, {"a byte flipped", flipped}, {"the other top-level type", otherType},
		{"empty", ""}};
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

} // pftest

#endif
