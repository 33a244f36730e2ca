/*
 * Reads big-endian numbers, booleans and length-prefixed strings from a wrapped stream, and passes
 * raw reads, skips and seeks straight through to it. Every typed read goes through readFully,
 * which throws IOException when the source returns fewer bytes than asked. A short file therefore
 * never yields a partial value.
 */
#include <io/DataInputStream.h>
#include <io/IOException.h>
#include <algorithm>
#include <cstring>

namespace io
{

namespace
{

// readChars gathers characters in runs of this many.
const int CHARS_CHUNK = 249;

} // namespace

DataInputStream::DataInputStream(InputStream& source) :
	InputStream(source),
	m_source(source)
{
}

int DataInputStream::read(void* data, int size)
{
	return m_source.read(data, size);
}

int DataInputStream::skip(int count)
{
	return m_source.skip(count);
}

bool DataInputStream::seek(int offset, SeekMode mode)
{
	return m_source.seek(offset, mode);
}

void DataInputStream::readFully(void* data, int size)
{
	// A single call to the source must deliver all size bytes. A short read is not retried.
	if (m_source.read(data, size) != size)
		throw IOException(lang::Format("Unexpected end of file in {0}.", toString()));
}

bool DataInputStream::readBoolean()
{
	return readByte() != 0;
}

uint8_t DataInputStream::readByte()
{
	uint8_t b;
	readFully(&b, 1);
	return b;
}

signed char DataInputStream::readChar()
{
	return static_cast<signed char>(readByte());
}

std::string DataInputStream::readChars(int count)
{
	std::string text;
	char chunk[CHARS_CHUNK];
	while (count > 0)
	{
		int n = std::min(count, CHARS_CHUNK);
		// If the stream ends partway through, the throw discards the text gathered so far.
		for (int i = 0; i < n; ++i)
			chunk[i] = static_cast<char>(readChar());
		// Characters after a zero byte of the same run are dropped.
		const char* end = static_cast<const char*>(memchr(chunk, 0, n));
		// Example: the run "ab\0cd" appends only "ab", yet all five bytes are consumed. The next
		// run appends again from the byte after them.
		text.append(chunk, end ? end - chunk : n);
		count -= n;
	}
	return text;
}

namespace
{

// The data is big-endian; assemble the value byte by byte so the host's
// byte order does not matter.
template <class T>
T readBigEndian(DataInputStream& in)
{
	uint8_t bytes[sizeof(T)];
	in.readFully(bytes, sizeof(T));
	uint64_t bits = 0;
	for (size_t i = 0; i < sizeof(T); ++i)
		bits = (bits << 8) | bytes[i];
	T value;
	// The assembled bits are copied, not converted, so the bit pattern read becomes the value's
	// representation, for floats and signed integers alike.
	if (sizeof(T) == 8)
	{
		memcpy(&value, &bits, sizeof(T));
	}
	else if (sizeof(T) == 4)
	{
		uint32_t v = static_cast<uint32_t>(bits);
		memcpy(&value, &v, sizeof(T));
	}
	else
	{
		uint16_t v = static_cast<uint16_t>(bits);
		memcpy(&value, &v, sizeof(T));
	}
	return value;
}

} // namespace

double DataInputStream::readDouble()
{
	return readBigEndian<double>(*this);
}

float DataInputStream::readFloat()
{
	return readBigEndian<float>(*this);
}

int32_t DataInputStream::readInt()
{
	return readBigEndian<int32_t>(*this);
}

int16_t DataInputStream::readShort()
{
	return readBigEndian<int16_t>(*this);
}

std::string DataInputStream::readUTF()
{
	// The length is a signed 16-bit value, so any length above 32767 reads as negative and is
	// refused. The bytes themselves are not checked as UTF-8.
	int length = readShort();
	if (length < 0)
		throw IOException(lang::Format("Invalid UTF-8 data in {0}.", toString()));
	if (length == 0)
		return std::string();
	m_scratch.resize(length + 1);
	readFully(m_scratch.data(), length);
	return std::string(m_scratch.data(), length);
}

void DataInputStream::readUTF(char* buffer, int size)
{
	int length = readShort();
	if (length < 0)
		throw IOException(lang::Format("Invalid UTF-8 data in {0}.", toString()));
	// The buffer must leave room for the terminating zero: size 10 accepts at most 9 bytes.
	if (length >= size)
		throw IOException(lang::Format("Too small buffer ({0}) for UTF-8 data in {1}.", size, toString()));
	readFully(buffer, length);
	buffer[length] = 0;
}

} // io
