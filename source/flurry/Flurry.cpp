/*
 * Forwards every analytics call to an Impl. The default constructor writes to the JSON-lines
 * EventLog, and the other constructor takes any Impl, such as the in-memory recorder.
 */
#include "FlurryImpl.h"
#include "linux/EventLog_linux.h"

namespace flurry
{

Flurry::Flurry() :
	m_impl(new EventLog())
{
}

Flurry::Flurry(lang::Ptr<Impl> impl) :
	m_impl(impl)
{
}

Flurry::~Flurry()
{
}

void Flurry::startSession(const std::string& apiKey)
{
	m_impl->startSession(apiKey);
}

void Flurry::endSession()
{
	m_impl->endSession();
}

void Flurry::logEvent(const std::string& name)
{
	m_impl->logEvent(name, std::map<std::string, std::string>());
}

void Flurry::logEvent(const std::string& name, const std::string& key, const std::string& value)
{
	// A single key and value become a one-entry parameter map.
	m_impl->logEvent(name, std::map<std::string, std::string>{{key, value}});
}

void Flurry::logEvent(const std::string& name, const std::map<std::string, std::string>& params)
{
	m_impl->logEvent(name, params);
}

} // flurry
