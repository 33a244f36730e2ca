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

namespace
{

// Where text holds a control character that no JSON text holds there: any
// inside a string, where it must be escaped, and between tokens any but
// tab, line feed and carriage return. text.size() when there is none.
size_t firstStrayControl(const std::string& text)
{
	bool inString = false;
	bool escaped = false;
	for (size_t i = 0; i < text.size(); ++i)
	{
		const unsigned char c = static_cast<unsigned char>(text[i]);
		if (c < 0x20 && (inString || (c != '\t' && c != '\n' && c != '\r')))
			return i;
		if (escaped)
			escaped = false;
		else if (inString && c == '\\')
			escaped = true;
		else if (c == '"')
			inString = !inString;
	}
	return text.size();
}

} // namespace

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
	root = parseJson(text, why);
	if (root)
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

cJSON* AppDataFile::parseJson(const std::string& text, std::string& why)
{
	why.clear();
	if (text.empty())
	{
		why = "it is empty";
		return nullptr;
	}
	size_t at = firstStrayControl(text);
	if (at == text.size())
	{
		const char* end = nullptr;
		cJSON* root = cJSON_ParseWithLengthOpts(text.data(), text.size(), &end, false);
		at = end ? static_cast<size_t>(end - text.data()) : 0;
		if (root)
		{
			// cJSON stops after the first value and leaves the rest unread
			// (its own check of the rest wants a zero byte within the
			// length). After the value a JSON text holds blanks only.
			at = text.find_first_not_of(" \t\n\r", at);
			if (at == std::string::npos)
				return root;
			cJSON_Delete(root);
		}
	}
	why = "it does not parse as JSON, at byte " + std::to_string(at) + " of " + std::to_string(text.size());
	return nullptr;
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
