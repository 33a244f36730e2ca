/*
 * Checks the recipient, builds an argument vector for the mail program and turns the way
 * ChildProcess::run ended into the sender's compose result. compose runs isRecipient first, so
 * nothing the program could read as an option ever reaches it. It then adds the subject and body
 * as option pairs only when they are non-empty, and puts the address last. A run that succeeded,
 * or was still running after m_waitMillis, is reported as saved without error. A failed run, or a
 * program that did not start, is reported as failed with error. MailComposer::createDefault
 * returns this composer with its default program and wait.
 */
#include "XdgEmailComposer_linux.h"
#include "ChildProcess_linux.h"

#include <lang/log.h>

#include <cctype>
#include <cstring>
#include <vector>

namespace pf
{

namespace
{

bool isLocalChar(unsigned char c)
{
	// Bytes from 0x80 up pass, so UTF-8 local parts are accepted; the value reaches std::isalnum
	// as an unsigned char, which is the range that function requires.
	return std::isalnum(c) || c >= 0x80 || std::strchr("!#$%&'*+-/=?^_`{|}~.", c) != nullptr;
}

bool isHostChar(unsigned char c)
{
	return std::isalnum(c) || c >= 0x80 || c == '-' || c == '.';
}

} // namespace

XdgEmailComposer::XdgEmailComposer(const std::string& program, int waitMillis) :
	m_program(program), m_waitMillis(waitMillis)
{
}

bool XdgEmailComposer::isRecipient(const std::string& text)
{
	// An empty recipient is accepted, and compose then passes no address argument.
	if (text.empty())
		return true;
	const size_t at = text.find('@');
	// There must be exactly one '@' with at least one byte on each side: "a@b" passes, while "@b",
	// "a@" and "a@b@c" fail.
	if (at == std::string::npos || at == 0 || at + 1 == text.size() || text.find('@', at + 1) != std::string::npos)
		return false;
	// Neither part may start with '-' or '.', so "-x@h", which reads like an option, fails, and so
	// does "a@.h".
	if (text[0] == '-' || text[0] == '.' || text[at + 1] == '-' || text[at + 1] == '.')
		return false;
	for (size_t i = 0; i < text.size(); ++i)
	{
		const unsigned char c = static_cast<unsigned char>(text[i]);
		if (i != at && !(i < at ? isLocalChar(c) : isHostChar(c)))
			return false;
	}
	return true;
}

void XdgEmailComposer::compose(const std::string& recipient, const std::string& subject, const std::string& body,
	EmailerSender& sender)
{
	if (!isRecipient(recipient))
	{
		lang::log::log("pf", __FILE__, __func__, __LINE__, lang::log::WARNING,
			"Refused to compose a mail: the recipient is not a plain address");
		sender.mailComposeControllerDidFinish(EmailerSender::COMPOSE_FAILED, true);
		return;
	}
	// The texts go in as UTF-8; the program refuses empty option values.
	std::vector<std::string> args = {m_program, "--utf8"};
	if (!subject.empty())
		args.insert(args.end(), {"--subject", subject});
	if (!body.empty())
		args.insert(args.end(), {"--body", body});
	if (!recipient.empty())
		args.push_back(recipient);

	switch (ChildProcess::run(args, m_waitMillis))
	{
	case ChildProcess::SUCCEEDED:
	// A program still running when the wait ends counts as having taken the mail.
	case ChildProcess::STILL_RUNNING:
		sender.mailComposeControllerDidFinish(EmailerSender::COMPOSE_SAVED, false);
		break;
	case ChildProcess::FAILED:
		lang::log::log("pf", __FILE__, __func__, __LINE__, lang::log::WARNING,
			"%s could not open the mail program", m_program.c_str());
		sender.mailComposeControllerDidFinish(EmailerSender::COMPOSE_FAILED, true);
		break;
	// Reported like FAILED, but without a log line here.
	case ChildProcess::NOT_STARTED:
		sender.mailComposeControllerDidFinish(EmailerSender::COMPOSE_FAILED, true);
		break;
	}
}

lang::Ptr<MailComposer> MailComposer::createDefault()
{
	// Uses the default program name and WAIT_MILLIS.
	return new XdgEmailComposer;
}

} // pf
