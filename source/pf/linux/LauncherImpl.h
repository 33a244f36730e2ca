#ifndef PF_LINUX_LAUNCHERIMPL_H
#define PF_LINUX_LAUNCHERIMPL_H

#include <pf/EmailerSender.h>
#include <pf/Launcher.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <string>

namespace pf
{

/**
 * Runs the desktop's opener ("xdg-open URL") and scheme query
 * ("xdg-mime query default x-scheme-handler/SCHEME") as programs with an
 * argument vector, never through a shell. Owns the mail composer's sender.
 */
class Launcher::Impl : public lang::Object
{
public:
	/** How long a program may take before we stop waiting for its answer. */
	static constexpr int WAIT_MILLIS = 5000;

	Impl(const std::string& opener = "xdg-open", const std::string& query = "xdg-mime");

	bool openURL(const std::string& url);
	bool openURLWithoutWaiting(const std::string& url);
	bool canOpenProgram(const std::string& url);

	/**
	 * The URL's scheme in lower case, or empty text when the URL does not
	 * start with a scheme of valid syntax (a letter, then letters, digits,
	 * "+", "-" or ".", then ":").
	 */
	static std::string schemeOf(const std::string& url);

	/**
	 * Whether openURL may hand the URL to the opener: a web URL with a host,
	 * or a mailto URL that asks for no attachment.
	 */
	static bool isOpenable(const std::string& url);

	EmailerSender& emailerSender() { return *m_emailerSender; }

private:
	std::string m_opener;
	std::string m_query;
	lang::Ptr<EmailerSender> m_emailerSender;
};

} // pf

#endif
