#ifndef TESTS_SUPPORT_BAREAPP_H
#define TESTS_SUPPORT_BAREAPP_H

#include <framework/App.h>

namespace testsupport
{

/** The application base with nothing of its own. */
class BareApp : public framework::App
{
public:
	explicit BareApp(framework::OSInterface* os) : framework::App(os) {}
	void update(float, gr::Context*, int) override {}
};

} // namespace testsupport

#endif
