#ifndef LANG_CONVERTER_H
#define LANG_CONVERTER_H

#include <lang/Object.h>

namespace lang
{

/** Decodes and encodes one code point at a time. */
class Converter : public Object
{
public:
	/**
	 * Decodes one code point from the bytes in [begin, end). Returns 1 on
	 * success; *consumed receives the bytes to advance (also on failure)
	 * and *code the code point.
	 */
	virtual int decode(const void* begin, const void* end, int* consumed, int* code) const = 0;

	/**
	 * Encodes one code point into [begin, end). Returns 1 on success;
	 * *produced receives the bytes written (0 on failure).
	 */
	virtual int encode(void* begin, void* end, int* produced, int code) const = 0;
};

} // lang

#endif
