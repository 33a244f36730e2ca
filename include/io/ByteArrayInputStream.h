#ifndef IO_BYTEARRAYINPUTSTREAM_H
#define IO_BYTEARRAYINPUTSTREAM_H

#include <io/InputStream.h>
#include <cstdint>
#include <string>
#include <vector>

namespace io
{

/**
 * Input from an owned copy of bytes in memory. Never fails: reading past
 * the end returns 0 and every move of the position is clamped to the data.
 */
class ByteArrayInputStream : public InputStream
{
public:
	ByteArrayInputStream();

	/** Copies size bytes; a null data pointer gives size zero bytes. */
	ByteArrayInputStream(const void* data, int size);

	/** Takes the bytes over without a copy (at most INT_MAX of them are read). */
	explicit ByteArrayInputStream(std::vector<char>&& bytes);

	/**
	 * Reads the rest of another stream into memory and takes its name.
	 * Errors of the source stream propagate.
	 */
	explicit ByteArrayInputStream(InputStream& source);

	/** Same as the constructor above; without it a byte-array source would pick the copy constructor. */
	explicit ByteArrayInputStream(ByteArrayInputStream& source);

	ByteArrayInputStream(const ByteArrayInputStream&) = delete;
	ByteArrayInputStream& operator=(const ByteArrayInputStream&) = delete;

	/** Replaces the bytes with a copy of the given ones and rewinds; the name stays. */
	void reset(const void* data, int size);

	/** First byte, null when there are none. */
	const uint8_t* data() const;

	int read(void* data, int size) override;

	/**
	 * Moves by count bytes, clamped to the data at both ends (so a negative
	 * count moves back, but never before the first byte). Returns the
	 * distance actually moved.
	 */
	int skip(int count) override;

	/** Clamps the new position to 0 .. size; always true. */
	bool seek(int offset, SeekMode mode) override;

	int available() const override;

	/** The source stream's name, else "ByteArrayInputStream". */
	std::string toString() const override;

protected:
	void setName(const std::string& name) { m_name = name; }

private:
	std::vector<char> m_data;
	std::string m_name;
	int m_pos;
};

} // io

#endif
