#ifndef PF_LINUX_XDGEMAILCOMPOSER_H
#define PF_LINUX_XDGEMAILCOMPOSER_H

#include "../MailComposer.h"

namespace pf
{

/**
 * Hands the mail to the player's mail program through "xdg-email", run
 * with an argument vector, never through a shell. What the player does
 * with it there is not reported back: a mail the program took counts as
 * saved (not known to be sent); a program that failed or did not start,
 * or a recipient that is no plain address, is an error.
 */
class XdgEmailComposer : public MailComposer
{
public:
	/** How long the program may take before it counts as having taken the mail. */
	static constexpr int WAIT_MILLIS = 5000;

	/** Another program or wait (tests). */
	explicit XdgEmailComposer(const std::string& program = "xdg-email", int waitMillis = WAIT_MILLIS);

	void compose(const std::string& recipient, const std::string& subject, const std::string& body,
		EmailerSender& sender) override;

	/**
	 * Empty, or one plain address: a local part of letters, digits and
	 * !#$%&'*+-/=?^_`{|}~. (bytes above 127 too), "@" and a host of
	 * letters, digits, "-" and "." (and bytes above 127), not starting with
	 * "-" or ".". Nothing the program could take as an option or as a mailto
	 * URL of its own.
	 */
	static bool isRecipient(const std::string& text);

private:
	std::string m_program;
	int m_waitMillis;
};

} // pf

#endif
