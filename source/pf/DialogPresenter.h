#ifndef PF_DIALOGPRESENTER_H
#define PF_DIALOGPRESENTER_H

#include <lang/Object.h>
#include <lang/Ptr.h>
#include <string>
#include <vector>

namespace pf
{

/** Shows the alerts of the services and the game. */
class DialogPresenter : public lang::Object
{
public:
	/** A one-button alert that the player can only dismiss; an empty message shows the title alone. */
	void showDialog(const std::string& title, const std::string& message, const std::string& button)
	{
		showAlert(title, message, {button});
	}

	/**
	 * Shows an alert with the buttons, the cancel button first, and waits
	 * until one of them closes it: returns its index, 0 when nobody can
	 * press one. Needs at least one button.
	 */
	virtual int showAlert(const std::string& title, const std::string& message,
		const std::vector<std::string>& buttons) = 0;

	/** A message box over the game window when there is one, else recorded in the log. */
	static lang::Ptr<DialogPresenter> createDefault();
};

} // pf

#endif
