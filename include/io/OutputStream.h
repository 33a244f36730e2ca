#ifndef IO_OUTPUTSTREAM_H
#define IO_OUTPUTSTREAM_H

#include <lang/Object.h>
#include <lang/Ptr.h>
#include <string>

namespace io
{

/**
 * Byte sink. The base class forwards to an owned inner stream; concrete
 * streams pass a null one and override every operation.
 */
class OutputStream : public lang::Object
{
public:
	explicit OutputStream(lang::Ptr<OutputStream> inner);

	~OutputStream() override;

	/** Writes all size bytes; failures throw io::IOException. */
	virtual void write(const void* data, int size);

	virtual std::string toString() const;

private:
	lang::Ptr<OutputStream> m_inner;

	OutputStream(const OutputStream&) = delete;
	OutputStream& operator=(const OutputStream&) = delete;
};

} // io

#endif
