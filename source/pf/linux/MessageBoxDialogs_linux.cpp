#include "MessageBoxDialogs_linux.h"
#include "GameWindow_linux.h"

#include <lang/log.h>

#include <SDL.h>

namespace pf
{

void MessageBoxDialogs::showDialog(const std::string& title, const std::string& message, const std::string& button)
{
	SDL_Window* window = GameWindow::find();
	if (!GameWindow::x11Handle(window))
	{
		RecordedDialogs::showDialog(title, message, button);
		return;
	}
	SDL_MessageBoxButtonData ok = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT,
		0, button.c_str()};
	SDL_MessageBoxData data = {SDL_MESSAGEBOX_ERROR, window, title.c_str(), message.c_str(), 1, &ok, nullptr};
	int pressed = 0;
	if (SDL_ShowMessageBox(&data, &pressed) != 0)
	{
		lang::log::log("pf", __FILE__, __func__, __LINE__, lang::log::WARNING,
			"Could not show a message box: %s", SDL_GetError());
		RecordedDialogs::showDialog(title, message, button);
	}
}

lang::Ptr<DialogPresenter> DialogPresenter::createDefault()
{
	return new MessageBoxDialogs;
}

} // pf
