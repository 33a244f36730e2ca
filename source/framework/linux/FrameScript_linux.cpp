#include "FrameScript_linux.h"
#include <io/IOException.h>
#include <lang/Exception.h>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace framework
{

namespace
{

struct CommandName
{
	const char* name;
	FrameScript::Command command;
};

const CommandName s_commands[] = {
	{"touch-began", FrameScript::TOUCH_BEGAN},
	{"touch-moved", FrameScript::TOUCH_MOVED},
	{"touch-ended", FrameScript::TOUCH_ENDED},
	{"touch-cancelled", FrameScript::TOUCH_CANCELLED},
	{"mouse-down", FrameScript::MOUSE_DOWN},
	{"mouse-move", FrameScript::MOUSE_MOVE},
	{"mouse-up", FrameScript::MOUSE_UP},
	{"key-down", FrameScript::KEY_DOWN},
	{"key-up", FrameScript::KEY_UP},
	{"wheel", FrameScript::WHEEL},
	{"rotate", FrameScript::ROTATE},
	{"resign", FrameScript::RESIGN},
	{"activate", FrameScript::ACTIVATE},
	{"notification", FrameScript::NOTIFICATION},
	{"remote-notification", FrameScript::REMOTE_NOTIFICATION},
	{"url", FrameScript::URL},
	{"close", FrameScript::CLOSE},
};

[[noreturn]] void fail(int line, const std::string& what)
{
	throw lang::Exception(lang::Format("Script line {0}: {1}", line, what));
}

bool readNumber(std::istream& in, double& value)
{
	std::string word;
	if (!(in >> word))
		return false;
	char* end = nullptr;
	value = strtod(word.c_str(), &end);
	return *end == 0;
}

} // namespace

FrameScript FrameScript::parse(const std::string& text)
{
	FrameScript script;
	std::istringstream lines(text);
	std::string line;
	int number = 0;
	while (std::getline(lines, line))
	{
		++number;
		size_t first = line.find_first_not_of(" \t\r");
		if (first == std::string::npos || line[first] == '#')
			continue;
		std::istringstream in(line);
		Event event;
		double refresh = 0;
		std::string name;
		if (!readNumber(in, refresh) || refresh < 1 || refresh != double(int64_t(refresh)))
			fail(number, "a refresh number from 1 up must come first");
		event.refresh = int64_t(refresh);
		if (!(in >> name))
			fail(number, "command missing");
		const CommandName* found = std::find_if(std::begin(s_commands), std::end(s_commands),
			[&](const CommandName& s) { return name == s.name; });
		if (found == std::end(s_commands))
			fail(number, "unknown command " + name);
		event.command = found->command;
		double a = 0, b = 0, c = 0;
		switch (event.command)
		{
		case TOUCH_BEGAN:
		case TOUCH_MOVED:
		case TOUCH_ENDED:
		case TOUCH_CANCELLED:
			if (!readNumber(in, a) || !readNumber(in, b) || !readNumber(in, c) || a < 0 || a != double(int(a)))
				fail(number, name + " needs FINGER X Y");
			event.finger = int(a);
			event.x = float(b);
			event.y = float(c);
			break;
		case MOUSE_DOWN:
		case MOUSE_MOVE:
		case MOUSE_UP:
			if (!readNumber(in, a) || !readNumber(in, b))
				fail(number, name + " needs X Y");
			event.x = float(a);
			event.y = float(b);
			break;
		case KEY_DOWN:
		case KEY_UP:
		{
			std::string key;
			in >> key;
			for (int k = App::KEY_NONE + 1; k < App::KEY_COUNT; ++k)
				if (key == App::toString(App::KeyType(k)))
					event.key = App::KeyType(k);
			if (event.key == App::KEY_NONE)
				fail(number, "unknown key " + key);
			break;
		}
		case WHEEL:
			if (!readNumber(in, a) || a < -1000 || a > 1000 || a == 0 || a != double(int(a)))
				fail(number, "wheel needs a non-zero whole number of steps");
			event.wheel = int(a);
			break;
		case ROTATE:
			if (!readNumber(in, a) || a < 1 || a > 4 || a != double(int(a)))
				fail(number, "rotate needs an orientation 1 to 4");
			event.orientation = int(a);
			break;
		case NOTIFICATION:
		case REMOTE_NOTIFICATION:
		case URL:
		{
			std::string rest;
			std::getline(in, rest);
			size_t start = rest.find_first_not_of(" \t");
			size_t end = rest.find_last_not_of(" \t\r");
			if (start == std::string::npos)
				fail(number, name + " needs a text");
			event.text = rest.substr(start, end - start + 1);
			break;
		}
		case RESIGN:
		case ACTIVATE:
		case CLOSE:
			break;
		}
		std::string extra;
		if (event.text.empty() && (in >> extra))
			fail(number, "unexpected " + extra);
		script.m_events.push_back(event);
	}
	std::stable_sort(script.m_events.begin(), script.m_events.end(),
		[](const Event& x, const Event& y) { return x.refresh < y.refresh; });
	return script;
}

FrameScript FrameScript::load(const std::string& fileName)
{
	std::ifstream in(fileName, std::ios::binary);
	if (!in)
		throw io::IOException(lang::Format("Cannot read script {0}", fileName));
	std::ostringstream text;
	text << in.rdbuf();
	return parse(text.str());
}

std::vector<FrameScript::Event> FrameScript::take(int64_t refresh)
{
	std::vector<Event> due;
	while (m_next < m_events.size() && m_events[m_next].refresh <= refresh)
		due.push_back(m_events[m_next++]);
	return due;
}

} // framework
