/*
 * Turns the host's touches, given in view points, into the application's touch events in pixels,
 * and lets one touch at a time drive the application's mouse position and left button. All four
 * touch callbacks go through dispatch; m_singleTouch, also cleared by viewDidDisappear and
 * resetTouches, names the touch acting as the mouse.
 */
#include "ViewController_linux.h"
#include "AppController_linux.h"
#include <framework/App.h>
#include <algorithm>

namespace framework
{

namespace
{

// dispatch asks this after touchBegan, so the answer shows whether the application kept the new
// touch in its list.
bool isListed(const App& app, const void* id)
{
	const std::vector<TouchEvent>& touches = app.touches();
	return std::any_of(touches.begin(), touches.end(), [id](const TouchEvent& t) { return t.id == id; });
}

} // namespace

ViewController::ViewController(View* view, const std::vector<gr::Context::OrientationType>& allowedOrientations) :
	m_view(view), m_context(nullptr), m_allowedOrientations(allowedOrientations), m_singleTouch(nullptr)
{
}

void ViewController::touchesBegan(const std::vector<Touch>& touches)
{
	dispatch(touches, BEGAN);
}

void ViewController::touchesMoved(const std::vector<Touch>& touches)
{
	dispatch(touches, MOVED);
}

void ViewController::touchesEnded(const std::vector<Touch>& touches)
{
	dispatch(touches, ENDED);
}

void ViewController::touchesCancelled(const std::vector<Touch>& touches)
{
	// A cancelled finger leaves the application's list exactly as a lifted one.
	dispatch(touches, ENDED);
}

void ViewController::dispatch(const std::vector<Touch>& touches, Phase phase)
{
	// Points become pixels by the view's scale, truncated toward zero: at scale 2, (10.4, 5.7)
	// becomes (20, 11). With no view the points pass through unchanged.
	const float scale = m_view ? m_view->contentScaleFactor() : 1.f;
	for (const Touch& touch : touches)
	{
		App* app = App::get();
		// A missing application drops the rest of the batch.
		if (!app)
			return;
		TouchEvent event(touch.id, int(touch.x * scale), int(touch.y * scale));
		switch (phase)
		{
		case BEGAN:
			app->touchBegan(event);
			// A touch the application kept for itself (an ad's, a screen's
			// over the game) is not in its list, and is no mouse either.
			if (!m_singleTouch && isListed(*app, touch.id))
			{
				// A touch becomes the mouse only if it is listed and no other touch is tracked, so
				// a second finger reaches the application only as a touch.
				m_singleTouch = touch.id;
				app->mouseMove(event.x, event.y);
				// The button is pressed only when it is not already down, so no second keyDown
				// arrives without a keyUp.
				if (!app->isKeyDown(App::KEY_LBUTTON))
				{
					app->keyDown(App::KEY_LBUTTON);
					app->setKeyDown(App::KEY_LBUTTON, true);
				}
			}
			break;
		case MOVED:
			app->touchMoved(event);
			if (m_singleTouch == touch.id)
			{
				app->mouseMove(event.x, event.y);
				// A tracked touch whose button was released elsewhere presses it again on its next
				// move.
				if (!app->isKeyDown(App::KEY_LBUTTON))
				{
					app->keyDown(App::KEY_LBUTTON);
					app->setKeyDown(App::KEY_LBUTTON, true);
				}
			}
			break;
		case ENDED:
			app->touchEnded(event);
			if (m_singleTouch == touch.id)
			{
				m_singleTouch = nullptr;
				app->mouseMove(event.x, event.y);
				if (app->isKeyDown(App::KEY_LBUTTON))
				{
					app->keyUp(App::KEY_LBUTTON);
					app->setKeyDown(App::KEY_LBUTTON, false);
				}
			}
			break;
		}
	}
}

bool ViewController::shouldAutorotateToInterfaceOrientation(int interfaceOrientation) const
{
	// The desktop counts as a pad, so portrait upside down is never refused for the idiom.
	if (m_allowedOrientations.empty())
		return interfaceOrientation == 3 || interfaceOrientation == 4;
	gr::Context::OrientationType mapped = AppController::mapOrientation(interfaceOrientation);
	return std::find(m_allowedOrientations.begin(), m_allowedOrientations.end(), mapped) !=
		m_allowedOrientations.end();
}

void ViewController::viewDidDisappear()
{
	App* app = App::get();
	if (!app)
		return;
	// The application's touches are cancelled first, then the left button is released if a tracked
	// touch held it.
	app->touchCancel();
	if (m_singleTouch)
	{
		m_singleTouch = nullptr;
		if (app->isKeyDown(App::KEY_LBUTTON))
		{
			app->keyUp(App::KEY_LBUTTON);
			app->setKeyDown(App::KEY_LBUTTON, false);
		}
	}
}

} // framework
