/*
 * Turns script text into events sorted by refresh and hands them out refresh by refresh. Both
 * parse and load feed each line to addLine with its 1-based number, then stable-sort the events,
 * so events sharing a refresh keep their script order. take then moves the m_next cursor forward,
 * so each event is returned once. Any malformed line throws lang::Exception naming its line.
 */
#include "FrameScript_linux.h"
#include <io/IOException.h>
#include <lang/Exception.h>
#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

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

// Reads one whitespace-separated word, and the whole word must convert: "12x" fails. strtod also
// accepts "inf" and "nan", which the range checks below reject.
bool readNumber(std::istream& in, double& value)
{
	std::string word;
	if (!(in >> word))
		return false;
	char* end = nullptr;
	value = strtod(word.c_str(), &end);
	return *end == 0;
}

// Checked before any conversion: NaN and numbers out of the type's range
// have no whole value there.
bool whole(double value, double lowest, double highest)
{
	// NaN fails every comparison, so it is rejected along with infinities and fractions such as
	// 2.5.
	return value >= lowest && value <= highest && value == std::floor(value);
}

// A view coordinate: a float, so a finite number within float range.
bool coordinate(double value)
{
	// Rejects NaN and both infinities as well as magnitudes a float cannot hold.
	return std::fabs(value) <= FLT_MAX;
}

// Largest double below 2^63: every refresh number up to it fits an int64_t.
const double MAX_REFRESH = 9223372036854774784.0;

struct FileCloser
{
	void operator()(FILE* file) const { std::fclose(file); }
};

} // namespace

FrameScript FrameScript::parse(const std::string& text)
{
	FrameScript script;
	std::istringstream lines(text);
	std::string line;
	int number = 0;
	while (std::getline(lines, line))
		script.addLine(line, ++number);
	script.sortEvents();
	return script;
}

void FrameScript::addLine(const std::string& line, int number)
{
	// A carriage return left by CRLF files counts as blank, so such lines are skipped too.
	size_t first = line.find_first_not_of(" \t\r");
	if (first == std::string::npos || line[first] == '#')
		return;
	std::istringstream in(line);
	Event event;
	double refresh = 0;
	std::string name;
	if (!readNumber(in, refresh) || !whole(refresh, 1, MAX_REFRESH))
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
		if (!readNumber(in, a) || !readNumber(in, b) || !readNumber(in, c) || !whole(a, 0, INT_MAX) ||
			!coordinate(b) || !coordinate(c))
			fail(number, name + " needs FINGER X Y");
		event.finger = int(a);
		event.x = float(b);
		event.y = float(c);
		break;
	case MOUSE_DOWN:
	case MOUSE_MOVE:
	case MOUSE_UP:
		if (!readNumber(in, a) || !readNumber(in, b) || !coordinate(a) || !coordinate(b))
			fail(number, name + " needs X Y");
		event.x = float(a);
		event.y = float(b);
		break;
	case KEY_DOWN:
	case KEY_UP:
	{
		std::string key;
		in >> key;
		// A missing name leaves key empty, which matches nothing and fails below as "unknown key
		// ".
		for (int k = App::KEY_NONE + 1; k < App::KEY_COUNT; ++k)
			if (key == App::toString(App::KeyType(k)))
				event.key = App::KeyType(k);
		if (event.key == App::KEY_NONE)
			fail(number, "unknown key " + key);
		break;
	}
	case WHEEL:
		if (!readNumber(in, a) || !whole(a, -1000, 1000) || a == 0)
			fail(number, "wheel needs a non-zero whole number of steps");
		event.wheel = int(a);
		break;
	case ROTATE:
		if (!readNumber(in, a) || !whole(a, 1, 4))
			fail(number, "rotate needs an orientation 1 to 4");
		event.orientation = int(a);
		break;
	case NOTIFICATION:
	case REMOTE_NOTIFICATION:
	case URL:
	{
		std::string rest;
		// The text is the rest of the line with surrounding blanks trimmed: "7 notification  done
		// " gives "done".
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
	// The text commands always carry a non-empty text and so skip this check. For any other
	// command a leftover word fails, as in "5 resign now".
	if (event.text.empty() && (in >> extra))
		fail(number, "unexpected " + extra);
	m_events.push_back(event);
}

void FrameScript::sortEvents()
{
	// Stable, so a line written earlier with the same refresh is applied first.
	std::stable_sort(m_events.begin(), m_events.end(),
		[](const Event& x, const Event& y) { return x.refresh < y.refresh; });
}

FrameScript FrameScript::load(const std::string& fileName)
{
	// Not blocking: opening a FIFO for reading would wait for a writer.
	const int fd = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
	if (fd < 0)
		throw io::IOException(lang::Format("Cannot read script {0}: {1}", fileName, std::strerror(errno)));
	struct stat info;
	if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
	{
		::close(fd);
		throw io::IOException(lang::Format("Cannot read script {0}: not a regular file", fileName));
	}
	std::unique_ptr<FILE, FileCloser> file(fdopen(fd, "rb"));
	if (!file)
	{
		::close(fd);
		throw io::IOException(lang::Format("Cannot read script {0}: {1}", fileName, std::strerror(errno)));
	}

	FrameScript script;
	std::string line;
	int number = 0;
	for (int c = std::fgetc(file.get());; c = std::fgetc(file.get()))
	{
		if (c == EOF || c == '\n')
		{
			if (c == EOF && std::ferror(file.get()))
				throw io::IOException(lang::Format("Cannot read script {0}: {1}", fileName, std::strerror(errno)));
			// A file ending in a line feed adds no empty last line, while a last line without one
			// is still parsed.
			if (c == EOF && line.empty())
				break;
			script.addLine(line, ++number);
			line.clear();
			if (c == EOF)
				break;
			continue;
		}
		// Checked before appending, so a line of exactly MAX_LINE_LENGTH bytes passes. The
		// reported number is that of the line being read.
		if (line.size() >= MAX_LINE_LENGTH)
			fail(number + 1, lang::Format("longer than {0} bytes", static_cast<int>(MAX_LINE_LENGTH)).format());
		line += static_cast<char>(c);
	}
	script.sortEvents();
	return script;
}

std::vector<FrameScript::Event> FrameScript::take(int64_t refresh)
{
	std::vector<Event> due;
	// Events are copied out. A refresh lower than one already taken returns nothing.
	while (m_next < m_events.size() && m_events[m_next].refresh <= refresh)
		due.push_back(m_events[m_next++]);
	return due;
}

} // framework
