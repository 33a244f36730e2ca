/*
 * Splits description text into lines of words and turns each line that has words into a
 * DescriptionLine holding a command word, positional arguments and key=value options.
 * DescriptionFile::parse fills those private fields through the friend declaration; after that a
 * line is only read. Every check, in parsing and in the typed getters, ends in fail, which throws
 * SourceError with the file path and the 1-based line number, so callers never get a partial
 * result. The option getters return the caller's fallback unchecked when the key is absent.
 */
#include "DescriptionFile.h"
#include "Files.h"
#include "SourceError.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace content
{

namespace
{

bool isBlank(char c)
{
	// '\r' counts as a blank so that files with CRLF line ends split the same as LF ones; '\n'
	// never reaches here because parse cuts lines at it.
	return c == ' ' || c == '\t' || c == '\r';
}

bool isNameStart(char c)
{
	return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool isNameChar(char c)
{
	return isNameStart(c) || (c >= '0' && c <= '9');
}

int hexDigit(char c)
{
	if (c >= '0' && c <= '9')
		return c - '0';
	if (c >= 'a' && c <= 'f')
		return c - 'a' + 10;
	if (c >= 'A' && c <= 'F')
		return c - 'A' + 10;
	// -1 marks a non-hex character; toColour checks every digit against it before converting any.
	return -1;
}

} // namespace

// DescriptionLine

DescriptionLine::DescriptionLine(const std::string& file, int number) :
	m_file(file),
	m_number(number)
{
}

void DescriptionLine::fail(const std::string& message) const
{
	throw SourceError(m_file, m_number, message);
}

const std::string& DescriptionLine::argument(size_t index) const
{
	// index is 0-based but the message counts from 1, so asking for index 2 of a two-argument line
	// reports "needs at least 3 arguments".
	if (index >= m_arguments.size())
		fail(lang::Format("\"{0}\" needs at least {1} arguments", m_command, static_cast<int>(index + 1)).format());
	return m_arguments[index];
}

void DescriptionLine::expectArguments(size_t min, size_t max) const
{
	const int n = static_cast<int>(m_arguments.size());
	if (m_arguments.size() < min || m_arguments.size() > max)
	{
		// fail never returns, so when min == max only the first message is thrown.
		if (min == max)
			fail(lang::Format("\"{0}\" takes {1} arguments, not {2}", m_command, static_cast<int>(min), n).format());
		fail(lang::Format("\"{0}\" takes {1} to {2} arguments, not {3}", m_command, static_cast<int>(min),
			static_cast<int>(max), n).format());
	}
}

double DescriptionLine::toNumber(const std::string& value, const std::string& what, double min, double max) const
{
	const char* start = value.c_str();
	char* end = nullptr;
	// strtod sets errno only on failure, so it is cleared first; a value left over from earlier
	// calls would otherwise reject a good number.
	errno = 0;
	const double v = std::strtod(start, &end);
	// *end != 0 rejects trailing text such as "3px", errno catches out-of-range input like
	// "1e999", and isfinite rejects "inf" and "nan", which strtod accepts. The empty test is
	// needed because on "" strtod leaves end at the terminator.
	if (value.empty() || *end != 0 || errno != 0 || !std::isfinite(v))
		fail(lang::Format("{0} must be a number, not \"{1}\"", what, value).format());
	if (v < min || v > max)
		fail(lang::Format("{0} {1} is out of the range {2} to {3}", what, value, min, max).format());
	return v;
}

int DescriptionLine::toInteger(const std::string& value, const std::string& what, int min, int max) const
{
	const char* start = value.c_str();
	char* end = nullptr;
	errno = 0;
	const long v = std::strtol(start, &end, 10);
	if (value.empty() || *end != 0 || errno != 0)
		fail(lang::Format("{0} must be a whole number, not \"{1}\"", what, value).format());
	// The range test runs on the long, so values beyond int fail before the cast.
	if (v < min || v > max)
		fail(lang::Format("{0} {1} is out of the range {2} to {3}", what, value, min, max).format());
	return static_cast<int>(v);
}

uint32_t DescriptionLine::toColour(const std::string& value, const std::string& what) const
{
	const size_t n = value.size();
	// The length must be 4 for #rgb, 7 for #rrggbb or 9 for #rrggbbaa, counting the '#'.
	bool ok = n > 0 && value[0] == '#' && (n == 4 || n == 7 || n == 9);
	for (size_t i = 1; ok && i < n; ++i)
		ok = hexDigit(value[i]) >= 0;
	if (!ok)
		fail(lang::Format("{0} must be a colour #rgb, #rrggbb or #rrggbbaa, not \"{1}\"", what, value).format());
	if (n == 4)
	{
		uint32_t c = 0;
		for (size_t i = 1; i < 4; ++i)
			c = c << 8 | static_cast<uint32_t>(hexDigit(value[i]) * 17);
		return c << 8 | 0xff;
	}
	uint32_t c = 0;
	for (size_t i = 1; i < n; i += 2)
		c = c << 8 | static_cast<uint32_t>(hexDigit(value[i]) * 16 + hexDigit(value[i + 1]));
	// Digit pairs are read as bytes in order; without an alpha pair the value is shifted up and
	// made opaque, so "#ff8800" also gives 0xff8800ff.
	return n == 7 ? (c << 8 | 0xff) : c;
}

double DescriptionLine::numberArgument(size_t index, double min, double max) const
{
	return toNumber(argument(index), lang::Format("argument {0} of \"{1}\"", static_cast<int>(index + 1),
		m_command).format(), min, max);
}

int DescriptionLine::integerArgument(size_t index, int min, int max) const
{
	return toInteger(argument(index), lang::Format("argument {0} of \"{1}\"", static_cast<int>(index + 1),
		m_command).format(), min, max);
}

uint32_t DescriptionLine::colourArgument(size_t index) const
{
	return toColour(argument(index), lang::Format("argument {0} of \"{1}\"", static_cast<int>(index + 1),
		m_command).format());
}

void DescriptionLine::allowOptions(std::initializer_list<const char*> names) const
{
	for (const auto& option : m_options)
	{
		bool known = false;
		for (const char* name : names)
			known = known || option.first == name;
		if (!known)
		{
			std::string list;
			for (const char* name : names)
				list += (list.empty() ? "" : ", ") + std::string(name);
			// An empty list rejects every option, and the message then says "none".
			fail(lang::Format("\"{0}\" has no option \"{1}\" (it knows: {2})", m_command, option.first,
				list.empty() ? std::string("none") : list).format());
		}
	}
}

bool DescriptionLine::has(const std::string& key) const
{
	return m_options.count(key) != 0;
}

std::string DescriptionLine::text(const std::string& key, const std::string& fallback) const
{
	auto it = m_options.find(key);
	return it == m_options.end() ? fallback : it->second;
}

double DescriptionLine::number(const std::string& key, double fallback, double min, double max) const
{
	auto it = m_options.find(key);
	return it == m_options.end() ? fallback : toNumber(it->second, key, min, max);
}

int DescriptionLine::integer(const std::string& key, int fallback, int min, int max) const
{
	auto it = m_options.find(key);
	return it == m_options.end() ? fallback : toInteger(it->second, key, min, max);
}

uint32_t DescriptionLine::colour(const std::string& key, uint32_t fallback) const
{
	auto it = m_options.find(key);
	return it == m_options.end() ? fallback : toColour(it->second, key);
}

// DescriptionFile

DescriptionFile::DescriptionFile(const std::string& path) :
	m_path(path)
{
	parse(Files::read(path));
}

DescriptionFile::DescriptionFile(const std::string& path, const std::string& text) :
	m_path(path)
{
	parse(text);
}

void DescriptionFile::parse(const std::string& text)
{
	int number = 0;
	size_t lineStart = 0;
	// Text ending in a newline gives no extra empty line, because the loop stops once lineStart
	// passes the end.
	while (lineStart < text.size())
	{
		size_t lineEnd = text.find('\n', lineStart);
		if (lineEnd == std::string::npos)
			lineEnd = text.size();
		const std::string line = text.substr(lineStart, lineEnd - lineStart);
		lineStart = lineEnd + 1;
		// Blank and comment lines are counted too, so messages name the line as an editor numbers
		// it.
		++number;

		DescriptionLine parsed(m_path, number);
		size_t i = 0;
		for (;;)
		{
			while (i < line.size() && isBlank(line[i]))
				++i;
			if (i == line.size())
				break;
			// '#' starts a comment only as a word of its own, so a colour like #ff8800 stays an
			// argument; a comment may follow words on the same line.
			if (line[i] == '#' && (i + 1 == line.size() || isBlank(line[i + 1])))
				break;
			// One word: bare and quoted pieces up to the next blank.
			std::string word;
			bool quoted = false;
			size_t equals = std::string::npos;
			while (i < line.size() && !isBlank(line[i]))
			{
				if (line[i] != '"')
				{
					// Only the first unquoted '=' splits a word: in a=b=c the key is a and the
					// value b=c, and an '=' inside quotes never splits.
					if (line[i] == '=' && !quoted && equals == std::string::npos)
						equals = word.size();
					word += line[i++];
					continue;
				}
				// Quoted pieces join the bare pieces around them into one word; quoted marks the
				// word so that it can never become the command.
				quoted = true;
				++i;
				for (;;)
				{
					if (i == line.size())
						parsed.fail("a quoted text is not closed on its line");
					const char c = line[i++];
					if (c == '"')
						break;
					if (c != '\\')
					{
						word += c;
						continue;
					}
					if (i == line.size())
						parsed.fail("a quoted text ends in a backslash");
					const char e = line[i++];
					if (e == 'n')
						word += '\n';
					else if (e == 't')
						word += '\t';
					else if (e == '"' || e == '\\')
						word += e;
					else
						parsed.fail(lang::Format("unknown escape \\{0} in a quoted text", std::string(1, e)).format());
				}
			}
			// An option needs a non-empty key that is a name (letter or underscore, then letters,
			// digits or underscores); "=x" and "1a=b" stay plain arguments.
			bool isOption = equals != std::string::npos && equals > 0 && isNameStart(word[0]);
			for (size_t k = 1; isOption && k < equals; ++k)
				isOption = isNameChar(word[k]);
			// The first plain word is the command; a line that begins with a quoted word or an
			// option fails just below.
			if (parsed.m_command.empty() && !quoted && !isOption)
			{
				parsed.m_command = word;
				continue;
			}
			if (parsed.m_command.empty())
				parsed.fail(lang::Format("a line must start with a command word, not \"{0}\"", word).format());
			if (!isOption)
			{
				parsed.m_arguments.push_back(word);
				continue;
			}
			const std::string key = word.substr(0, equals);
			// emplace keeps the first value and returns false on a repeated key, which is an error
			// rather than an override.
			if (!parsed.m_options.emplace(key, word.substr(equals + 1)).second)
				parsed.fail(lang::Format("option \"{0}\" is given twice", key).format());
		}
		// Lines without words, or with only a comment, are dropped, so lines() holds only
		// commands.
		if (!parsed.m_command.empty())
			m_lines.push_back(parsed);
	}
}

} // content
