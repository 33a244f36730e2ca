#ifndef IO_BUNDLEINPUTSTREAM_H
#define IO_BUNDLEINPUTSTREAM_H

#include <io/InputStream.h>
#include <lang/Ptr.h>
#include <string>

namespace io
{

/**
 * Reads a file under the bundle root (the shipped, read-only data). One leading "/" of the name
 * is ignored; a name that would lead outside the root is refused with
 * io::IOException, and so is a name that denotes a directory.
 */
class BundleInputStream : public InputStream
{
public:
	explicit BundleInputStream(const std::string& name);
	~BundleInputStream() override;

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
