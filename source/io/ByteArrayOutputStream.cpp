/*
 * Appends every write to a growing byte vector. The base OutputStream gets an empty inner stream.
 */
#include <io/ByteArrayOutputStream.h>

namespace io
{

ByteArrayOutputStream::ByteArrayOutputStream(int capacity) :
	OutputStream(lang::Ptr<OutputStream>())
{
	// A capacity of zero or less reserves nothing.
	if (capacity > 0)
		m_data.reserve(capacity);
}

void ByteArrayOutputStream::write(const void* data, int size)
{
	// A size of zero or less writes nothing, so data may be null then.
	if (size <= 0)
		return;
	const uint8_t* bytes = static_cast<const uint8_t*>(data);
	m_data.insert(m_data.end(), bytes, bytes + size);
}

std::string ByteArrayOutputStream::toString() const
{
	return "ByteArrayOutputStream";
}

} // io
