#ifndef PF_LAUNCHERDELEGATE_H
#define PF_LAUNCHERDELEGATE_H

namespace pf
{

/** Told how a mail handed to the mail composer ended (see EmailerSender). */
class LauncherDelegate
{
public:
	enum MailResult
	{
		/** The composer reported an error. */
		MAIL_ERROR = 0,
		MAIL_SENT = 1,
		/** Cancelled, saved, or failed without an error. */
		MAIL_NOT_SENT = 2,
	};

	/** One of MailResult. */
	virtual void onMailComposerFinished(int result) = 0;

protected:
	// Owned by whoever sets it, never deleted through this type.
	~LauncherDelegate() {}
};

} // pf

#endif
