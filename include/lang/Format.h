#ifndef LANG_FORMAT_H
#define LANG_FORMAT_H

#include <lang/Formattable.h>
#include <string>

namespace lang
{

/**
 * Message template with up to four arguments. "{N}" inserts argument N
 * (one digit), "{N,layout}" a number in a layout ("{0,.00}", "{0,x}"),
 * and a backslash makes the next character literal. Outside text (paths,
 * script errors) belongs in arguments, never in the template.
 *
 * Formatting a malformed template throws lang::FormatException.
 */
class Format
{
public:
	enum { MAX_ARGS = 10 };

	Format();
	Format(const std::string& fmt);
	Format(const std::string& fmt, const Formattable& arg0);
	Format(const std::string& fmt, const Formattable& arg0, const Formattable& arg1);
	Format(const std::string& fmt, const Formattable& arg0, const Formattable& arg1,
		const Formattable& arg2);
	Format(const std::string& fmt, const Formattable& arg0, const Formattable& arg1,
		const Formattable& arg2, const Formattable& arg3);

	/**
	 * Formats into buf of size bytes (terminating zero included). Returns the
	 * text length plus 1 when it fitted, a value greater than size otherwise.
	 */
	int format(char* buf, int size) const;

	/** The whole formatted text. */
	std::string format() const;

	const std::string& pattern() const { return m_fmt; }
	int argumentCount() const { return m_argc; }
	const Formattable& argument(int index) const { return m_args[index]; }

private:
	std::string m_fmt;
	int m_argc;
	Formattable m_args[MAX_ARGS];
};

} // lang

#endif
