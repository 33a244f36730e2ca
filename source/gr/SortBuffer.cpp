/*
 * Sizes the byte storage for the given counts of floats and shorts plus a four-byte guard at the
 * end, and throws on negative counts.
 */
#include <gr/SortBuffer.h>
#include <gr/GraphicsException.h>

#include <cstring>

namespace gr
{

void SortBuffer::reset(int shortCount, int floatCount)
{
	if (shortCount < 0 || floatCount < 0)
		throw GraphicsException(lang::Format("Invalid sort buffer size: {0} shorts, {1} floats", shortCount, floatCount));
	static const uint8_t GUARD[4] = {0x6F, 0x6B, 0x21, 0x00};
	// For example, 3 floats and 2 shorts give 12 + 4 + 4 = 20 bytes.
	size_t size = size_t(floatCount) * 4 + size_t(shortCount) * 2 + 4;
	m_bytes.resize(size);
	m_floatCount = size_t(floatCount);
	std::memcpy(m_bytes.data() + size - 4, GUARD, 4);
}

} // gr
