#ifndef PF_MAILCOMPOSER_H
#define PF_MAILCOMPOSER_H

#include <lang/Object.h>
#include <lang/Ptr.h>
#include <pf/EmailerSender.h>
#include <string>

namespace pf
{

/** The desktop's mail composer under EmailerSender. */
class MailComposer : public lang::Object
{
public:
	/**
	 * Opens the composer with the mail and, once it is done with it, calls
	 * the sender's mailComposeControllerDidFinish exactly once.
	 */
	virtual void compose(const std::string& recipient, const std::string& subject, const std::string& body,
		EmailerSender& sender) = 0;

	/** xdg-email. */
	static lang::Ptr<MailComposer> createDefault();
};

} // pf

#endif
