/*
 * Logs and records each mail, then reports the preset result and error to the sender within the
 * same call.
 */
#include "RecordedMailComposer.h"

#include <lang/log.h>

namespace pf
{

void RecordedMailComposer::compose(const std::string& recipient, const std::string& subject, const std::string& body,
	EmailerSender& sender)
{
	lang::log::log("pf", __FILE__, __func__, __LINE__, lang::log::INFO, "Mail to \"%s\": \"%s\"", recipient.c_str(),
		subject.c_str());
	mails.push_back(Mail{recipient, subject, body});
	sender.mailComposeControllerDidFinish(result, error);
}

} // pf
