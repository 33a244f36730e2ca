#ifndef IO_ZIPENTRYINPUTSTREAM_H
#define IO_ZIPENTRYINPUTSTREAM_H

#include <io/ByteArrayInputStream.h>
#include <string>
#include <vector>

namespace io
{

/** One extracted archive entry: its own copy of the bytes, named after the entry. */
class ZipEntryInputStream : public ByteArrayInputStream
{
public:
	ZipEntryInputStream(const std::string& name, const std::vector<char>& bytes);
	/** The same over the bytes themselves, taken over without a copy. */
	ZipEntryInputStream(const std::string& name, std::vector<char>&& bytes);

	/** The entry name, so Lua chunks read from the entry are named after it. */
	std::string toString() const override;
};

} // io

#endif
