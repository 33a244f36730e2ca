#ifndef PF_DIALOGPRESENTER_H
#define PF_DIALOGPRESENTER_H

#include <lang/Object.h>
#include <lang/Ptr.h>
#include <string>

namespace pf
{

/** Shows the services' alerts; the player can only dismiss them. */
class DialogPresenter : public lang::Object
{
public:
	/** An empty message shows the title alone. */
	virtual void showDialog(const std::string& title, const std::string& message, const std::string& button) = 0;

	/** A message box over the game window when there is one, else recorded in the log. */
	static lang::Ptr<DialogPresenter> createDefault();
};

} // pf

#endif
