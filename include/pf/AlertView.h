#ifndef PF_ALERTVIEW_H
#define PF_ALERTVIEW_H

#include <string>
#include <vector>

namespace pf
{

class AlertViewDelegate;
class DialogPresenter;

/** Modal alerts over the game window (SDL message boxes). */
class AlertView
{
public:
	/**
	 * Shows an alert and waits until the player closes it with one of the
	 * buttons, the cancel button first: returns that button's index after
	 * telling the delegate, when one is given. Without a window to show it
	 * over, the alert is logged and answered with the cancel button.
	 * Without buttons nothing is shown, the delegate hears nothing and the
	 * answer is -1.
	 */
	static int show(const std::string& title, const std::string& message, const std::vector<std::string>& buttons,
		AlertViewDelegate* delegate = nullptr);

	/** The same through another presenter (tests). */
	static int show(DialogPresenter& presenter, const std::string& title, const std::string& message,
		const std::vector<std::string>& buttons, AlertViewDelegate* delegate = nullptr);
};

} // pf

#endif
