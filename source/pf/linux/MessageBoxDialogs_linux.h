#ifndef PF_LINUX_MESSAGEBOXDIALOGS_H
#define PF_LINUX_MESSAGEBOXDIALOGS_H

#include "../null/RecordedDialogs.h"

namespace pf
{

/** An SDL message box over the game window; recorded when there is no window to put it over. */
class MessageBoxDialogs : public RecordedDialogs
{
public:
	void showDialog(const std::string& title, const std::string& message, const std::string& button) override;
};

} // pf

#endif
