#include "RatingPrompt.h"
#include <io/AppDataFolder.h>
#include <io/AppDataInputStream.h>
#include <io/AppDataOutputStream.h>
#include <io/KeptFiles.h>
#include <lang/Exception.h>
#include <lang/log.h>
#include <pf/AppDataFile.h>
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
	// A file whose bytes could not be read.
	UNREADABLE,
};

void warn(const std::string& message)
{
	lang::log::log("GameLua", __FILE__, __func__, __LINE__, lang::log::WARNING, "%s", message.c_str());
}

Found readCount(int& count, std::string& why)
{
	count = 0;
	// A first launch finds no file; that is no failure worth a logged exception.
	const io::AppDataFolder::Kind kind = io::AppDataFolder::kindOf(RatingPrompt::FILE_NAME);
	if (kind == io::AppDataFolder::NONE)
		return Found::NOTHING;
	why = "it holds no launch count";
	if (kind == io::AppDataFolder::FOLDER || kind == io::AppDataFolder::OTHER)
		return Found::DAMAGED;
	std::string text;
	try
	{
		io::AppDataInputStream in(RatingPrompt::FILE_NAME);
		text.resize(static_cast<size_t>(in.available()));
		if (!text.empty())
			text.resize(static_cast<size_t>(in.read(&text[0], static_cast<int>(text.size()))));
	}
	catch (const lang::Exception& e)
	{
		why = e.what();
		return Found::UNREADABLE;
	}
	std::string unparsed;
	cJSON* root = pf::AppDataFile::parseJson(text, unparsed);
	if (!root)
		why = unparsed;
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
	std::string why;
	readCount(count, why);
	return count;
}

void RatingPrompt::appLaunched()
{
	int count = 0;
	std::string why;
	const Found found = readCount(count, why);
	// Kept for a look, as damaged saves are, and the count starts anew; one
	// that stays where it is is not written over.
	io::KeptFiles kept;
	if (found == Found::DAMAGED)
		kept.damaged(FILE_NAME, why, "GameLua");
	else if (found == Found::UNREADABLE)
		kept.unreadable(FILE_NAME, why, "GameLua");
	if (kept.keeps(FILE_NAME))
	{
		warn(std::string("Launch not counted: ") + FILE_NAME + " stays where it is");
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
