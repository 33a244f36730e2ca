/*
 * Holds a message template and up to four arguments and fills them in on demand. A placeholder is
 * "{" with a one-digit argument index, then optionally a comma and a number pattern read by
 * Formattable, up to "}"; a backslash makes the next character literal. format(buf, size) writes
 * what fits and returns the size the whole text needs, and format() retries with doubled buffers
 * until that fits.
 */
#include <lang/Format.h>
#include <lang/FormatException.h>
#include <vector>

namespace lang
{

Format::Format() : m_argc(0)
{
}

Format::Format(const std::string& fmt) : m_fmt(fmt), m_argc(0)
{
}

Format::Format(const std::string& fmt, const Formattable& arg0) : m_fmt(fmt), m_argc(1)
{
	m_args[0] = arg0;
}

Format::Format(const std::string& fmt, const Formattable& arg0, const Formattable& arg1) :
	m_fmt(fmt), m_argc(2)
{
	m_args[0] = arg0;
	m_args[1] = arg1;
}

Format::Format(const std::string& fmt, const Formattable& arg0, const Formattable& arg1,
	const Formattable& arg2) :
	m_fmt(fmt), m_argc(3)
{
	m_args[0] = arg0;
	m_args[1] = arg1;
	m_args[2] = arg2;
}

Format::Format(const std::string& fmt, const Formattable& arg0, const Formattable& arg1,
	const Formattable& arg2, const Formattable& arg3) :
	m_fmt(fmt), m_argc(4)
{
	m_args[0] = arg0;
	m_args[1] = arg1;
	m_args[2] = arg2;
	m_args[3] = arg3;
}

int Format::format(char* buf, int size) const
{
	const int len = static_cast<int>(m_fmt.size());
	int out = 0;
	int i = 0;
	bool escaped = false;

	while (out < size && i < len)
	{
		const char c = m_fmt[i];
		// A "{" that ends the template has no index after it and is copied as text.
		if (c == '{' && !escaped && i + 1 < len)
		{
			const size_t close = m_fmt.find('}', static_cast<size_t>(i) + 1);
			// at is the 1-based position of the "{", used in the error messages.
			const Formattable at(static_cast<double>(i + 1));
			if (close == std::string::npos)
				throw FormatException(Format("Failed to format \"{0}\", '}' not found after {1}", m_fmt, at));
			const int p = static_cast<int>(close);
			if (p == i + 1)
				throw FormatException(Format("Failed to format \"{0}\", argument index not found at {1}", m_fmt, at));
			const char digit = m_fmt[i + 1];
			if (digit < '0' || digit > '9')
				throw FormatException(Format("Failed to format \"{0}\", digit expected at {1}", m_fmt, at));
			const int index = digit - '0';
			if (index >= m_argc)
				throw FormatException(Format("Failed to format \"{0}\", invalid argument index at {1}", m_fmt, at));

			int numberStart = i + 2;
			if (numberStart < len && m_fmt[numberStart] == ',')
				++numberStart;
			const int room = size - out;
			// Formattable returns its full length even when cut, so out can pass size and end the
			// loop; the value returned then tells the caller how much room was needed.
			out += m_args[index].format(buf + out, room > 0 ? room : 0, m_fmt, numberStart);
			i = p + 1;
			continue;
		}

		if (!escaped && c == '\\')
		{
			escaped = true;
		}
		else
		{
			buf[out++] = c;
			escaped = false;
		}
		++i;
	}

	if (out < size)
		buf[out] = 0;
	else if (size >= 1)
		buf[size - 1] = 0;
	// The count includes the terminator: "{0} of {1}" with "a" and 3 gives "a of 3" and returns 7.
	return out + 1;
}

std::string Format::format() const
{
	// A text that outgrows this is not a message any more; it is delivered
	// cut rather than doubling the buffer without end.
	const int maxSize = 1 << 30;

	std::vector<char> buf(512);
	for (;;)
	{
		const int size = static_cast<int>(buf.size());
		const int result = format(buf.data(), size);
		if (result <= size)
			return std::string(buf.data(), static_cast<size_t>(result - 1));
		if (size >= maxSize)
			return std::string(buf.data(), static_cast<size_t>(size - 1));
		buf.resize(buf.size() * 2);
	}
}

} // lang
