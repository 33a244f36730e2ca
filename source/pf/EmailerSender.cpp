/*
 * Sends mail through a MailComposer, either the platform default or one that is passed in, and
 * turns the composer's single finish callback into one LauncherDelegate result. The callback is
 * dropped while no delegate is set.
 */
#include "MailComposer.h"

#include <pf/EmailerSender.h>
#include <pf/LauncherDelegate.h>

namespace pf
{

EmailerSender::EmailerSender() : m_composer(MailComposer::createDefault()), m_delegate(nullptr)
{
}

EmailerSender::EmailerSender(const lang::Ptr<MailComposer>& composer) : m_composer(composer), m_delegate(nullptr)
{
}

EmailerSender::~EmailerSender()
{
	m_delegate = nullptr;
}

void EmailerSender::sendEmail(const std::string& recipient, const std::string& subject, const std::string& body)
{
	// The composer keeps this sender and calls mailComposeControllerDidFinish on it when it is
	// done.
	m_composer->compose(recipient, subject, body, *this);
}

void EmailerSender::mailComposeControllerDidFinish(ComposeResult result, bool error)
{
	if (m_delegate == nullptr)
		return;
	// An error outranks the result: a COMPOSE_SENT that comes with an error is still MAIL_ERROR.
	// Every other result is MAIL_NOT_SENT.
	if (error)
		m_delegate->onMailComposerFinished(LauncherDelegate::MAIL_ERROR);
	else if (result == COMPOSE_SENT)
		m_delegate->onMailComposerFinished(LauncherDelegate::MAIL_SENT);
	else
		m_delegate->onMailComposerFinished(LauncherDelegate::MAIL_NOT_SENT);
}

} // pf
