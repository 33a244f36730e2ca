// Shared body of the image reader fuzz targets: read every level of the
// input the way the graphics contexts do. Only io::IOException may come
// out; anything else (another exception, a sanitizer report, a hang) is a
// finding.
#ifndef FUZZ_IMAGEREADERFUZZ_H
#define FUZZ_IMAGEREADERFUZZ_H

#include <img/ImageReader.h>
#include <io/ByteArrayInputStream.h>
#include <io/IOException.h>
#include <climits>
#include <cstdint>
#include <vector>

inline int fuzzImageReader(const uint8_t* data, size_t size, io::FileFormat kind)
{
	if (size > size_t(INT_MAX))
		return 0;
	// Keeps every input cheap; the size limit itself has its own tests.
	img::ImageReader::setMaximumSize(1024);
	try
	{
		lang::Ptr<io::InputStream> stream = new io::ByteArrayInputStream(data, int(size));
		lang::Ptr<img::ImageReader> reader = new img::ImageReader(stream, kind);

		// The last input byte picks the destination: a common texture format
		// or the file's own. PVRTC only decodes into A8B8G8R8.
		const gr::SurfaceFormat own = reader->format();
		const bool pvrtc = own.type() >= gr::SurfaceFormat::SURFACE_RGB_PVRTC_GL_2BPP &&
			own.type() <= gr::SurfaceFormat::SURFACE_RGBA_PVRTC_GL_4BPP;
		gr::SurfaceFormat dst(gr::SurfaceFormat::SURFACE_A8B8G8R8);
		switch (size ? data[size - 1] % 3 : 0)
		{
		case 1: dst = own; break;
		case 2: if (!pvrtc) dst = gr::SurfaceFormat(gr::SurfaceFormat::SURFACE_R5G6B5); break;
		default: break;
		}

		std::vector<uint8_t> pixels;
		for (int level = 0; level < reader->mipLevels(); ++level)
		{
			const int w = reader->surfaceWidth();
			const int h = reader->surfaceHeight();
			pixels.assign(dst.getMemoryUsage(w, h), 0);
			reader->readSurface(pixels.data(), int(dst.getMemoryUsage(w, 1)), w, h, dst, nullptr,
				gr::SurfaceFormat());
		}
	}
	catch (const io::IOException&)
	{
	}
	return 0;
}

#endif
