#ifndef IO_APPDATAINPUTSTREAM_H
#define IO_APPDATAINPUTSTREAM_H

#include <io/InputStream.h>
#include <lang/Ptr.h>
#include <string>

namespace io
{

/**
 * Reads a file under the app-data root (the saves folder). One leading "/" of the name
 * is ignored; a name that would lead outside the root is refused with
 * io::IOException, and so is a name that denotes a directory, a link (also
 * a link to a folder on the way below the root) or anything else that is
 * no regular file.
 */
class AppDataInputStream : public InputStream
{
public:
	explicit AppDataInputStream(const std::string& name);
	~AppDataInputStream() override;

	int read(void* data, int size) override;
	int skip(int count) override;
	bool seek(int offset, SeekMode mode) override;
	int available() const override;

	/** The full path that was opened. */
	std::string toString() const override;

	class Impl;

private:
	lang::Ptr<Impl> m_impl;
};

} // io

#endif
