#ifndef PF_NULL_RECORDEDMAILCOMPOSER_H
#define PF_NULL_RECORDEDMAILCOMPOSER_H

#include "../MailComposer.h"
#include <vector>

namespace pf
{

/** Mails of a run without a mail program: logged and kept, never sent; each ends with the set result. */
class RecordedMailComposer : public MailComposer
{
public:
	struct Mail
	{
		std::string recipient;
		std::string subject;
		std::string body;
	};

	void compose(const std::string& recipient, const std::string& subject, const std::string& body,
		EmailerSender& sender) override;

	std::vector<Mail> mails;
	/** How the composer is left for each mail. */
	EmailerSender::ComposeResult result = EmailerSender::COMPOSE_CANCELLED;
	bool error = false;
};

} // pf

#endif
