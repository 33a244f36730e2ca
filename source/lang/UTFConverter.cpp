/*
 * Converts one character at a time between code points and ASCII, UTF-8, UTF-16 or UTF-32 bytes.
 * The byte order is settled in the constructor; decode reads one character from [begin, end) and
 * reports the bytes used and the code point, and encode writes one code point into [begin, end)
 * and reports the bytes written. Both return 1 on success and 0 on failure, and String's
 * conversions call them in a loop, moving on by the reported count.
 */
#include <lang/UTFConverter.h>
#include <cstdint>

namespace lang
{

namespace
{

bool hostIsBigEndian()
{
	const uint16_t probe = 0x0102;
	// The first byte in memory of 0x0102 is 0x01 only on a big-endian host.
	return *reinterpret_cast<const unsigned char*>(&probe) == 0x01;
}

uint32_t readUnit(const unsigned char* p, int bytes, bool bigEndian)
{
	uint32_t v = 0;
	for (int i = 0; i < bytes; ++i)
		v |= static_cast<uint32_t>(p[bigEndian ? i : bytes - 1 - i]) << (8 * (bytes - 1 - i));
	return v;
}

void writeUnit(unsigned char* p, int bytes, bool bigEndian, uint32_t v)
{
	for (int i = 0; i < bytes; ++i)
	{
		unsigned char b = static_cast<unsigned char>(v >> (8 * (bytes - 1 - i)));
		p[bigEndian ? i : bytes - 1 - i] = b;
	}
}

} // namespace

UTFConverter::UTFConverter(EncodingType enc) : m_enc(enc)
{
	// "Platform order" is fixed here once so that every later call sees an
	// explicit byte order.
	if (enc == ENCODING_UTF16)
		m_enc = hostIsBigEndian() ? ENCODING_UTF16BE : ENCODING_UTF16LE;
	else if (enc == ENCODING_UTF32)
		m_enc = hostIsBigEndian() ? ENCODING_UTF32BE : ENCODING_UTF32LE;
	else if (enc < ENCODING_ASCII || enc > ENCODING_UTF32LE)
		m_enc = ENCODING_UNKNOWN;
}

UTFConverter::~UTFConverter()
{
}

int UTFConverter::decode(const void* begin, const void* end, int* consumed, int* code) const
{
	const unsigned char* src = static_cast<const unsigned char*>(begin);
	const unsigned char* srcEnd = static_cast<const unsigned char*>(end);
	const long n = srcEnd > src ? static_cast<long>(srcEnd - src) : 0;

	switch (m_enc)
	{
	case ENCODING_ASCII:
		if (n < 1)
		{
			*consumed = 0;
			return 0;
		}
		*code = src[0];
		*consumed = 1;
		return 1;

	case ENCODING_UTF8: {
		if (n < 1)
		{
			*consumed = 0;
			return 0;
		}
		const unsigned lead = src[0];
		*consumed = 1;
		if (lead < 0x80)
		{
			*code = static_cast<int>(lead);
			return 1;
		}
		// A continuation byte cannot start a character; consumed stays 1 so a caller can step past
		// it.
		if ((lead & 0xC0) == 0x80)
			return 0;
		int k = 1;
		// k counts the continuation bytes from the lead's high bits: 0xE2 (1110 0010) gives k = 2.
		for (unsigned bit = 0x20; bit != 0 && (lead & bit) != 0; bit >>= 1)
			++k;
		if (k > 3 || n < k + 1)
			return 0;
		// Only the lead's payload bits are kept: for k = 2 the mask is 0x0F, and E2 82 AC gives
		// 0x20AC.
		unsigned value = lead & (0x7Fu >> (k + 1));
		for (int i = 1; i <= k; ++i)
			value = (value << 6) | (src[i] & 0x3Fu);
		*code = static_cast<int>(value);
		*consumed = k + 1;
		return 1;
	}

	case ENCODING_UTF16BE:
	case ENCODING_UTF16LE: {
		const bool be = m_enc == ENCODING_UTF16BE;
		if (n < 2)
		{
			*consumed = 0;
			return 0;
		}
		const uint32_t u = readUnit(src, 2, be);
		// Any unit outside the high-surrogate range, a lone low one included, is returned as the
		// code point itself.
		if (u < 0xD800 || u > 0xDBFF)
		{
			*code = static_cast<int>(u);
			*consumed = 2;
			return 1;
		}
		if (n < 4)
		{
			*consumed = 2;
			return 0;
		}
		// D83D DE00 gives 0x3D * 1024 + 0x200 + 0x10000 = 0x1F600.
		const int v = static_cast<int>(readUnit(src + 2, 2, be));
		*code = (static_cast<int>(u) - 0xD800) * 1024 + (v - 0xDC00) + 0x10000;
		*consumed = 4;
		return 1;
	}

	case ENCODING_UTF32BE:
	case ENCODING_UTF32LE:
		if (n < 4)
		{
			*consumed = 0;
			return 0;
		}
		*code = static_cast<int>(readUnit(src, 4, m_enc == ENCODING_UTF32BE));
		*consumed = 4;
		return 1;

	default:
		return 0;
	}
}

int UTFConverter::encode(void* begin, void* end, int* produced, int code) const
{
	unsigned char* dst = static_cast<unsigned char*>(begin);
	unsigned char* dstEnd = static_cast<unsigned char*>(end);
	const long n = dstEnd > dst ? static_cast<long>(dstEnd - dst) : 0;
	// Code points are unsigned: a negative int is a value of 2^31 or more.
	const uint32_t c = static_cast<uint32_t>(code);

	// Each encoding sets produced to 0 before any check, so a failed call reports no bytes
	// written.
	switch (m_enc)
	{
	case ENCODING_ASCII:
		*produced = 0;
		if (c > 127 || n < 1)
			return 0;
		dst[0] = static_cast<unsigned char>(c);
		*produced = 1;
		return 1;

	case ENCODING_UTF8:
		*produced = 0;
		if (c <= 0x7F)
		{
			if (n < 1)
				return 0;
			dst[0] = static_cast<unsigned char>(c);
			*produced = 1;
		}
		else if (c <= 0x7FF)
		{
			if (n < 2)
				return 0;
			dst[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
			dst[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
			*produced = 2;
		}
		else if (c < 0x10000)
		{
			if (n < 3)
				return 0;
			dst[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
			dst[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
			dst[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
			*produced = 3;
		}
		else if (c < 0x200000)
		{
			// Four bytes carry 21 bits, so codes up to 0x1FFFFF are written here; higher ones fail
			// below.
			if (n < 4)
				return 0;
			dst[0] = static_cast<unsigned char>(0xF0 | (c >> 18));
			dst[1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
			dst[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
			dst[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
			*produced = 4;
		}
		else
		{
			return 0;
		}
		return 1;

	case ENCODING_UTF16BE:
	case ENCODING_UTF16LE: {
		const bool be = m_enc == ENCODING_UTF16BE;
		*produced = 0;
		if (c < 0x10000)
		{
			if (n < 2)
				return 0;
			writeUnit(dst, 2, be, c);
			*produced = 2;
			return 1;
		}
		// Beyond U+10FFFF a surrogate pair would silently encode a
		// different code point.
		if (c > 0x10FFFF || n < 4)
			return 0;
		// 0x1F600 minus 0x10000 is 0xF600: its top ten bits give D83D and its low ten give DE00.
		writeUnit(dst, 2, be, 0xD800 + ((c - 0x10000) >> 10));
		writeUnit(dst + 2, 2, be, 0xDC00 + (c & 0x3FF));
		*produced = 4;
		return 1;
	}

	case ENCODING_UTF32BE:
	case ENCODING_UTF32LE:
		*produced = 0;
		if (n < 4)
			return 0;
		// The 32-bit code is written as it is, in the chosen byte order.
		writeUnit(dst, 4, m_enc == ENCODING_UTF32BE, c);
		*produced = 4;
		return 1;

	default:
		return 0;
	}
}

} // lang
