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
	 * Whether some program is registered for the URL's scheme (the game
	 * asks with "scheme://"); false for text without a valid scheme.
	 */
	bool canOpenProgram(const std::string& url);

private:
	lang::Ptr<Impl> m_impl;
};

} // pf

#endif
