/*
 * Holds the one process-wide list that AppController walks on each activation change.
 */
#include <framework/AppActivationListeners.h>

namespace framework
{

std::vector<AppActivationListener*> AppActivationListeners::s_listeners;

} // framework
