#ifndef CONTENT_SOURCEERROR_H
#define CONTENT_SOURCEERROR_H

#include <lang/Exception.h>
#include <string>

namespace content
{

/**
 * Bad input in a content source: the message names the file and, where one
 * line is to blame, the line ("file:line: message"), as compilers do, so
 * that editors can jump to it.
 */
class SourceError : public lang::Exception
{
public:
	/** A line of 0 names the file alone. */
	SourceError(const std::string& file, int line, const std::string& message);

	/** A message that names its place already, as Lua's own errors do. */
	explicit SourceError(const std::string& placedMessage);
};

} // content

#endif
