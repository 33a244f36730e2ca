// Builders for small image files, made byte by byte so that tests can bend
// any field, and helpers to read them back through img::ImageReader.
#ifndef TESTS_IMG_IMAGEFILES_H
#define TESTS_IMG_IMAGEFILES_H

#include <gr/SurfaceFormat.h>
#include <img/ImageReader.h>
#include <io/ByteArrayInputStream.h>
#include <io/IOException.h>
#include <io/OutputStream.h>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace imgtest
{

using Bytes = std::vector<uint8_t>;

void put16(Bytes& b, uint32_t v);
void put32(Bytes& b, uint32_t v);
void put16BE(Bytes& b, uint32_t v);
void put32BE(Bytes& b, uint32_t v);
void append(Bytes& b, const Bytes& more);

/** A byte-array stream with a name, so messages can be checked for it. */
class NamedStream : public io::ByteArrayInputStream
{
public:
	NamedStream(const Bytes& bytes, const std::string& name);
};

/** Delivers its bytes; a read that asks for more throws io::IOException "network down". */
class FailingStream : public io::ByteArrayInputStream
{
public:
	explicit FailingStream(const Bytes& bytes);
	int read(void* data, int size) override;
};

/** Collects what is written, and the size of every single write. */
class RecordingOutput : public io::OutputStream
{
public:
	RecordingOutput() : io::OutputStream(nullptr) {}
	void write(const void* data, int size) override;
	std::string toString() const override { return "capture.out"; }

	Bytes bytes;
	std::vector<int> writes;
	/** Writes after this many bytes throw; negative: never. */
	long failAfter = -1;
};

// --- PNG ---------------------------------------------------------------------

struct PngSpec
{
	int width = 1;
	int height = 1;
	int bitDepth = 8;
	int colorType = 0;
	bool interlaced = false;
	/** Unfiltered rows, packed as the bit depth says. */
	std::vector<Bytes> rows;
	/** RGB triples. */
	Bytes palette;
	/** tRNS payload as stored in the file. */
	Bytes transparency;
	bool hasTransparency = false;
};

/** Appends a chunk with length and CRC. */
void pngChunk(Bytes& file, const char* type, const Bytes& data);

Bytes pngFile(const PngSpec& spec);

// --- TGA, BMP, PVR -----------------------------------------------------------

struct TgaSpec
{
	int idLength = 0;
	int colorMapType = 0;
	int imageType = 2;
	int colorMapFirst = 0;
	int colorMapLength = 0;
	int colorMapEntryBits = 0;
	int width = 1;
	int height = 1;
	int depth = 24;
	int descriptor = 0;
};

/** Header, identification bytes (0xAA) and then the given body. */
Bytes tgaFile(const TgaSpec& spec, const Bytes& body);

struct BmpSpec
{
	uint16_t id = 0x4D42;
	int64_t dataOffset = -1; // -1: right after the colour table
	uint32_t infoSize = 40;
	uint32_t width = 1;
	uint32_t height = 1;
	uint32_t planes = 1;
	uint32_t bits = 24;
	uint32_t compression = 0;
	uint32_t colorsUsed = 0;
};

/** Headers, then the colour table and rows given as the body. */
Bytes bmpFile(const BmpSpec& spec, const Bytes& table, const Bytes& rows);

struct Pvr3Spec
{
	uint32_t formatLow = 0;
	uint32_t formatHigh = 0;
	uint32_t width = 1;
	uint32_t height = 1;
	uint32_t depth = 1;
	uint32_t surfaces = 1;
	uint32_t faces = 1;
	uint32_t mips = 1;
	uint32_t metadata = 0;
};

/** 52-byte header, metadata bytes (0xEE) and the pixel data. */
Bytes pvr3File(const Pvr3Spec& spec, const Bytes& data);

struct Pvr2Spec
{
	uint32_t headerLength = 52;
	uint32_t width = 1;
	uint32_t height = 1;
	uint32_t mipCount = 0;
	uint32_t flags = 0x12;
	uint32_t bitsPerPixel = 32;
	uint32_t surfaces = 1;
};

Bytes pvr2File(const Pvr2Spec& spec, const Bytes& data);

/** Channel letters or bit counts packed one per byte, first in the low byte. */
uint32_t pvrLetters(const char* text);
uint32_t pvrBits(int a, int b = 0, int c = 0, int d = 0);

// --- JPEG --------------------------------------------------------------------

/** Encodes with libjpeg; components 1 (gray) or 3 (RGB bytes); progressive: libjpeg's own progression. */
Bytes jpegFile(int width, int height, int components, const Bytes& pixels, int quality = 90,
	bool progressive = false);

// --- Reading -------------------------------------------------------------------

lang::Ptr<img::ImageReader> openImage(const Bytes& file, io::FileFormat kind,
	const std::string& name = "");

/** Reads every level of the reader into tightly packed buffers of format. */
std::vector<Bytes> readLevels(img::ImageReader& reader, gr::SurfaceFormat format);

/** Reads every level of the file into tightly packed buffers of format. */
std::vector<Bytes> readLevels(const Bytes& file, io::FileFormat kind, gr::SurfaceFormat format,
	const std::string& name = "");

/** Level 0 only. */
Bytes readImage(const Bytes& file, io::FileFormat kind, gr::SurfaceFormat format,
	const std::string& name = "");

/** Pixels of an A8R8G8B8 buffer as 0xAARRGGBB words. */
std::vector<uint32_t> argbWords(const Bytes& pixels);

/**
 * The message of the io::IOException that f throws; "no exception" or
 * "other exception: ..." otherwise, so a mismatch shows what happened.
 */
template <class F>
std::string ioFailure(F&& f)
{
	try
	{
		f();
	}
	catch (const io::IOException& e)
	{
		return e.what();
	}
	catch (const std::exception& e)
	{
		return std::string("other exception: ") + e.what();
	}
	return "no exception";
}

} // imgtest

#endif
