/*
 * Holds nothing, a number or a string, and writes it into a caller's buffer for Format. Strings
 * are copied as they are; numbers are printed with a printf conversion chosen from the pattern
 * after the placeholder's comma. Both return the full text length, cut or not, so the caller
 * learns the size it needs.
 */
#include <lang/Formattable.h>
#include <lang/Math.h>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

namespace lang
{

namespace
{

// Copies text of length len into buf of size bytes, cut to fit and always
// terminated when there is room for a terminator at all.
void copyTerminated(char* buf, int size, const char* text, int len)
{
	if (size <= 0)
		return;
	int n = len < size ? len : size;
	std::memcpy(buf, text, static_cast<size_t>(n));
	buf[len < size ? len : size - 1] = 0;
}

// NaN and values at or below zero become 0, values at or past the top clamp to it, and fractions
// are dropped: 255.9 gives 255.
uint32_t toUInt32(double v)
{
	if (std::isnan(v) || v <= 0.0)
		return 0;
	if (v >= static_cast<double>(std::numeric_limits<uint32_t>::max()))
		return std::numeric_limits<uint32_t>::max();
	return static_cast<uint32_t>(v);
}

// printf into a string; numbers under wide fixed-point layouts can need far more
// than a small work area, and cutting them would print a wrong number.
template <class T>
std::string printNumber(const char* conversion, T value)
{
	char small[32];
	// snprintf returns the length the whole number needs; when that does not fit in small, a
	// second pass prints into a buffer sized from it, as "%.40f" of 1 needs 42 characters.
	int len = std::snprintf(small, sizeof(small), conversion, value);
	if (len < 0)
		return std::string();
	if (len < static_cast<int>(sizeof(small)))
		return std::string(small, static_cast<size_t>(len));
	std::vector<char> big(static_cast<size_t>(len) + 1);
	std::snprintf(big.data(), big.size(), conversion, value);
	return std::string(big.data(), static_cast<size_t>(len));
}

} // namespace

Formattable::Formattable() : m_dbl(0.0), m_type(VALUE_NONE)
{
}

Formattable::Formattable(double value) : m_dbl(value), m_type(VALUE_NUMBER)
{
}

Formattable::Formattable(const std::string& text) : m_dbl(0.0), m_str(text), m_type(VALUE_STRING)
{
}

Formattable::Formattable(const char* text) :
	m_dbl(0.0), m_str(text ? text : ""), m_type(VALUE_STRING)
{
}

int Formattable::format(char* buf, int size, const std::string& fmt, int numberStart) const
{
	if (m_type == VALUE_STRING)
	{
		int len = static_cast<int>(m_str.size());
		copyTerminated(buf, size, m_str.data(), len);
		return len;
	}
	// An empty value prints nothing and counts 0.
	if (m_type != VALUE_NUMBER)
		return 0;

	int width = 0;
	int decimals = 0;
	bool fraction = false;
	bool fixed = false;
	char integerConversion = 0;

	const size_t end = fmt.size();
	// Before "." each "0" widens and fixes the layout and "#" only fixes it; after "." either adds
	// a decimal. x, X, d or i pick an integer conversion and end the pattern.
	for (size_t i = numberStart < 0 ? 0 : static_cast<size_t>(numberStart); i < end; ++i)
	{
		char c = fmt[i];
		if (c == '}')
			break;
		if (c == '.')
		{
			fraction = true;
		}
		else if (c == '0')
		{
			if (fraction)
				++decimals;
			else
			{
				++width;
				fixed = true;
			}
		}
		else if (c == '#')
		{
			if (fraction)
				++decimals;
			else
				fixed = true;
		}
		else if (c == 'x' || c == 'X' || c == 'd' || c == 'i')
		{
			integerConversion = c;
			break;
		}
	}

	std::string text;
	char conversion[32];
	if (integerConversion)
	{
		std::snprintf(conversion, sizeof(conversion), "%%%c", integerConversion);
		if (integerConversion == 'x' || integerConversion == 'X')
			text = printNumber(conversion, static_cast<unsigned>(toUInt32(m_dbl)));
		else
			text = printNumber(conversion, static_cast<int>(lang::Math::toInt32(m_dbl)));
	}
	else
	{
		// No pattern gives %g, so 3 prints "3"; "000" gives %03.0f, so 7 prints "007"; "#.00"
		// gives %.2f, so 3.14159 prints "3.14".
		if (!fixed && decimals == 0)
			std::snprintf(conversion, sizeof(conversion), "%%g");
		else if (width >= 1)
			std::snprintf(conversion, sizeof(conversion), "%%0%i.%if", width, decimals);
		else
			std::snprintf(conversion, sizeof(conversion), "%%.%if", decimals);
		text = printNumber(conversion, m_dbl);
	}

	int len = static_cast<int>(text.size());
	copyTerminated(buf, size, text.data(), len);
	return len;
}

} // lang
