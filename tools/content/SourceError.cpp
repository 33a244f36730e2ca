/*
 * Joins a file, an optional line and a message into one "file:line: message" text for
 * lang::Exception.
 */
#include "SourceError.h"

namespace content
{

namespace
{

lang::Format where(const std::string& file, int line, const std::string& message)
{
	// A line of 0 or less prints as "file: message", with no number.
	if (line > 0)
		return lang::Format("{0}:{1}: {2}", file, line, message);
	return lang::Format("{0}: {1}", file, message);
}

} // namespace

SourceError::SourceError(const std::string& file, int line, const std::string& message) :
	lang::Exception(where(file, line, message))
{
}

SourceError::SourceError(const std::string& placedMessage) :
	lang::Exception(lang::Format("{0}", placedMessage))
{
}

} // content
