/*
 * Builds image files byte by byte for the reader tests and reads them back through
 * img::ImageReader. Little- and big-endian writers feed the PNG, TGA, BMP and PVR builders, which
 * write header fields as given so that tests can bend any of them. JPEG encoding and PNG chunk
 * framing go to the jpegforge and pngforge helpers. NamedStream, FailingStream and RecordingOutput
 * are the streams tests read from and write to. openImage, readLevels and readImage turn a file
 * into one tightly packed buffer per level.
 */
#include "ImageFiles.h"
#include "support/JpegForge.h"
#include "support/PngForge.h"
#include <io/IOException.h>
#include <lang/Format.h>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>
#include <stdexcept>
#include <zlib.h>

namespace imgtest
{

void put16(Bytes& b, uint32_t v)
{
	// Little-endian, low byte first; only the low 16 bits of v are kept.
	b.push_back(uint8_t(v));
	b.push_back(uint8_t(v >> 8));
}

void put32(Bytes& b, uint32_t v)
{
	// Low half first: 0x12345678 gives 78 56 34 12.
	put16(b, v & 0xFFFF);
	put16(b, v >> 16);
}

void put16BE(Bytes& b, uint32_t v)
{
	b.push_back(uint8_t(v >> 8));
	b.push_back(uint8_t(v));
}

void put32BE(Bytes& b, uint32_t v)
{
	// High half first: 0x12345678 gives 12 34 56 78.
	put16BE(b, v >> 16);
	put16BE(b, v & 0xFFFF);
}

void append(Bytes& b, const Bytes& more)
{
	b.insert(b.end(), more.begin(), more.end());
}

NamedStream::NamedStream(const Bytes& bytes, const std::string& name) :
	io::ByteArrayInputStream(bytes.data(), int(bytes.size()))
{
	setName(name);
}

FailingStream::FailingStream(const Bytes& bytes) :
	io::ByteArrayInputStream(bytes.data(), int(bytes.size()))
{
}

int FailingStream::read(void* data, int size)
{
	// A read is never shortened. Asking for even one byte more than is left throws, while a read
	// that ends exactly at the end succeeds.
	if (io::ByteArrayInputStream::available() < size)
		throw io::IOException(lang::Format("network down"));
	return io::ByteArrayInputStream::read(data, size);
}

void RecordingOutput::write(const void* data, int size)
{
	// The limit counts everything already written plus this write. With failAfter 100 and 90 bytes
	// written, a write of 10 succeeds and one of 11 throws, and the failed write records nothing.
	if (failAfter >= 0 && long(bytes.size()) + size > failAfter)
		throw io::IOException(lang::Format("disk full"));
	writes.push_back(size);
	const uint8_t* p = static_cast<const uint8_t*>(data);
	bytes.insert(bytes.end(), p, p + size);
}

// --- PNG ---------------------------------------------------------------------

void pngChunk(Bytes& file, const char* type, const Bytes& data)
{
	pngforge::chunk(file, type, data);
}

namespace
{

int channels(int colorType)
{
	// Samples per pixel by PNG colour type: 2 is RGB, 4 is gray with alpha, 6 is RGBA; gray (0)
	// and palette (3) have one sample.
	switch (colorType)
	{
	case 2: return 3;
	case 4: return 2;
	case 6: return 4;
	default: return 1;
	}
}

// Adam7 passes: x start, y start, x step, y step.
const int ADAM7[7][4] = {
	{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

} // namespace

Bytes pngFile(const PngSpec& spec)
{
	Bytes raw;
	if (!spec.interlaced)
	{
		for (const Bytes& row : spec.rows)
		{
			// Filter type 0 (none) before each row, so the row bytes are stored as given.
			raw.push_back(0);
			append(raw, row);
		}
	}
	else
	{
		// Pixels of any size, taken bit by bit (most significant bit first)
		// from the full rows and packed again into the pass rows.
		const int pixelBits = channels(spec.colorType) * spec.bitDepth;
		// Each row of spec.rows must hold at least width * pixelBits bits. A 16-bit RGBA pixel is
		// 64 bits and a 2-bit gray pixel 2 bits, so several pixels may share a byte.
		for (const auto& pass : ADAM7)
		{
			for (int y = pass[1]; y < spec.height; y += pass[3])
			{
				Bytes row;
				size_t outBit = 0;
				for (int x = pass[0]; x < spec.width; x += pass[2])
					for (int b = 0; b < pixelBits; ++b, ++outBit)
					{
						const size_t inBit = size_t(x) * pixelBits + b;
						const int bit = (spec.rows[y][inBit / 8] >> (7 - inBit % 8)) & 1;
						if (outBit % 8 == 0)
							row.push_back(0);
						// The last byte of a pass row stays zero-padded where its bits run out.
						row.back() = uint8_t(row.back() | (bit << (7 - outBit % 8)));
					}
				// A pass with no pixels in this row, such as the one starting at x 4 in an image 3
				// wide, gets neither a row nor a filter byte.
				if (row.empty())
					continue;
				raw.push_back(0);
				append(raw, row);
			}
		}
	}

	// compressBound gives the largest possible output. compress writes a zlib stream, the form
	// IDAT holds, and reports its real size for the resize.
	uLongf packedSize = compressBound(uLong(raw.size()));
	Bytes packed(packedSize);
	// A failure throws std::runtime_error, which ioFailure reports as an other exception.
	if (compress(packed.data(), &packedSize, raw.data(), uLong(raw.size())) != Z_OK)
		throw std::runtime_error("zlib compress failed");
	packed.resize(packedSize);

	Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
	Bytes ihdr;
	put32BE(ihdr, uint32_t(spec.width));
	put32BE(ihdr, uint32_t(spec.height));
	ihdr.push_back(uint8_t(spec.bitDepth));
	ihdr.push_back(uint8_t(spec.colorType));
	// Compression method 0 and filter method 0, then the interlace method, 1 meaning Adam7.
	ihdr.push_back(0);
	ihdr.push_back(0);
	ihdr.push_back(spec.interlaced ? 1 : 0);
	pngChunk(file, "IHDR", ihdr);
	// PLTE comes before tRNS and both before IDAT, the chunk order PNG requires. tRNS is written
	// whenever hasTransparency is set, even with an empty payload.
	if (!spec.palette.empty())
		pngChunk(file, "PLTE", spec.palette);
	if (spec.hasTransparency)
		pngChunk(file, "tRNS", spec.transparency);
	pngChunk(file, "IDAT", packed);
	pngChunk(file, "IEND", Bytes());
	return file;
}

// --- TGA, BMP, PVR -----------------------------------------------------------

Bytes tgaFile(const TgaSpec& s, const Bytes& body)
{
	Bytes b;
	b.push_back(uint8_t(s.idLength));
	b.push_back(uint8_t(s.colorMapType));
	b.push_back(uint8_t(s.imageType));
	put16(b, uint32_t(s.colorMapFirst));
	put16(b, uint32_t(s.colorMapLength));
	b.push_back(uint8_t(s.colorMapEntryBits));
	// The two zero words are the x and y origin of the image.
	put16(b, 0);
	put16(b, 0);
	put16(b, uint32_t(s.width));
	put16(b, uint32_t(s.height));
	b.push_back(uint8_t(s.depth));
	b.push_back(uint8_t(s.descriptor));
	// idLength bytes of 0xAA fill the identification field.
	b.insert(b.end(), size_t(s.idLength), 0xAA);
	append(b, body);
	return b;
}

Bytes bmpFile(const BmpSpec& s, const Bytes& table, const Bytes& rows)
{
	// A negative dataOffset puts the pixels right after the table.
	const int64_t offset = s.dataOffset >= 0 ? s.dataOffset : int64_t(14 + s.infoSize + table.size());
	Bytes b;
	put16(b, s.id);
	// The size field counts headers, table and rows, but not padding added up to the offset.
	put32(b, uint32_t(14 + s.infoSize + table.size() + rows.size()));
	put32(b, 0);
	put32(b, uint32_t(offset));
	put32(b, s.infoSize);
	if (s.infoSize == 12)
	{
		// The 12-byte core header has 16-bit fields, so values above 0xFFFF are cut.
		put16(b, s.width);
		put16(b, s.height);
		put16(b, s.planes);
		put16(b, s.bits);
	}
	else
	{
		Bytes info;
		put32(info, s.width);
		put32(info, s.height);
		put16(info, s.planes);
		put16(info, s.bits);
		put32(info, s.compression);
		put32(info, 0);  // image size
		put32(info, 0);  // x resolution
		put32(info, 0);  // y resolution
		put32(info, s.colorsUsed);
		put32(info, 0);  // important colours
		// The info block after its 4-byte size field is fitted to infoSize. The 36 bytes written
		// are exactly 40 - 4; 64 pads to 60 with zeros, and 8 keeps only the 4-byte width.
		info.resize(s.infoSize >= 4 ? s.infoSize - 4 : 0, 0);
		append(b, info);
	}
	append(b, table);
	// Anything between the table and the data offset is padding.
	if (int64_t(b.size()) < offset)
		b.resize(size_t(offset), 0x77);
	// When the offset points inside what is already written, nothing is padded and the rows follow
	// the table anyway.
	append(b, rows);
	return b;
}

Bytes pvr3File(const Pvr3Spec& s, const Bytes& data)
{
	Bytes b;
	// The 13 header words make up the 52 bytes.
	put32(b, 0x03525650);
	put32(b, 0);
	put32(b, s.formatLow);
	put32(b, s.formatHigh);
	put32(b, 0);
	put32(b, 0);
	put32(b, s.height);
	put32(b, s.width);
	put32(b, s.depth);
	put32(b, s.surfaces);
	put32(b, s.faces);
	put32(b, s.mips);
	put32(b, s.metadata);
	// Metadata bytes are written only for sizes below 4096, so a huge metadata size exists only as
	// a header value in a small file.
	if (s.metadata < 4096)
		b.insert(b.end(), s.metadata, 0xEE);
	append(b, data);
	return b;
}

Bytes pvr2File(const Pvr2Spec& s, const Bytes& data)
{
	Bytes b;
	put32(b, s.headerLength);
	put32(b, s.height);
	put32(b, s.width);
	put32(b, s.mipCount);
	put32(b, s.flags);
	// The data size field always matches the data given.
	put32(b, uint32_t(data.size()));
	put32(b, s.bitsPerPixel);
	put32(b, 0);
	put32(b, 0);
	put32(b, 0);
	put32(b, 0);
	put32(b, 0x21525650);
	put32(b, s.surfaces);
	append(b, data);
	return b;
}

uint32_t pvrLetters(const char* text)
{
	uint32_t word = 0;
	// First character in the low byte: "rgba" gives 'r' | 'g' << 8 | 'b' << 16 | 'a' << 24.
	for (int i = 0; text[i]; ++i)
		word |= uint32_t(uint8_t(text[i])) << (8 * i);
	return word;
}

uint32_t pvrBits(int a, int b, int c, int d)
{
	// pvrBits(8, 8, 8, 8) is 0x08080808.
	return uint32_t(a) | (uint32_t(b) << 8) | (uint32_t(c) << 16) | (uint32_t(d) << 24);
}

// --- JPEG --------------------------------------------------------------------

Bytes jpegFile(int width, int height, int components, const Bytes& pixels, int quality, bool progressive)
{
	return jpegforge::encoded(width, height, components, pixels, [&](jpeg_compress_struct& cinfo) {
		// TRUE limits the quantisation tables to baseline values.
		jpeg_set_quality(&cinfo, quality, TRUE);
		if (progressive)
			jpeg_simple_progression(&cinfo);
	});
}

// --- Reading -------------------------------------------------------------------

lang::Ptr<img::ImageReader> openImage(const Bytes& file, io::FileFormat kind,
	const std::string& name)
{
	lang::Ptr<io::InputStream> stream = new NamedStream(file, name);
	return new img::ImageReader(stream, kind);
}

std::vector<Bytes> readLevels(img::ImageReader& reader, gr::SurfaceFormat format)
{
	std::vector<Bytes> levels;
	for (int i = 0; i < reader.mipLevels(); ++i)
	{
		// Sizes are read for each level, since each level has its own width and height.
		const int w = reader.surfaceWidth();
		const int h = reader.surfaceHeight();
		// The buffer is zero-filled, so any bytes the reader leaves alone read as 0.
		Bytes pixels(format.getMemoryUsage(w, h), 0);
		reader.readSurface(pixels.data(), int(format.getMemoryUsage(w, 1)), w, h, format, nullptr,
			gr::SurfaceFormat());
		levels.push_back(pixels);
	}
	return levels;
}

std::vector<Bytes> readLevels(const Bytes& file, io::FileFormat kind, gr::SurfaceFormat format,
	const std::string& name)
{
	return readLevels(*openImage(file, kind, name), format);
}

Bytes readImage(const Bytes& file, io::FileFormat kind, gr::SurfaceFormat format,
	const std::string& name)
{
	// at(0) throws std::out_of_range when the reader reports no levels.
	return readLevels(file, kind, format, name).at(0);
}

std::vector<uint32_t> argbWords(const Bytes& pixels)
{
	std::vector<uint32_t> words(pixels.size() / 4);
	// Each pixel's bytes are read in memory order, first byte lowest: 01 02 03 FF gives
	// 0xFF030201. A trailing partial pixel is dropped.
	for (size_t i = 0; i < words.size(); ++i)
		words[i] = uint32_t(pixels[i * 4]) | (uint32_t(pixels[i * 4 + 1]) << 8) |
			(uint32_t(pixels[i * 4 + 2]) << 16) | (uint32_t(pixels[i * 4 + 3]) << 24);
	return words;
}

} // imgtest
