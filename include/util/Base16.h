#ifndef UTIL_BASE16_H
#define UTIL_BASE16_H

#include <util/BaseN.h>

#include <string>

namespace util
{

/** Upper-case hexadecimal text of bytes. */
class Base16
{
public:
	/** Two characters per byte, high nibble first, no separators. */
	static std::string encode(const std::string& bytes);

private:
	static const BaseN<1, 2> sm_impl;
};

} // util

#endif
