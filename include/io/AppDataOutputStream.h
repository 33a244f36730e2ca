#ifndef IO_APPDATAOUTPUTSTREAM_H
#define IO_APPDATAOUTPUTSTREAM_H

#include <io/OutputStream.h>
#include <lang/Ptr.h>
#include <string>

namespace io
{

/**
 * Writes a file under the app-data root without touching it until the
 * stream goes away: the bytes go to the name plus ".tmp", which replaces
 * the file in one step when the stream is destroyed. A temporary file that
 * failed to be written, flushed or closed completely is removed instead, so
 * the old file stays as it was. Open it only with the complete content at
 * hand: destroying the stream commits whatever was written.
 *
 * Names are taken as for io::AppDataInputStream (inside the root only).
 */
class AppDataOutputStream : public OutputStream
{
public:
	explicit AppDataOutputStream(const std::string& name);
	~AppDataOutputStream() override;

	void write(const void* data, int size) override;

	/** The final path, without ".tmp". */
	std::string toString() const override;

	class Impl;

private:
	lang::Ptr<Impl> m_impl;
};

} // io

#endif
