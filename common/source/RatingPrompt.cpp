#include "RatingPrompt.h"
#include <io/AppDataInputStream.h>
#include <io/AppDataOutputStream.h>
#include <io/PathName.h>
#include <io/detail/Roots.h>
#include <lang/Exception.h>
#include <lang/log.h>
#include <cJSON.h>
#include <climits>
#include <string>
#include <unistd.h>

const char* const RatingPrompt::FILE_NAME = "ratingprompt.json";

int RatingPrompt::launchCount()
{
	// A first launch finds no file; that is no failure worth a logged exception.
	if (::access(io::PathName(io::detail::appdataPath(), FILE_NAME).toString(), F_OK) != 0)
		return 0;
	std::string text;
	try
	{
		io::AppDataInputStream in(FILE_NAME);
		text.resize(static_cast<size_t>(in.available()));
		if (!text.empty())
			text.resize(static_cast<size_t>(in.read(&text[0], static_cast<int>(text.size()))));
	}
	catch (const lang::Exception&)
	{
		return 0;
	}
	cJSON* root = cJSON_ParseWithLength(text.data(), text.size());
	const cJSON* launches = cJSON_GetObjectItemCaseSensitive(root, "launches");
	const int count = cJSON_IsNumber(launches) && launches->valuedouble > 0 ? launches->valueint : 0;
	cJSON_Delete(root);
	return count;
}

void RatingPrompt::appLaunched()
{
	const int count = launchCount();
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
	}
	catch (const lang::Exception& e)
	{
		lang::log::log("GameLua", __FILE__, __func__, __LINE__, lang::log::WARNING, "Launch not counted: %s", e.what());
	}
	cJSON_free(text);
}
