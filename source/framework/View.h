#ifndef FRAMEWORK_VIEW_H
#define FRAMEWORK_VIEW_H

#include <gr/Context.h>

namespace framework
{

/** The full-screen view the graphics context draws into. */
class View
{
public:
	virtual ~View() {}

	/** The renderer whose GL context the view made. */
	virtual gr::Context::PlatformType selectedRenderer() const = 0;
	/** View pixels per point. */
	virtual float contentScaleFactor() const = 0;
	/** Shows the frame drawn into the view's framebuffer. */
	virtual void present() = 0;
};

} // framework

#endif
