#include "RatingPrompt.h"
#include <io/AppDataFolder.h>
#include <io/AppDataInputStream.h>
#include <io/AppDataOutputStream.h>
#include <lang/Exception.h>
#include <lang/log.h>
#include <cJSON.h>
#include <climits>
#include <string>

const char* const RatingPrompt::FILE_NAME = "ratingprompt.json";

namespace
{

enum class Found
{
	NOTHING,
	COUNT,
	// Something that holds no count: a file that does not parse, or no file at all.
	DAMAGED,
};

void warn(const std::string& message)
{
	lang::log::log("GameLua", __FILE__, __func__, __LINE__, lang::log::WARNING, "%s", message.c_str());
}

Found readCount(int& count)
{
	count = 0;
	// A first launch finds no file; that is no failure worth a logged exception.
	const io::AppDataFolder::Kind kind = io::AppDataFolder::kindOf(RatingPrompt::FILE_NAME);
	if (kind == io::AppDataFolder::NONE)
		return Found::NOTHING;
	if (kind != io::AppDataFolder::REGULAR)
		return Found::DAMAGED;
	std::string text;
	try
	{
		io::AppDataInputStream in(RatingPrompt::FILE_NAME);
		text.resize(static_cast<size_t>(in.available()));
		if (!text.empty())
			text.resize(static_cast<size_t>(in.read(&text[0], static_cast<int>(text.size()))));
	}
	catch (const lang::Exception&)
	{
		return Found::DAMAGED;
	}
	cJSON* root = cJSON_ParseWithLength(text.data(), text.size());
	const cJSON* launches = cJSON_GetObjectItemCaseSensitive(root, "launches");
	const bool found = cJSON_IsObject(root) && cJSON_IsNumber(launches);
	if (found && launches->valuedouble > 0)
		count = launches->valueint;
	cJSON_Delete(root);
	return found ? Found::COUNT : Found::DAMAGED;
}

} // namespace

int RatingPrompt::launchCount()
{
	int count = 0;
	readCount(count);
	return count;
}

void RatingPrompt::appLaunched()
{
	int count = 0;
	// Kept for a look, as damaged saves are; the count starts anew.
	if (readCount(count) == Found::DAMAGED
		&& !io::AppDataFolder::setAside(FILE_NAME, "it holds no launch count", "GameLua"))
	{
		warn(std::string("Launch not counted: ") + FILE_NAME + " could not be moved aside");
		return;
	}
	cJSON* root = cJSON_CreateObject();
	cJSON_AddNumberToObject(root, "launches", count < INT_MAX ? count + 1 : count);
	char* text = cJSON_Print(root);
	cJSON_Delete(root);
	if (!text)
		return;
	try
	{
		io::AppDataOutputStream out(FILE_NAME);
		out.write(text, static_cast<int>(std::string(text).size()));
		out.commit();
	}
	catch (const lang::Exception& e)
	{
		warn(std::string("Launch not counted: ") + e.what());
	}
	cJSON_free(text);
}
