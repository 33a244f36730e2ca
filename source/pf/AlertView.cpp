/*
 * Shows an alert through a DialogPresenter, passes the index showAlert returns to the delegate if
 * one is given, and returns that index.
 */
#include "DialogPresenter.h"

#include <lang/log.h>
#include <pf/AlertView.h>
#include <pf/AlertViewDelegate.h>

namespace pf
{

int AlertView::show(const std::string& title, const std::string& message, const std::vector<std::string>& buttons,
	AlertViewDelegate* delegate)
{
	lang::Ptr<DialogPresenter> presenter = DialogPresenter::createDefault();
	return show(*presenter, title, message, buttons, delegate);
}

int AlertView::show(DialogPresenter& presenter, const std::string& title, const std::string& message,
	const std::vector<std::string>& buttons, AlertViewDelegate* delegate)
{
	// With no button nothing could close the alert, so it is only logged and -1 returned, and the
	// delegate is never called.
	if (buttons.empty())
	{
		lang::log::log("pf", __FILE__, __func__, __LINE__, lang::log::WARNING,
			"Alert \"%s\" not shown: it has no button to close it", title.c_str());
		return -1;
	}
	const int index = presenter.showAlert(title, message, buttons);
	if (delegate != nullptr)
		delegate->clickedButtonAtIndex(index);
	return index;
}

} // pf
