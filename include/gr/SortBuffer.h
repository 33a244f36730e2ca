#ifndef GR_SORTBUFFER_H
#define GR_SORTBUFFER_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace gr
{

/**
 * Scratch store for triangle sorting, kept by the context: floats, then
 * 16-bit values, then a four-byte guard ("ok!" and a zero byte). Its bytes
 * only grow, so steady-state sorting allocates nothing.
 */
class SortBuffer
{
public:
	/** Lays out floatCount floats, then shortCount 16-bit values, then the guard. */
	void reset(int shortCount, int floatCount);

	float* floats() { return reinterpret_cast<float*>(m_bytes.data()); }
	uint16_t* shorts() { return reinterpret_cast<uint16_t*>(m_bytes.data() + m_floatCount * 4); }

	/** Bytes in use, guard included. */
	size_t size() const { return m_bytes.size(); }
	const uint8_t* data() const { return m_bytes.data(); }

private:
	std::vector<uint8_t> m_bytes;
	size_t m_floatCount = 0;
};

} // gr

#endif
