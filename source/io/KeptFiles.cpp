#include <io/KeptFiles.h>
#include <io/AppDataFolder.h>
#include <lang/Exception.h>
#include <lang/log.h>

namespace io
{

KeptFiles::Outcome KeptFiles::damaged(const std::string& name, const std::string& why, const char* logTag)
{
	int64_t size = -1;
	try
	{
		size = AppDataFolder::sizeOf(name);
	}
	catch (const lang::Exception&)
	{
		// Moving it aside says why it cannot be.
	}
	if (size == 0)
	{
		lang::log::log(logTag, __FILE__, __func__, __LINE__, lang::log::WARNING,
			"%s did not load (%s); it is empty, holds nothing to keep, and may be saved over", name.c_str(), why.c_str());
		return EMPTY;
	}
	if (AppDataFolder::setAside(name, why, logTag))
		return SET_ASIDE;
	return keep(name, "did not load and could not be moved aside");
}

KeptFiles::Outcome KeptFiles::unreadable(const std::string& name, const std::string& why, const char* logTag)
{
	// An exception without a message says nothing about the file: only a
	// look at the folder tells a missing one.
	const std::string reason = "it cannot be read: " + (why.empty() ? std::string("no reason given") : why);
	switch (AppDataFolder::kindOf(name))
	{
	case AppDataFolder::NONE:
		return MISSING;
	case AppDataFolder::FOLDER:
	case AppDataFolder::OTHER:
		return damaged(name, reason, logTag);
	case AppDataFolder::REGULAR:
	case AppDataFolder::UNKNOWN:
		break;
	}
	// Its bytes were never seen: they may be whole, and may read again.
	lang::log::log(logTag, __FILE__, __func__, __LINE__, lang::log::ERROR,
		"%s did not load (%s); it stays where it is and is not saved over", name.c_str(), reason.c_str());
	return keep(name, "cannot be read");
}

bool KeptFiles::keeps(const std::string& name) const
{
	return m_kept.count(AppDataFolder::pathOf(name)) != 0;
}

bool KeptFiles::refuses(const std::string& name, const std::string& refused, const char* logTag) const
{
	const auto kept = m_kept.find(AppDataFolder::pathOf(name));
	if (kept == m_kept.end())
		return false;
	lang::log::log(logTag, __FILE__, __func__, __LINE__, lang::log::ERROR, "%s: %s %s, so it is not saved over",
		refused.c_str(), name.c_str(), kept->second.c_str());
	return true;
}

KeptFiles::Outcome KeptFiles::keep(const std::string& name, const std::string& why)
{
	m_kept[AppDataFolder::pathOf(name)] = why;
	return KEPT;
}

} // io
