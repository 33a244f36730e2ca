#ifndef FRAMEWORK_LINUX_PNGWRITER_H
#define FRAMEWORK_LINUX_PNGWRITER_H

#include <cstdint>
#include <string>
#include <vector>

namespace framework
{

/** Screen captures as 8-bit RGBA PNG files. */
class PngWriter
{
public:
	/** rgba: width x height pixels, top row first; throws io::IOException on failure. */
	static void write(const std::string& fileName, int width, int height, const std::vector<uint8_t>& rgba);
};

} // framework

#endif
