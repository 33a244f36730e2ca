#ifndef PF_LINUX_MESSAGEBOXDIALOGS_H
#define PF_LINUX_MESSAGEBOXDIALOGS_H

#include "../null/RecordedDialogs.h"

namespace pf
{

/**
 * An SDL message box over the game window: Escape presses the cancel
 * button, Return the first other one (the cancel button when it is the
 * only one). Recorded when there is no window to put it over.
 */
class MessageBoxDialogs : public RecordedDialogs
{
public:
	int showAlert(const std::string& title, const std::string& message,
		const std::vector<std::string>& buttons) override;
};

} // pf

#endif
