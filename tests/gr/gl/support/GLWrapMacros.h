// One recording wrapper per GL function: __wrap_<name> logs the call and
// forwards to the driver's __real_<name> (the linker's --wrap option).
#ifndef TESTS_GR_GL_SUPPORT_GLWRAPMACROS_H
#define TESTS_GR_GL_SUPPORT_GLWRAPMACROS_H

#include "GLCallLog.h"

#define QGLT_UNPACK(...) __VA_ARGS__
#define QGLT_WRAP(ret, name, params, args) \
	extern "C" ret __real_##name params; \
	extern "C" ret __wrap_##name params \
	{ \
		gltest::detail::recordCall(#name, QGLT_UNPACK args); \
		return __real_##name args; \
	}
#define QGLT_WRAP0(ret, name) \
	extern "C" ret __real_##name(); \
	extern "C" ret __wrap_##name() \
	{ \
		gltest::detail::recordCall(#name); \
		return __real_##name(); \
	}

#endif
