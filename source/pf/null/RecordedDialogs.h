#ifndef PF_NULL_RECORDEDDIALOGS_H
#define PF_NULL_RECORDEDDIALOGS_H

#include "../DialogPresenter.h"
#include <vector>

namespace pf
{

/** Alerts of a run without a window: logged and kept, never shown; each is answered with `answer`. */
class RecordedDialogs : public DialogPresenter
{
public:
	struct Dialog
	{
		std::string title;
		std::string message;
		/** The cancel button. */
		std::string button;
		std::vector<std::string> otherButtons;
	};

	int showAlert(const std::string& title, const std::string& message,
		const std::vector<std::string>& buttons) override;

	std::vector<Dialog> dialogs;
	/** The button index every alert is closed with; the cancel button unless a test sets another. */
	int answer = 0;
};

} // pf

#endif
