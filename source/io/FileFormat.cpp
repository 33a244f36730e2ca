/*
 * Maps file-name extensions to FileFormat values and back, using each row's index in FORMAT_TEXTS
 * as the enum value. The rows must therefore follow the enumeration's order.
 */
#include <io/FileFormat.h>
#include <lang/String.h>

namespace io
{

namespace
{

const int FORMAT_COUNT = 16;

// The texts of each kind, in matching order; the first one names the kind.
const char* const FORMAT_TEXTS[FORMAT_COUNT][3] = {
	{"UNKNOWN", nullptr},
	{"BMP", nullptr},
	{"TGA", nullptr},
	{"JPG", "JPEG", nullptr},
	{"DDS", nullptr},
	{"PSD", nullptr},
	{"PNG", nullptr},
	{"PCX", nullptr},
	{"PNM", nullptr},
	{"GIF", nullptr},
	{"TIF", "TIFF", nullptr},
	{"PVR", nullptr},
	{"WAV", nullptr},
	{"MP3", nullptr},
	{"HGR", nullptr},
	{"RAW", nullptr},
};

} // namespace

FileFormat guessFileFormat(const std::string& name)
{
	size_t dot = name.rfind('.');
	if (dot == std::string::npos)
		return FileFormat::UNKNOWN;
	// Only the text after the last dot counts, and case is ignored: "a.tar.jpeg" gives JPG. A name
	// without a dot, or ending in one, gives UNKNOWN.
	std::string ext = lang::string::toupper(name.substr(dot + 1));
	for (int kind = 0; kind < FORMAT_COUNT; ++kind)
	{
		for (const char* const* text = FORMAT_TEXTS[kind]; *text; ++text)
		{
			if (ext == *text)
				return static_cast<FileFormat>(kind);
		}
	}
	return FileFormat::UNKNOWN;
}

const char* toString(FileFormat format)
{
	int kind = static_cast<int>(format);
	// Any value outside the table is named "UNKNOWN".
	if (kind < 0 || kind >= FORMAT_COUNT)
		return FORMAT_TEXTS[0][0];
	return FORMAT_TEXTS[kind][0];
}

} // io
