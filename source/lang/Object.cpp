#include <lang/Ptr.h>
#include <cstdio>
#include <cstdlib>

namespace lang
{

void nullPointerDereferenced(const char* expression)
{
	// Kept active in release builds: a silent null dereference would be
	// harder to trace than this line.
	std::fprintf(stderr, "Assertion failed: %s\n", expression);
	std::abort();
}

} // lang
