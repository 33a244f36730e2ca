#ifndef FLURRY_FLURRY_H
#define FLURRY_FLURRY_H

#include <lang/Object.h>
#include <lang/Ptr.h>
#include <map>
#include <string>

namespace flurry
{

/**
 * The game's analytics: one session per run, opened with the account's
 * key, and named events with text parameters. What becomes of them is the
 * platform half's business; on Linux it is an event log of our own in the
 * app-data root (see EventLog), in a headless run possibly nothing.
 * Logging never fails from the caller's point of view. Main thread only.
 */
class Flurry : public lang::Object
{
public:
	/** The platform half (source/flurry/FlurryImpl.h). */
	class Impl;

	/** Over the event log in the app-data root. */
	Flurry();
	/** Over the given platform half. */
	explicit Flurry(lang::Ptr<Impl> impl);
	~Flurry() override;

	/** The key identifies the analytics account; it is never written anywhere. */
	void startSession(const std::string& apiKey);
	void endSession();

	void logEvent(const std::string& name);
	void logEvent(const std::string& name, const std::string& key, const std::string& value);
	void logEvent(const std::string& name, const std::map<std::string, std::string>& params);

private:
	lang::Ptr<Impl> m_impl;

	Flurry(const Flurry&) = delete;
	Flurry& operator=(const Flurry&) = delete;
};

} // flurry

#endif
