#ifndef PF_NULL_RECORDEDDIALOGS_H
#define PF_NULL_RECORDEDDIALOGS_H

#include "../DialogPresenter.h"
#include <vector>

namespace pf
{

/** Dialogs of a run without a window: logged and kept, never shown. */
class RecordedDialogs : public DialogPresenter
{
public:
	struct Dialog
	{
		std::string title;
		std::string message;
		std::string button;
	};

	void showDialog(const std::string& title, const std::string& message, const std::string& button) override;

	std::vector<Dialog> dialogs;
};

} // pf

#endif
