#ifndef IMG_IMAGEREADER_H
#define IMG_IMAGEREADER_H

#include <gr/SurfaceFormat.h>
#include <io/FileFormat.h>
#include <io/InputStream.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <atomic>
#include <cstdint>
#include <cstddef>
#include <memory>
#include <vector>

namespace img
{

class JpegDecoder;
class PngDecoder;

/**
 * Reads an image file (BMP, TGA, JPEG, PNG or PVR) from a stream and
 * delivers its surfaces, level 0 first, converted into a pixel format of the
 * caller's choice.
 *
 * The constructor reads the header (PVR: all pixel data too) and refuses
 * sizes above maximumSize() and kinds it cannot deliver before any pixel is
 * decoded; the caller then checks the size against limits of its own, sizes
 * its buffers from surfaceWidth(), surfaceHeight() and format() and calls
 * readSurface() once per level, mipLevels() times. Damaged pixel data of
 * BMP, TGA, JPEG and PNG files shows in readSurface().
 *
 * The files may come from the network, so every reader treats its input as
 * hostile: malformed, truncated or oversized files end in io::IOException.
 */
class ImageReader : public lang::Object
{
public:
	/**
	 * One surface held in memory (PVR keeps every level). The bytes
	 * are left uninitialised: the decoder writes them whole before anything
	 * reads them, and a hostile header claiming a huge image then costs
	 * address space, not memory, until its data actually arrives.
	 */
	struct Surface
	{
		std::unique_ptr<uint8_t[]> data;
		size_t size = 0;
		int width = 0;
		int height = 0;

		void resize(size_t bytes)
		{
			if (bytes != size)
			{
				data.reset(bytes ? new uint8_t[bytes] : nullptr);
				size = bytes;
			}
		}
	};

	/** Largest width and height accepted from any file. */
	enum { MAX_SIZE = 16384 };

	/**
	 * What a caller lets one file cost where its header cannot tell. The
	 * game's own files are read without; a file from outside should not be.
	 */
	struct Limits
	{
		/**
		 * Most scans of a JPEG file that readSurface() decodes before it
		 * refuses the file; 0: no bound. A progressive file is decoded
		 * scan by scan over the whole image, and a scan may be a few bytes,
		 * so it is the count of scans, not the size of the file, that sets
		 * the time.
		 */
		int maxScans = 0;

		/**
		 * Most CPU time, in seconds, that the reading thread spends on a
		 * PNG or JPEG file, from the constructor to the end of
		 * readSurface(); 0: no bound. A read past it is abandoned.
		 */
		double maxSeconds = 0;

		/** Abandons a PNG or JPEG read once it holds true (another thread's shutdown); null: never. */
		const std::atomic<bool>* cancel = nullptr;

		/**
		 * PNG: only the chunks that make the pixels are read. Text, colour
		 * profiles and every other chunk are skipped unread, never
		 * inflated, and the image data is read no further than its last
		 * row: data that goes on past it refuses the file.
		 */
		bool pixelsOnly = false;

		/**
		 * Refuses a PNG or JPEG file whose damage lost or changed pixels,
		 * naming it in the library's words: a file cut short, corrupt
		 * data, restart markers out of order, a bad checksum of a chunk
		 * that makes the pixels, too much or too little image data, a
		 * transparency dropped. What the libraries warn about but leaves
		 * every pixel as the file has it is read as it is: bytes skipped
		 * in a JPEG's header, zeros padding its scans, a bad checksum of a
		 * PNG chunk that the pixels do not need, a chunk that the image's
		 * type ignores. A palette's tRNS chunk longer than the palette,
		 * which libpng drops, is kept for the palette's colours. Without
		 * it the libraries mend what they can, warn, and the read goes on.
		 */
		bool refuseDamage = false;
	};

	/**
	 * Reads the header of a file of the given kind (BMP, TGA, JPG, PNG or
	 * PVR); any other kind throws io::IOException.
	 */
	ImageReader(lang::Ptr<io::InputStream> stream, io::FileFormat kind);

	/** As above; readSurface() then holds the file to the caller's limits. */
	ImageReader(lang::Ptr<io::InputStream> stream, io::FileFormat kind, const Limits& limits);

	~ImageReader() override;

	/** Width of the surface that readSurface() delivers next. */
	int surfaceWidth() const { return m_width; }

