#ifndef IO_BYTEARRAYOUTPUTSTREAM_H
#define IO_BYTEARRAYOUTPUTSTREAM_H

#include <io/OutputStream.h>
#include <cstdint>
#include <vector>

namespace io
{

/** Collects everything written in memory. */
class ByteArrayOutputStream : public OutputStream
{
public:
	/** Reserves room for capacity bytes; holds none. */
	explicit ByteArrayOutputStream(int capacity = 0);

	void write(const void* data, int size) override;

	/** Everything written so far, in order. */
	const std::vector<uint8_t>& data() const { return m_data; }

	std::string toString() const override;

private:
	std::vector<uint8_t> m_data;
};

} // io

#endif
