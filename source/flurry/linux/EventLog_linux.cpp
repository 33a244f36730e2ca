#include "EventLog_linux.h"

#include <io/AppDataFolder.h>
#include <lang/Exception.h>
#include <lang/System.h>
#include <lang/log.h>

#include <cJSON.h>

#include <cstdint>
#include <string>

namespace flurry
{

const char* const EventLog::FILE_NAME = "analytics.jsonl";
const char* const EventLog::PREVIOUS_FILE_NAME = "analytics.1.jsonl";

namespace
{

cJSON* lineAt(int64_t millis)
{
	cJSON* line = cJSON_CreateObject();
	cJSON_AddNumberToObject(line, "time", static_cast<double>(millis));
	return line;
}

// The length of the well-formed UTF-8 sequence at p (RFC 3629: no overlong
// forms, no surrogates, nothing above U+10FFFF), or 0.
size_t sequenceLength(const unsigned char* p, const unsigned char* end)
{
	const unsigned lead = p[0];
	if (lead < 0x80)
		return 1;
	size_t length;
	unsigned low = 0x80;
	unsigned high = 0xBF;
	if (lead >= 0xC2 && lead <= 0xDF)
		length = 2;
	else if (lead >= 0xE0 && lead <= 0xEF)
	{
		length = 3;
		if (lead == 0xE0)
			low = 0xA0;
		else if (lead == 0xED)
			high = 0x9F;
	}
	else if (lead >= 0xF0 && lead <= 0xF4)
	{
		length = 4;
		if (lead == 0xF0)
			low = 0x90;
		else if (lead == 0xF4)
			high = 0x8F;
	}
	else
		return 0;
	if (static_cast<size_t>(end - p) < length || p[1] < low || p[1] > high)
		return 0;
	for (size_t i = 2; i < length; ++i)
		if (p[i] < 0x80 || p[i] > 0xBF)
			return 0;
	return length;
}

// Texts from the scripts are bytes, but a line must stay JSON, which is
// UTF-8: each byte that begins no well-formed sequence becomes U+FFFD.
std::string utf8(const std::string& text)
{
	std::string out;
	out.reserve(text.size());
	const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
	const unsigned char* const end = p + text.size();
	while (p < end)
	{
		const size_t length = sequenceLength(p, end);
		if (length)
			out.append(reinterpret_cast<const char*>(p), length);
		else
			out += "\xEF\xBF\xBD";
		p += length ? length : 1;
	}
	return out;
}

} // namespace

EventLog::EventLog() :
	m_failureLogged(false)
{
}

void EventLog::startSession(const std::string&)
{
	cJSON* line = lineAt(lang::System::currentTimeMillis());
	cJSON_AddStringToObject(line, "session", "start");
	append(line);
}

void EventLog::endSession()
{
	cJSON* line = lineAt(lang::System::currentTimeMillis());
	cJSON_AddStringToObject(line, "session", "end");
	append(line);
}

void EventLog::logEvent(const std::string& name, const std::map<std::string, std::string>& params)
{
	cJSON* line = lineAt(lang::System::currentTimeMillis());
	cJSON_AddStringToObject(line, "event", utf8(name).c_str());
	cJSON* object = cJSON_AddObjectToObject(line, "params");
	for (const auto& param : params)
		cJSON_AddStringToObject(object, utf8(param.first).c_str(), utf8(param.second).c_str());
	append(line);
}

void EventLog::append(cJSON* line)
{
	char* printed = cJSON_PrintUnformatted(line);
	cJSON_Delete(line);
	if (!printed)
		return;
	const std::string text = std::string(printed) + "\n";
	cJSON_free(printed);

	try
	{
		const int64_t size = io::AppDataFolder::sizeOf(FILE_NAME);
		if (size > 0 && size + static_cast<int64_t>(text.size()) > ROTATE_SIZE)
			io::AppDataFolder::rename(FILE_NAME, PREVIOUS_FILE_NAME);
		// Whole lines only, each on a line of its own: a part of one would run
		// into the next event, and so would a line a crash cut short before.
		io::AppDataFolder::appendLine(FILE_NAME, text);
	}
	catch (const lang::Exception& e)
	{
		writeFailed(e.what());
	}
}

void EventLog::writeFailed(const char* reason)
{
	if (m_failureLogged)
		return;
	m_failureLogged = true;
	lang::log::log("flurry", __FILE__, __func__, __LINE__, lang::log::WARNING,
		"Analytics events cannot be written: %s", reason);
}

} // flurry
