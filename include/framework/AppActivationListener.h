#ifndef FRAMEWORK_APPACTIVATIONLISTENER_H
#define FRAMEWORK_APPACTIVATIONLISTENER_H

namespace framework
{

/** Told after the shell has handled becoming active and resigning. */
class AppActivationListener
{
public:
	virtual ~AppActivationListener() {}

	virtual void appBecameActive() = 0;
	virtual void appWillResignActive() = 0;
};

} // framework

#endif
