#ifndef FRAMEWORK_LINUX_VIEWCONTROLLER_H
#define FRAMEWORK_LINUX_VIEWCONTROLLER_H

#include "../View.h"
#include <gr/Context.h>
#include <vector>

namespace framework
{

/**
 * Root controller of the view: turns the window's touches into the
 * application's touch events, lets the first finger act as the mouse and
 * its left button, and answers rotation questions. Main thread only.
 */
class ViewController
{
public:
	/** A touch in view points. */
	struct Touch
	{
		const void* id;
		float x;
		float y;
	};

	ViewController(View* view, const std::vector<gr::Context::OrientationType>& allowedOrientations);

	void setContext(gr::Context* context) { m_context = context; }
	gr::Context* context() const { return m_context; }
	View* view() const { return m_view; }
	/** The finger acting as the mouse; null when none. */
	const void* trackedTouch() const { return m_singleTouch; }

	/** Forgets the tracked touch without telling the application. */
	void resetTouches() { m_singleTouch = nullptr; }

	void touchesBegan(const std::vector<Touch>& touches);
	void touchesMoved(const std::vector<Touch>& touches);
	void touchesEnded(const std::vector<Touch>& touches);
	void touchesCancelled(const std::vector<Touch>& touches);

	/** Mask of the two landscape interface orientations. */
	int supportedInterfaceOrientations() const { return 24; }
	bool shouldAutorotateToInterfaceOrientation(int interfaceOrientation) const;
	void viewDidDisappear();

private:
	View* m_view;
	gr::Context* m_context;
	std::vector<gr::Context::OrientationType> m_allowedOrientations;
	const void* m_singleTouch;

	enum Phase { BEGAN, MOVED, ENDED };
	void dispatch(const std::vector<Touch>& touches, Phase phase);
};

} // framework

#endif
