/*
 * Keeps the recorded GL calls and the fake driver values in function-local statics shared by every
 * test of the binary. They carry over from one test to the next until clear() or a new setting
 * replaces them.
 */
#include "GLCallLog.h"
#include <gtest/gtest.h>
#include <sstream>

namespace gltest
{

namespace
{

std::vector<GLCall>& log()
{
	static std::vector<GLCall> calls;
	return calls;
}

bool& faking()
{
	static bool on = false;
	return on;
}

std::string& fakeText()
{
	static std::string text;
	return text;
}

int& fakeMaxSize()
{
	static int size = 0;
	return size;
}

} // namespace

void GLCallLog::clear()
{
	log().clear();
}

const std::vector<GLCall>& GLCallLog::calls()
{
	return log();
}

std::vector<GLCall> GLCallLog::find(const std::string& name)
{
	std::vector<GLCall> found;
	for (const GLCall& c : log())
		if (c.name == name)
			found.push_back(c);
	return found;
}

int GLCallLog::count(const std::string& name)
{
	// Counts through find, which copies every matching call.
	return static_cast<int>(find(name).size());
}

GLCall GLCallLog::last(const std::string& name)
{
	std::vector<GLCall> found = find(name);
	if (found.empty())
	{
		// ADD_FAILURE does not stop the test; it goes on with a call of that name and an empty
		// argument list.
		ADD_FAILURE() << "no call of " << name;
		return GLCall{name, {}};
	}
	return found.back();
}

void GLCallLog::setFakeExtensions(const std::string& extensions)
{
	fakeText() = extensions;
	faking() = true;
}

void GLCallLog::clearFakeExtensions()
{
	// The text is kept, but fakeExtensions() returns null from now on.
	faking() = false;
}

const char* GLCallLog::fakeExtensions()
{
	return faking() ? fakeText().c_str() : nullptr;
}

void GLCallLog::setFakeMaxTextureSize(int size)
{
	fakeMaxSize() = size;
}

int GLCallLog::fakeMaxTextureSize()
{
	return fakeMaxSize();
}

void GLCallLog::record(const char* name, std::vector<double> args)
{
	log().push_back(GLCall{name, std::move(args)});
}

std::string extensionsWithout(const std::string& real, const std::string& name)
{
	std::istringstream in(real);
	std::string word;
	std::string out;
	// Splits on whitespace, drops every exact match and joins the rest with single spaces: "A B A
	// C" without "A" gives "B C".
	while (in >> word)
	{
		if (word == name)
			continue;
		if (!out.empty())
			out += ' ';
		out += word;
	}
	return out;
}

} // gltest
