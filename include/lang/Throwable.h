#ifndef LANG_THROWABLE_H
#define LANG_THROWABLE_H

#include <lang/Format.h>
#include <exception>
#include <string>

namespace lang
{

/**
 * Root of the engine's exceptions. Building one from a message logs it at
 * WARNING under the tag "Throwable", so every failure leaves a log line
 * even when a caller swallows it.
 */
class Throwable : public std::exception
{
public:
	/** Empty message; nothing is logged. */
	Throwable();

	/** Formats the message and logs it; a malformed template throws lang::FormatException. */
	Throwable(const Format& msg);

	~Throwable() override;

	const char* what() const noexcept override;

	const Format& getMessage() const { return m_msg; }

	/** There is no dialog on this platform; callers log the exception themselves. */
	void showExceptionDialog();

private:
	Format m_msg;
	std::string m_text;
};

} // lang

#endif
