#ifndef PF_LAUNCHER_H
#define PF_LAUNCHER_H

#include <lang/Object.h>
#include <lang/Ptr.h>
#include <string>

namespace pf
{

/**
 * Hands URLs to the desktop's opener and asks whether some installed
 * program handles a URL scheme. URLs come from pages, scripts and ads, so
 * only http, https and mailto are opened, and no shell ever sees them.
 */
class Launcher : public lang::Object
{
public:
	class Impl;

	Launcher();

	/** Uses another back end (tests). */
	explicit Launcher(Impl* impl);

	~Launcher() override;

	/**
	 * True when the opener accepted the URL; false for anything that is
	 * not a well-formed http, https or mailto URL, and when opening failed.
	 */
	bool openURL(const std::string& url);

	/**
	 * Hands the URL to the opener as openURL does, and returns as soon as
	 * the opener started: true then, false for a URL openURL never opens
	 * and when the opener could not start. An opener may take seconds to
	 * answer; its end is learnt off the caller's thread, and a failure is
	 * logged there.
	 */
	bool openURLWithoutWaiting(const std::string& url);

	/**
	 * Whether some program is registered for the URL's scheme (the game
	 * asks with "scheme://"); false for text without a valid scheme.
	 */
	bool canOpenProgram(const std::string& url);

private:
	lang::Ptr<Impl> m_impl;
};

} // pf

#endif
