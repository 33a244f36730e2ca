#ifndef TESTS_SUPPORT_SEVENZIPREADING_H
#define TESTS_SUPPORT_SEVENZIPREADING_H

// What the 7z reader makes of an archive read whole, every entry extracted
// in order: the tests' expectations and the bench's counters.

#include "io/ZipFile7Zip.h"
#include <io/ByteArrayInputStream.h>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace sevenzip
{

struct Reading
{
	int open = -1;
	std::string why;
	size_t entries = 0;
	size_t read = 0;
	// Failed entries by the decoder's code.
	std::map<int, size_t> failed;
	size_t peak = 0;
	uint64_t decoded = 0;
};

// How a test failure shows one.
inline void PrintTo(const Reading& r, std::ostream* os)
{
	*os << "open " << r.open << " (" << r.why << "), " << r.entries << " entries, " << r.read << " read, failed {";
	for (const auto& [code, count] : r.failed)
		*os << " " << code << ": " << count;
	*os << " }, peak " << r.peak << ", decoded " << r.decoded;
}

inline Reading readWhole(const std::vector<uint8_t>& archive)
{
	io::ByteArrayInputStream source(archive.data(), static_cast<int>(archive.size()));
	io::ZipFile7Zip zip;
	Reading r;
	r.open = zip.open(source);
	r.why = zip.lastError();
	if (r.open == 0)
	{
		std::vector<std::string> names;
		zip.readHeader(names);
		r.entries = names.size();
		std::vector<char> out;
		for (size_t i = 0; i < names.size(); ++i)
		{
			const int code = zip.extract(static_cast<int>(i), out);
			if (code == 0)
				++r.read;
			else
				++r.failed[code];
		}
	}
	r.peak = zip.peakMemory();
	r.decoded = zip.decodeWork();
	return r;
}

} // sevenzip

#endif
