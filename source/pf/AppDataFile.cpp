#include "AppDataFile.h"

#include <io/AppDataFolder.h>
#include <io/AppDataInputStream.h>
#include <io/AppDataOutputStream.h>
#include <io/KeptFiles.h>
#include <lang/Exception.h>
#include <lang/log.h>

#include <cJSON.h>

#include <string>

namespace pf
{

bool AppDataFile::read(const std::string& name, std::string& data, std::string& why, bool& missing)
{
	data.clear();
	why.clear();
	missing = false;
	try
	{
		if (io::AppDataFolder::kindOf(name) == io::AppDataFolder::NONE)
		{
			missing = true;
			return false;
		}
		io::AppDataInputStream in(name);
		const int size = in.available();
		if (size > 0)
		{
			data.resize(static_cast<size_t>(size));
			data.resize(static_cast<size_t>(in.read(&data[0], size)));
		}
		return true;
	}
	catch (const lang::Exception& e)
	{
		data.clear();
		why = e.what();
		return false;
	}
}

bool AppDataFile::write(const std::string& name, const std::string& data)
{
	try
	{
		io::AppDataOutputStream out(name);
		out.write(data.data(), static_cast<int>(data.size()));
		out.commit();
		return true;
	}
	catch (const lang::Exception& e)
	{
		lang::log::log("pf", __FILE__, __func__, __LINE__, lang::log::WARNING,
			"Could not write %s: %s", name.c_str(), e.what());
		return false;
	}
}

bool AppDataFile::writeJson(const std::string& name, const cJSON* root)
{
	char* text = cJSON_Print(root);
	if (!text)
		return false;
	const bool written = write(name, text);
	cJSON_free(text);
	return written;
}

bool AppDataFile::readJson(const std::string& name, cJSON*& root,
	const std::function<std::string(const cJSON*)>& accept, io::KeptFiles& kept, std::string* bytes)
{
	root = nullptr;
	std::string text;
	std::string why;
	bool missing = false;
	if (!read(name, text, why, missing))
	{
		if (!missing)
			kept.unreadable(name, why, "pf");
		return false;
	}
	const char* end = nullptr;
	root = cJSON_ParseWithLengthOpts(text.data(), text.size(), &end, false);
	if (!root)
		why = text.empty() ? std::string("it is empty")
			: "it does not parse as JSON, at byte " + std::to_string(end ? end - text.data() : 0) + " of "
				+ std::to_string(text.size());
	else
		why = accept(root);
	if (why.empty())
	{
		if (bytes)
			bytes->swap(text);
		return true;
	}
	cJSON_Delete(root);
	root = nullptr;
	kept.damaged(name, why, "pf");
	return false;
}

std::string AppDataFile::isObject(const cJSON* root)
{
	return cJSON_IsObject(root) ? std::string() : std::string("its top level is no JSON object");
}

std::string AppDataFile::isArray(const cJSON* root)
{
	return cJSON_IsArray(root) ? std::string() : std::string("its top level is no JSON array");
}

} // pf
