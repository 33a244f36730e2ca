#ifndef FLURRY_FLURRYIMPL_H
#define FLURRY_FLURRYIMPL_H

#include <flurry/Flurry.h>
#include <lang/Object.h>
#include <map>
#include <string>

namespace flurry
{

/** What a platform half of the analytics does with the session and the events. */
class Flurry::Impl : public lang::Object
{
public:
	virtual void startSession(const std::string& apiKey) = 0;
	virtual void endSession() = 0;
	virtual void logEvent(const std::string& name, const std::map<std::string, std::string>& params) = 0;
};

} // flurry

#endif
