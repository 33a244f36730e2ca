#ifndef IO_FILEFORMAT_H
#define IO_FILEFORMAT_H

#include <string>

namespace io
{

/** File kinds, told apart by the name's extension. */
enum class FileFormat
{
	UNKNOWN = 0,
	BMP = 1,
	TGA = 2,
	JPG = 3,
	DDS = 4,
	PSD = 5,
	PNG = 6,
	PCX = 7,
	PNM = 8,
	GIF = 9,
	TIF = 10,
	PVR = 11,
	WAV = 12,
	MP3 = 13,
	HGR = 14,
	RAW = 15,
};

/**
 * The kind named by the text after the last "." of the name, in any case
 * ("photo.JpEg" is JPG). Anything unrecognised is UNKNOWN.
 */
FileFormat guessFileFormat(const std::string& name);

/** The kind's main text ("JPG" for JPG); "UNKNOWN" for values outside the enumeration. */
const char* toString(FileFormat format);

} // io

#endif
