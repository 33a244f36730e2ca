#ifndef GR_SURFACEFORMAT_H
#define GR_SURFACEFORMAT_H

#include <cstddef>
#include <cstdint>

namespace gr
{

/**
 * Pixel layout of a texture, image, image file or render target, and the
 * conversion of pixels between layouts.
 *
 * Integer formats are described by channel masks inside a little-endian
 * pixel word. Formats DXT1 to ETC1_RGB_4BPP are block-compressed: a run of
 * pixels cannot start inside a block, so only whole-surface conversion
 * decodes them.
 */
class SurfaceFormat
{
public:
	enum SurfaceFormatType
	{
		SURFACE_UNKNOWN,
		SURFACE_R8G8B8,
		SURFACE_B8G8R8,
		SURFACE_A8R8G8B8,
		SURFACE_X8R8G8B8,
		SURFACE_X8B8G8R8,
		SURFACE_A8B8G8R8,
		SURFACE_R5G6B5,
		SURFACE_R5G5B5,
		SURFACE_R6G6B6,
		SURFACE_P4,
		SURFACE_P8,
		SURFACE_L8,
		SURFACE_A8L8,
		SURFACE_A1R5G5B5,
		SURFACE_X4R4G4B4,
		SURFACE_A4R4G4B4,
		SURFACE_A4B4G4R4,
		SURFACE_R4G4B4A4,
		SURFACE_A1B5G5R5,
		SURFACE_R5G5B5A1,
		SURFACE_R3G3B2,
		SURFACE_R3G2B3,
		SURFACE_A8,
		SURFACE_A8R3G3B2,
		SURFACE_A8R3G2B3,
		SURFACE_DXT1,
		SURFACE_DXT3,
		SURFACE_DXT5,
		SURFACE_RGB_PVRTC_GL_2BPP,
		SURFACE_RGBA_PVRTC_GL_2BPP,
		SURFACE_RGB_PVRTC_GL_4BPP,
		SURFACE_RGBA_PVRTC_GL_4BPP,
		SURFACE_ETC1_RGB_4BPP,
		SURFACE_R16F,
		SURFACE_G16R16F,
		SURFACE_A16B16G16R16F,
		SURFACE_R32F,
		SURFACE_G32R32F,
		SURFACE_A32B32G32R32F,
		SURFACE_D32,
		SURFACE_D24,
		SURFACE_D16,
		SURFACE_D24S8,
		SURFACE_LAST
	};

	SurfaceFormat() : m_type(SURFACE_UNKNOWN) {}
	SurfaceFormat(SurfaceFormatType type) : m_type(type) {}

	SurfaceFormatType type() const { return m_type; }

	/** Bits per pixel from the format table (0 for DXT and for values outside the table). */
	int bitsPerPixel() const;

	bool hasAlpha() const;

	/** DXT1 to ETC1_RGB_4BPP. */
	bool isCompressed() const;

	/** One of the six half or single float formats. */
	bool isFloat() const;

	/** The format's name ("A8R8G8B8"); "UNKNOWN" for values outside the table. */
	const char* toString() const;

	/**
	 * Bytes taken by a surface of width x height pixels. Sizes are
	 * computed in size_t; a negative dimension or a size beyond the largest
	 * addressable object throws gr::GraphicsException.
	 */
	size_t getMemoryUsage(int width, int height) const;

	/**
	 * Converts a run of count pixels from src (in srcFormat) into dst (in
	 * this format). Palettes (16 entries for P4, 256 for P8) are used only
	 * when the matching format is palettized; pass a null palette otherwise.
	 * Runs from or to a block-compressed format change nothing.
	 */
	void copyPixels(void* dst, const SurfaceFormat& dstPaletteFormat, const void* dstPalette,
		const SurfaceFormat& srcFormat, const void* src,
		const SurfaceFormat& srcPaletteFormat, const void* srcPalette, int count) const;

	/**
	 * Converts a surface of width x height pixels. Pitches are bytes per row
	 * (for DXT sources, per row of 4x4 blocks). A PVRTC or ETC1 source must
	 * hold getMemoryUsage(width, height) bytes.
	 */
	void copyPixels(void* dst, int dstPitch, const SurfaceFormat& dstPaletteFormat, const void* dstPalette,
		const SurfaceFormat& srcFormat, const void* src, int srcPitch,
		const SurfaceFormat& srcPaletteFormat, const void* srcPalette, int width, int height) const;

	bool operator==(const SurfaceFormat& other) const { return m_type == other.m_type; }
	bool operator!=(const SurfaceFormat& other) const { return m_type != other.m_type; }

private:
	SurfaceFormatType m_type;
};

} // gr

#endif