	/** Height of the surface that readSurface() delivers next. */
	int surfaceHeight() const { return m_height; }

	/** The file's own pixel format. */
	gr::SurfaceFormat format() const { return m_format; }

	/** Number of levels; 1 unless the file holds mipmaps (PVR). */
	int mipLevels() const { return m_mipLevels; }

	/**
	 * Writes the next surface into dst, rows dstPitch bytes apart, in
	 * dstFormat (with dstPalette in dstPaletteFormat for palette formats).
	 * BMP, TGA and JPEG rows always use the reader's own width and height.
	 * Reading past the last surface throws io::IOException.
	 */
	void readSurface(void* dst, int dstPitch, int width, int height, gr::SurfaceFormat dstFormat,
		const void* dstPalette, gr::SurfaceFormat dstPaletteFormat);

	/**
	 * Lowers the size limit for files read from now on, for instance to the
	 * GL maximum texture size once a context knows it. Values outside
	 * 1..MAX_SIZE select MAX_SIZE.
	 */
	static void setMaximumSize(int size);

	/** The size limit in force. */
	static int maximumSize();

	/** Reads exactly n bytes; a short read throws io::IOException. */
	static void readFully(io::InputStream* stream, void* buffer, int n);

	/**
	 * Reads count colour-map entries of entryBytes (1 to 4) bytes each, in
	 * the file's blue, green, red, alpha order, and stores them as red,
	 * green, blue, alpha (4 bytes per entry; missing bytes become 0).
	 */
	static void readColorMap(io::InputStream* stream, int entryBytes, int count, void* palette);

	static uint32_t getUInt16LE(const void* buffer, int offset);
	static uint32_t getUInt32LE(const void* buffer, int offset);

private:
	lang::Ptr<io::InputStream> m_stream;
	Limits m_limits;
	int m_width;
	int m_height;
	int m_bitsPerPixel;
	int m_scanlineBytes;
	int m_mipLevels;
	int m_surfaceCount;
	int m_nextSurface;
	uint8_t m_palette[256 * 4];
	gr::SurfaceFormat m_format;
	gr::SurfaceFormat m_paletteFormat;
	io::FileFormat m_kind;
	bool m_bottomUp;
	bool m_rightToLeft;
	bool m_runLength;
	std::unique_ptr<JpegDecoder> m_jpeg;
	std::unique_ptr<PngDecoder> m_png;
	std::vector<Surface> m_surfaces;
	std::vector<uint8_t> m_scanline;

	void readHeader_bmp();
	void readHeader_tga();
	void readHeader_jpg();
	void readHeader_png();
	void readHeader_pvr();
	void readHeader_pvr3();
	void readHeader_pvr2(uint32_t headerLength);

	void readSurface_jpg(void* dst, int dstPitch, gr::SurfaceFormat dstFormat,
		const void* dstPalette, gr::SurfaceFormat dstPaletteFormat);
	void readSurface_png(void* dst, int dstPitch, int width, int height, gr::SurfaceFormat dstFormat,
		const void* dstPalette, gr::SurfaceFormat dstPaletteFormat);
	void readSurface_rows(void* dst, int dstPitch, gr::SurfaceFormat dstFormat,
		const void* dstPalette, gr::SurfaceFormat dstPaletteFormat);
	void readSurface_list(void* dst, int dstPitch, int width, int height,
		gr::SurfaceFormat dstFormat, const void* dstPalette, gr::SurfaceFormat dstPaletteFormat);
	void readScanline_tgaRLE(uint8_t* row);
	/** Reverses the order of the pixels of a file row (TGA stored right to left). */
	void mirrorRow(uint8_t* row) const;
	void readPvrLevel(size_t index, int level);

	/** Copies or converts one file row into the destination row at dst. */
	void writeRow(const uint8_t* row, uint8_t* dst, int dstPitch, gr::SurfaceFormat dstFormat,
		const void* dstPalette, gr::SurfaceFormat dstPaletteFormat) const;

	/** Throws unless 0 < width, height <= maximumSize(). */
	void checkSize(int width, int height) const;

	/** Skips n bytes, reading them where the stream cannot skip; short files throw. */
	void skipBytes(uint64_t n);

	ImageReader(const ImageReader&) = delete;
	ImageReader& operator=(const ImageReader&) = delete;
};

} // img

#endif
