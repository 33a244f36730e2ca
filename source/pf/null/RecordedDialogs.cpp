/*
 * Logs each alert together with its button labels, records it, and returns the preset answer
 * without showing anything.
 */
#include "RecordedDialogs.h"

#include <lang/log.h>

namespace pf
{

int RecordedDialogs::showAlert(const std::string& title, const std::string& message,
	const std::vector<std::string>& buttons)
{
	std::string labels;
	for (const std::string& button : buttons)
		labels += (labels.empty() ? "[" : " [") + button + "]";
	lang::log::log("pf", __FILE__, __func__, __LINE__, lang::log::INFO, "Dialog \"%s\": \"%s\" %s", title.c_str(),
		message.c_str(), labels.c_str());
	Dialog dialog{title, message, std::string(), {}};
	if (!buttons.empty())
	{
		// The first button is recorded as the cancel button and the rest as other buttons; with no
		// buttons, both stay empty.
		dialog.button = buttons[0];
		dialog.otherButtons.assign(buttons.begin() + 1, buttons.end());
	}
	dialogs.push_back(dialog);
	return answer;
}

} // pf
