// The 7z and zip readers over arbitrary bytes: each input is opened as both
// formats and every listed entry is extracted, forwards and then backwards
// (each step back restarts the 7z decoder).
#include <io/ByteArrayInputStream.h>
#include <io/ZipFileInputStream.h>
#include <lang/Exception.h>
#include <cstdint>
#include <cstdlib>

static void readArchive(const uint8_t* data, size_t size, io::ZipFileInputStream::FileFormat format)
{
	io::ByteArrayInputStream source(data, static_cast<int>(size));
	try
	{
		io::ZipFileInputStream zip(source, format);
		int count = 0;
		for (;; ++count)
		{
			try
			{
				zip.getEntryName(count);
			}
			catch (const lang::Exception&)
			{
				break;
			}
		}
		const int shown = count < 64 ? count : 64;
		for (int step = 0; step < 2 * shown; ++step)
		{
			try
			{
				lang::Ptr<io::ZipEntryInputStream> entry = zip.getEntryStream(step < shown ? step : 2 * shown - 1 - step);
				if (entry->available() < 0)
					abort();
			}
			catch (const lang::Exception&)
			{
			}
		}
	}
	catch (const lang::Exception&)
	{
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > (1 << 20))
		return 0;
	readArchive(data, size, io::ZipFileInputStream::FILEFORMAT_7ZIP);
	readArchive(data, size, io::ZipFileInputStream::FILEFORMAT_ZIP);
	return 0;
}
