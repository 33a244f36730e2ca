#ifndef IO_DATAINPUTSTREAM_H
#define IO_DATAINPUTSTREAM_H

#include <io/DataInput.h>
#include <io/InputStream.h>
#include <cstdint>
#include <string>
#include <vector>

namespace io
{

/**
 * Big-endian typed reader over a borrowed stream. No buffering of its own:
 * each typed read is one read of the source, so use it over memory.
 */
class DataInputStream : public InputStream, public DataInput
{
public:
	explicit DataInputStream(InputStream& source);

	int read(void* data, int size) override;
	int skip(int count) override;
	bool seek(int offset, SeekMode mode) override;

	void readFully(void* data, int size) override;
	bool readBoolean() override;
	uint8_t readByte() override;
	signed char readChar() override;
	std::string readChars(int count) override;
	double readDouble() override;
	float readFloat() override;
	int32_t readInt() override;
	int16_t readShort() override;
	std::string readUTF() override;
	void readUTF(char* buffer, int size) override;

private:
	InputStream& m_source;
	std::vector<char> m_scratch;
};

} // io

#endif
