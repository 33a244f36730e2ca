#ifndef PF_EMAILERSENDER_H
#define PF_EMAILERSENDER_H

#include <lang/Object.h>
#include <lang/Ptr.h>
#include <string>

namespace pf
{

class LauncherDelegate;
class MailComposer;

/**
 * Puts a mail to one recipient before the player in the desktop's mail
 * composer and tells its delegate how the composer was left.
 */
class EmailerSender : public lang::Object
{
public:
	/** How the composer was left, as it reports it. */
	enum ComposeResult
	{
		COMPOSE_CANCELLED,
		COMPOSE_SAVED,
		COMPOSE_SENT,
		COMPOSE_FAILED,
	};

	/** The desktop's composer (xdg-email). */
	EmailerSender();

	/** Another composer (tests). */
	explicit EmailerSender(const lang::Ptr<MailComposer>& composer);

	~EmailerSender() override;

	/** Not owned; null tells nobody. */
	void setDelegate(LauncherDelegate* delegate) { m_delegate = delegate; }

	/**
	 * Opens the composer with the recipient (an empty one leaves the field
	 * to the player), the subject and the body. The delegate hears the
	 * result once the composer is done with the mail, which may be before
	 * this returns.
	 */
	void sendEmail(const std::string& recipient, const std::string& subject, const std::string& body);

	/**
	 * The composer is done: tells the delegate, when one is set,
	 * MAIL_ERROR when an error came with the result, MAIL_SENT for a sent
	 * mail and MAIL_NOT_SENT for every other result.
	 */
	void mailComposeControllerDidFinish(ComposeResult result, bool error);

private:
	lang::Ptr<MailComposer> m_composer;
	LauncherDelegate* m_delegate;
};

} // pf

#endif
