#include "AppDataFile.h"

#include <io/AppDataFolder.h>
#include <io/AppDataInputStream.h>
#include <io/AppDataOutputStream.h>
#include <lang/Exception.h>
#include <lang/log.h>

#include <cJSON.h>

namespace pf
{

bool AppDataFile::read(const std::string& name, std::string& data)
{
	data.clear();
	try
	{
		// Opening a missing file would log an exception on every call.
		if (io::AppDataFolder::kindOf(name) == io::AppDataFolder::NONE)
			return false;
		io::AppDataInputStream in(name);
		const int size = in.available();
		if (size > 0)
		{
			data.resize(static_cast<size_t>(size));
			data.resize(static_cast<size_t>(in.read(&data[0], size)));
		}
		return true;
	}
	catch (const lang::Exception&)
	{
		data.clear();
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

} // pf
