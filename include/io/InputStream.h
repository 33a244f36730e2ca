#ifndef IO_INPUTSTREAM_H
#define IO_INPUTSTREAM_H

#include <lang/Object.h>
#include <lang/Ptr.h>
#include <string>

namespace io
{

/**
 * Byte source. The base class forwards every operation to another stream,
 * either borrowed or owned, so it doubles as the base of decorators;
 * concrete streams pass a null inner stream and override every operation.
 */
class InputStream : public lang::Object
{
public:
	/** Origins of seek(); the numbers are those of the stdio origins. */
	enum SeekMode
	{
		SEEKMODE_BEGIN = 0,
		SEEKMODE_CURRENT = 1,
		SEEKMODE_END = 2,
	};

	/** Decorator over a borrowed stream: the caller keeps it alive. */
	explicit InputStream(InputStream& source);

	/** Decorator that owns its inner stream (null for concrete streams). */
	explicit InputStream(lang::Ptr<InputStream> source);

	~InputStream() override;

	/** Reads up to size bytes; returns the count read (0 at the end). */
	virtual int read(void* data, int size);

	/** Moves forward by count bytes; returns the bytes skipped. */
	virtual int skip(int count);

	/** Moves the read position; true on success. */
	virtual bool seek(int offset, SeekMode mode);

	/** Bytes left to read; negative when the stream cannot tell. */
	virtual int available() const;

	/** Readable name of the stream, usually its path. */
	virtual std::string toString() const;

	/** The stream that the base operations forward to. */
	InputStream* getEmbeddedStream() const;

private:
	lang::Ptr<InputStream> m_inner;
	InputStream* m_embedded;

	InputStream(const InputStream&) = delete;
	InputStream& operator=(const InputStream&) = delete;
};

} // io

#endif
