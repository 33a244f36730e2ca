#ifndef IO_APPDATAOUTPUTSTREAM_H
#define IO_APPDATAOUTPUTSTREAM_H

#include <io/OutputStream.h>
#include <lang/Ptr.h>
#include <string>

namespace io
{

/**
 * Writes a file under the app-data root without touching it until the
 * content is complete: the bytes go to the name plus ".tmp", which replaces
 * the file in one step on commit(), after which the folder is synced too, so
 * that the new file also survives a power loss. A temporary file that failed
 * to be written, flushed or closed completely is removed instead, so the old
 * file stays as it was.
 *
 * The temporary file is always made anew (O_EXCL), and neither it nor the
 * folders below the root are reached through a link: a link or a FIFO in
 * the way is removed or refused, never followed. A link in place of the file
 * itself is replaced by the file.
 *
 * commit() says whether the file was replaced. A stream destroyed without a
 * commit commits then, and can only log a failure: open it only with the
 * complete content at hand.
 *
 * Names are taken as for io::AppDataInputStream (inside the root only).
 */
class AppDataOutputStream : public OutputStream
{
public:
	explicit AppDataOutputStream(const std::string& name);
	~AppDataOutputStream() override;

	void write(const void* data, int size) override;

	/**
	 * Puts the written bytes in place of the file. Throws io::IOException
	 * when they could not all be stored, the old file then being kept.
	 * Nothing can be written after it; a second commit does nothing.
	 */
	void commit();

	/** The final path, without ".tmp". */
	std::string toString() const override;

	class Impl;

private:
	lang::Ptr<Impl> m_impl;
};

} // io

#endif
