// Compressed-block decoding (DXT1/3/5, PVRTC 2 and 4 bpp, ETC1) with arbitrary
// sizes, pitches and destination formats.
//
// Input: format, destination, width, height, pitch slack, then block data.
// Source and destination buffers are allocated at exactly the size their
// contract promises, so any read or write outside them is caught.
#include <gr/SurfaceFormat.h>
#include "gr/ETC1Decoder.h"
#include "gr/PVRTCDecoder.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

using gr::SurfaceFormat;

namespace
{

const SurfaceFormat::SurfaceFormatType SOURCES[] = {
	SurfaceFormat::SURFACE_DXT1,
	SurfaceFormat::SURFACE_DXT3,
	SurfaceFormat::SURFACE_DXT5,
	SurfaceFormat::SURFACE_RGB_PVRTC_GL_2BPP,
	SurfaceFormat::SURFACE_RGBA_PVRTC_GL_2BPP,
	SurfaceFormat::SURFACE_RGB_PVRTC_GL_4BPP,
	SurfaceFormat::SURFACE_RGBA_PVRTC_GL_4BPP,
	SurfaceFormat::SURFACE_ETC1_RGB_4BPP,
};

const SurfaceFormat::SurfaceFormatType DESTINATIONS[] = {
	SurfaceFormat::SURFACE_A8B8G8R8,
	SurfaceFormat::SURFACE_A8R8G8B8,
	SurfaceFormat::SURFACE_R5G6B5,
	SurfaceFormat::SURFACE_A4R4G4B4,
	SurfaceFormat::SURFACE_R8G8B8,
	SurfaceFormat::SURFACE_L8,
	SurfaceFormat::SURFACE_A16B16G16R16F,
	SurfaceFormat::SURFACE_A32B32G32R32F,
	SurfaceFormat::SURFACE_P8,
};

void fill(std::vector<uint8_t>& buffer, const uint8_t* data, size_t size)
{
	for (size_t i = 0; i < buffer.size() && size; ++i)
		buffer[i] = data[i % size];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size < 5)
		return 0;
	const SurfaceFormat src(SOURCES[data[0] % 8]);
	const bool raw = (data[0] & 0x80) != 0;
	const SurfaceFormat dst(DESTINATIONS[data[1] % 9]);
	int width = data[2];
	int height = data[3];
	// The program never converts into a palette format (every caller passes
	// no palette), and the nearest-colour search takes all 256 entries a
	// pixel: small surfaces cover it without stalling the run.
	if (dst.type() == SurfaceFormat::SURFACE_P8)
	{
		width &= 31;
		height &= 31;
	}
	const int slack = data[4] & 7;
	data += 5;
	size -= 5;

	if (raw && (src.type() >= SurfaceFormat::SURFACE_RGB_PVRTC_GL_2BPP))
	{
		// The decoders themselves, given fewer bytes than the surface needs.
		std::vector<uint8_t> in(data, data + size);
		std::vector<uint8_t> out(size_t(width) * height * 4);
		if (src.type() == SurfaceFormat::SURFACE_ETC1_RGB_4BPP)
			gr::decompressETC(in.data(), in.size(), width, height, out.data());
		else
			gr::decompressPVRTC(in.data(), in.size(), src.bitsPerPixel() == 2, width, height, out.data());
		return 0;
	}

	int srcPitch = 0;
	size_t srcBytes = src.getMemoryUsage(width, height);
	if (src.type() <= SurfaceFormat::SURFACE_DXT5)
	{
		int blockSize = src.type() == SurfaceFormat::SURFACE_DXT1 ? 8 : 16;
		srcPitch = (width + 3) / 4 * blockSize + slack;
		srcBytes = size_t(srcPitch) * ((height + 3) / 4);
	}
	std::vector<uint8_t> in(srcBytes);
	fill(in, data, size);

	const int dstPitch = int(dst.getMemoryUsage(width, 1)) + slack;
	std::vector<uint8_t> out(size_t(dstPitch) * height);
	uint8_t palette[256 * 4];
	for (int i = 0; i < 256 * 4; ++i)
		palette[i] = uint8_t(i * 37);
	dst.copyPixels(out.data(), dstPitch, SurfaceFormat::SURFACE_A8R8G8B8, palette,
		src, in.data(), srcPitch, SurfaceFormat(), nullptr, width, height);
	return 0;
}
