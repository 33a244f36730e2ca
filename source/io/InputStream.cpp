/*
 * Base stream that forwards each call to an embedded target: a referenced stream, or an owned
 * inner pointer. With neither, read and skip return 0, seek returns false, available returns 0 and
 * toString returns "InputStream".
 */
#include <io/InputStream.h>

namespace io
{

InputStream::InputStream(InputStream& source) :
	lang::Object(),
	m_embedded(&source)
{
}

// m_embedded pointing at this object marks the inner pointer as the target, and getEmbeddedStream
// resolves it that way.
InputStream::InputStream(lang::Ptr<InputStream> source) :
	m_inner(source),
	m_embedded(this)
{
}

InputStream::~InputStream()
{
}

InputStream* InputStream::getEmbeddedStream() const
{
	if (m_embedded == this)
		return m_inner.ptr();
	return m_embedded;
}

int InputStream::read(void* data, int size)
{
	InputStream* target = getEmbeddedStream();
	return target ? target->read(data, size) : 0;
}

int InputStream::skip(int count)
{
	InputStream* target = getEmbeddedStream();
	return target ? target->skip(count) : 0;
}

bool InputStream::seek(int offset, SeekMode mode)
{
	InputStream* target = getEmbeddedStream();
	return target ? target->seek(offset, mode) : false;
}

int InputStream::available() const
{
	InputStream* target = getEmbeddedStream();
	return target ? target->available() : 0;
}

std::string InputStream::toString() const
{
	InputStream* target = getEmbeddedStream();
	return target ? target->toString() : std::string("InputStream");
}

} // io
