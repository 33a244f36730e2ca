#ifndef IO_DATAINPUT_H
#define IO_DATAINPUT_H

#include <cstdint>
#include <string>

namespace io
{

/** Typed big-endian reading. */
class DataInput
{
public:
	virtual int skip(int count) = 0;
	virtual int read(void* data, int size) = 0;

	/** Exactly size bytes or io::IOException. */
	virtual void readFully(void* data, int size) = 0;

	virtual bool readBoolean() = 0;

	/** Unsigned byte, 0 to 255. */
	virtual uint8_t readByte() = 0;

	/** Signed byte, -128 to 127. */
	virtual signed char readChar() = 0;

	/** count characters, each run cut at its first zero byte. */
	virtual std::string readChars(int count) = 0;

	virtual double readDouble() = 0;
	virtual float readFloat() = 0;
	virtual int32_t readInt() = 0;
	virtual int16_t readShort() = 0;

	/** A string after a 16-bit length. */
	virtual std::string readUTF() = 0;

	/** A string after a 16-bit length into buffer, zero-terminated. */
	virtual void readUTF(char* buffer, int size) = 0;

protected:
	// Not deleted through this interface.
	~DataInput() {}
};

} // io

#endif
