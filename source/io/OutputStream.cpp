/*
 * Forwards writes and toString to an optional inner stream; without one, writes are dropped.
 */
#include <io/OutputStream.h>

namespace io
{

OutputStream::OutputStream(lang::Ptr<OutputStream> inner) :
	m_inner(inner)
{
}

OutputStream::~OutputStream()
{
}

void OutputStream::write(const void* data, int size)
{
	if (m_inner)
		m_inner->write(data, size);
}

std::string OutputStream::toString() const
{
	return m_inner ? m_inner->toString() : std::string("OutputStream");
}

} // io
