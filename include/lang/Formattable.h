#ifndef LANG_FORMATTABLE_H
#define LANG_FORMATTABLE_H

#include <string>

namespace lang
{

/** One argument of a lang::Format: nothing, a number or a text. */
class Formattable
{
public:
	enum Type
	{
		VALUE_NONE = 0,
		VALUE_NUMBER = 1,
		VALUE_STRING = 2,
	};

	Formattable();
	Formattable(double value);
	Formattable(const std::string& text);
	Formattable(const char* text);

	// Integer arguments (counts, sizes, error numbers) are kept as numbers;
	// these overloads only spare callers an ambiguous conversion.
	Formattable(int value) : Formattable(static_cast<double>(value)) {}
	Formattable(unsigned value) : Formattable(static_cast<double>(value)) {}
	Formattable(long value) : Formattable(static_cast<double>(value)) {}
	Formattable(unsigned long value) : Formattable(static_cast<double>(value)) {}
	Formattable(long long value) : Formattable(static_cast<double>(value)) {}
	Formattable(unsigned long long value) : Formattable(static_cast<double>(value)) {}
	Formattable(float value) : Formattable(static_cast<double>(value)) {}

	/**
	 * Writes this argument's text into buf (at most size bytes including the
	 * terminating zero) and returns the full length of the text, which may be
	 * larger than what fitted. Numbers follow the layout (".00", "x", ...)
	 * that starts at index numberStart of the template fmt.
	 */
	int format(char* buf, int size, const std::string& fmt, int numberStart) const;

	Type type() const { return static_cast<Type>(m_type); }
	double doubleValue() const { return m_dbl; }
	const std::string& stringValue() const { return m_str; }

private:
	double m_dbl;
	std::string m_str;
	int m_type;
};

} // lang

#endif
