/*
 * Serves reads, skips and seeks from an in-memory byte vector, filled by copying a buffer, taking
 * over a vector or draining another stream. One int position indexes the vector. skip and seek
 * keep it inside [0, min(size, INT_MAX)] through clampPosition, and available() is that bound
 * minus the position, so read never copies past the end. The base InputStream is built with an
 * empty inner stream.
 */
#include <io/ByteArrayInputStream.h>
#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

namespace io
{

namespace
{

const int DRAIN_CHUNK = 1024;

// Positions are ints: bytes past INT_MAX are out of reach.
int clampPosition(int64_t pos, size_t size)
{
	// Examples with size 100: pos -5 gives 0, pos 120 gives 100. A vector above INT_MAX bytes is
	// treated as INT_MAX long, so the result always fits an int.
	size = std::min<size_t>(size, INT_MAX);
	if (pos < 0)
		return 0;
	if (pos > static_cast<int64_t>(size))
		return static_cast<int>(size);
	return static_cast<int>(pos);
}

} // namespace

ByteArrayInputStream::ByteArrayInputStream() :
	InputStream(lang::Ptr<InputStream>()),
	m_pos(0)
{
}

ByteArrayInputStream::ByteArrayInputStream(const void* data, int size) :
	InputStream(lang::Ptr<InputStream>()),
	m_pos(0)
{
	reset(data, size);
}

// The vector is moved in and the position starts at 0.
ByteArrayInputStream::ByteArrayInputStream(std::vector<char>&& bytes) :
	InputStream(lang::Ptr<InputStream>()),
	m_data(std::move(bytes)),
	m_pos(0)
{
}

// Copying drains the source's remaining bytes through the InputStream& constructor and advances
// the source, instead of copying its members.
ByteArrayInputStream::ByteArrayInputStream(ByteArrayInputStream& source) :
	ByteArrayInputStream(static_cast<InputStream&>(source))
{
}

ByteArrayInputStream::ByteArrayInputStream(InputStream& source) :
	InputStream(lang::Ptr<InputStream>()),
	m_name(source.toString()),
	m_pos(0)
{
	// A negative count means the size is unknown. A count of 0 leaves this stream empty.
	int avail = source.available();
	if (avail < 0)
	{
		// The source cannot tell its size: read in chunks until one comes back short.
		for (;;)
		{
			size_t old = m_data.size();
			m_data.resize(old + DRAIN_CHUNK);
			int got = source.read(m_data.data() + old, DRAIN_CHUNK);
			// The result is clamped into [0, DRAIN_CHUNK], so a negative or oversized return
			// cannot corrupt the resize. Example: 2048 bytes already stored and a read that
			// returns 300 leave 2348 bytes and end the loop.
			got = std::max(0, std::min(got, DRAIN_CHUNK));
			if (got < DRAIN_CHUNK)
			{
				m_data.resize(old + got);
				break;
			}
		}
	}
	else if (avail > 0)
	{
		// Bytes the read does not deliver stay 0.
		m_data.resize(avail);
		source.read(m_data.data(), avail);
	}
}

void ByteArrayInputStream::reset(const void* data, int size)
{
	// A negative size counts as 0. A null data pointer gives that many zero bytes instead of a
	// copy.
	size_t count = size > 0 ? static_cast<size_t>(size) : 0;
	if (data)
		m_data.assign(static_cast<const char*>(data), static_cast<const char*>(data) + count);
	else
		m_data.assign(count, 0);
	m_pos = 0;
}

const uint8_t* ByteArrayInputStream::data() const
{
	// Returns null rather than the empty vector's data pointer, so callers can tell an empty
	// stream by the pointer.
	return m_data.empty() ? nullptr : reinterpret_cast<const uint8_t*>(m_data.data());
}

int ByteArrayInputStream::read(void* data, int size)
{
	// available() bounds the copy. A size of 0 or less, or no bytes left, returns 0 and leaves
	// data untouched.
	int count = std::min(size, available());
	if (count <= 0)
		return 0;
	memcpy(data, m_data.data() + m_pos, count);
	m_pos += count;
	return count;
}

int ByteArrayInputStream::skip(int count)
{
	int old = m_pos;
	// The sum is taken in 64 bits so a large count cannot overflow an int. The return is the
	// distance actually moved. Example: pos 90, size 100, skip(50) leaves pos 100 and returns 10.
	m_pos = clampPosition(static_cast<int64_t>(m_pos) + count, m_data.size());
	return m_pos - old;
}

bool ByteArrayInputStream::seek(int offset, SeekMode mode)
{
	// An unrecognised mode keeps the current position. Every target is clamped, so seek always
	// reports success.
	int64_t pos = m_pos;
	switch (mode)
	{
	case SEEKMODE_BEGIN:
		pos = offset;
		break;
	case SEEKMODE_CURRENT:
		pos = static_cast<int64_t>(m_pos) + offset;
		break;
	case SEEKMODE_END:
		pos = static_cast<int64_t>(m_data.size()) + offset;
		break;
	}
	m_pos = clampPosition(pos, m_data.size());
	return true;
}

int ByteArrayInputStream::available() const
{
	// The vector's size is capped at INT_MAX exactly as clampPosition caps it, so the position
	// never exceeds the bound and the result is never negative.
	return static_cast<int>(std::min<size_t>(m_data.size(), INT_MAX)) - m_pos;
}

std::string ByteArrayInputStream::toString() const
{
	return m_name.empty() ? std::string("ByteArrayInputStream") : m_name;
}

} // io
