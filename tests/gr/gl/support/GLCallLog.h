// Records the OpenGL ES calls of a test binary (linked with -Wl,--wrap for
// each function, see tests/gr/gl/CMakeLists.txt) and can stand in for the
// driver's extension string and texture size limit.
#ifndef TESTS_GR_GL_SUPPORT_GLCALLLOG_H
#define TESTS_GR_GL_SUPPORT_GLCALLLOG_H

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace gltest
{

struct GLCall
{
	std::string name;
	/** Numeric arguments in order; pointers as their address. */
	std::vector<double> args;
};

class GLCallLog
{
public:
	static void clear();
	static const std::vector<GLCall>& calls();
	/** Calls of one function since the last clear. */
	static std::vector<GLCall> find(const std::string& name);
	static int count(const std::string& name);
	/** The last call of a function; a test failure when there was none. */
	static GLCall last(const std::string& name);

	/** glGetString(GL_EXTENSIONS) returns this text until clearFakeExtensions(). */
	static void setFakeExtensions(const std::string& extensions);
	static void clearFakeExtensions();
	/** The fake text, or null when the driver's own is used. */
	static const char* fakeExtensions();

	/** glGetIntegerv(GL_MAX_TEXTURE_SIZE) gives this size while it is above 0. */
	static void setFakeMaxTextureSize(int size);
	static int fakeMaxTextureSize();

	static void record(const char* name, std::vector<double> args);
};

namespace detail
{

template <class T>
double toArg(T value)
{
	if constexpr (std::is_pointer_v<T>)
		return static_cast<double>(reinterpret_cast<uintptr_t>(value));
	else
		return static_cast<double>(value);
}

template <class... A>
void recordCall(const char* name, A... args)
{
	GLCallLog::record(name, {toArg(args)...});
}

} // detail

/** The extension string of the real driver with `name` removed (whole words only). */
std::string extensionsWithout(const std::string& real, const std::string& name);

} // gltest

#endif
