#ifndef FRAMEWORK_APPACTIVATIONLISTENERS_H
#define FRAMEWORK_APPACTIVATIONLISTENERS_H

#include <framework/AppActivationListener.h>
#include <vector>

namespace framework
{

/** The process-wide list the shell tells, in list order; listeners are not owned. Main thread only. */
class AppActivationListeners
{
public:
	static std::vector<AppActivationListener*> s_listeners;
};

} // framework

#endif
