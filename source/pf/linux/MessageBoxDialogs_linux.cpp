/*
 * Shows an alert as an SDL message box over the game window. It falls back to the base class's
 * recorded alert when there are no buttons, when the window has no X11 handle, or when SDL cannot
 * show the box. It also makes this class the default dialog presenter.
 */
#include "MessageBoxDialogs_linux.h"
#include "GameWindow_linux.h"

#include <lang/log.h>

#include <SDL.h>

namespace pf
{

int MessageBoxDialogs::showAlert(const std::string& title, const std::string& message,
	const std::vector<std::string>& buttons)
{
	SDL_Window* window = GameWindow::find();
	// With no buttons there is no index to return, so the base class records the alert instead.
	if (buttons.empty() || !GameWindow::x11Handle(window))
		return RecordedDialogs::showAlert(title, message, buttons);
	std::vector<SDL_MessageBoxButtonData> data(buttons.size());
	for (size_t i = 0; i < buttons.size(); ++i)
		data[i] = SDL_MessageBoxButtonData{0, static_cast<int>(i), buttons[i].c_str()};
	data[0].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
	data[buttons.size() > 1 ? 1 : 0].flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
	SDL_MessageBoxData box = {SDL_MESSAGEBOX_ERROR, window, title.c_str(), message.c_str(),
		static_cast<int>(data.size()), data.data(), nullptr};
	int pressed = 0;
	if (SDL_ShowMessageBox(&box, &pressed) != 0)
	{
		lang::log::log("pf", __FILE__, __func__, __LINE__, lang::log::WARNING,
			"Could not show a message box: %s", SDL_GetError());
		return RecordedDialogs::showAlert(title, message, buttons);
	}
	// Closed without a button (the window manager's close): as if cancelled.
	return pressed >= 0 && pressed < static_cast<int>(buttons.size()) ? pressed : 0;
}

lang::Ptr<DialogPresenter> DialogPresenter::createDefault()
{
	return new MessageBoxDialogs;
}

} // pf
