#ifndef UTIL_BASE64_H
#define UTIL_BASE64_H

#include <util/BaseN.h>

#include <string>

namespace util
{

/** Base64 in the URL-safe alphabet ("-" and "_"); standard "+" and "/" are rejected. */
class Base64
{
public:
	/** Padding is optional; throws lang::Exception on a character outside the alphabet. */
	static std::string decode(const std::string& text);

private:
	static const BaseN<3, 4> sm_impl;
};

} // util

#endif
