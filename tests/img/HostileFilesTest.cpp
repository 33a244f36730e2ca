// Files built to break the readers: each must end in io::IOException, or
// decode within its buffers (the sanitizer build checks that no read or
// write strays and nothing leaks).
#include "ImageFiles.h"
#include "support/CpuTime.h"
#include "support/JpegForge.h"
#include "support/PngForge.h"
#include <img/ImageReader.h>
#include <gtest/gtest.h>
#include <atomic>
#include <cstdio>
#include <memory>

using namespace imgtest;
using gr::SurfaceFormat;

namespace
{

// Reads every level the way the contexts do, into A8R8G8B8. The buffer is
// left uninitialised: a header that claims a huge image (within the size
// limit) then costs address space, not memory, until its pixels arrive.
void readEverything(const Bytes& file, io::FileFormat kind)
{
	lang::Ptr<img::ImageReader> reader = openImage(file, kind, "hostile");
	const SurfaceFormat format(SurfaceFormat::SURFACE_A8R8G8B8);
	// Width and height are read again for each level, since each level has its own size.
	for (int i = 0; i < reader->mipLevels(); ++i)
	{
		const int w = reader->surfaceWidth();
		const int h = reader->surfaceHeight();
		std::unique_ptr<uint8_t[]> pixels(new uint8_t[format.getMemoryUsage(w, h)]);
		// The pitch is one tightly packed A8R8G8B8 row.
		reader->readSurface(pixels.get(), int(format.getMemoryUsage(w, 1)), w, h, format, nullptr,
			SurfaceFormat());
	}
}

Bytes cut(const Bytes& file, size_t size)
{
	// A size past the end gives the whole file instead of reading beyond it.
	return Bytes(file.begin(), file.begin() + long(std::min(size, file.size())));
}

Bytes pngOfSize(uint32_t width, uint32_t height)
{
	Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
	Bytes ihdr;
	put32BE(ihdr, width);
	put32BE(ihdr, height);
	// Bit depth 8, colour type 6 (RGBA), no interlace. Every chunk gets a proper length and CRC,
	// and IDAT always holds the same five bytes whatever size the header claims.
	append(ihdr, {8, 6, 0, 0, 0});
	pngChunk(file, "IHDR", ihdr);
	pngChunk(file, "IDAT", {0x78, 0x9C, 0x63, 0x00, 0x00});
	pngChunk(file, "IEND", Bytes());
	return file;
}

} // namespace

TEST(HostileFiles, EndInIOException)
{
	PngSpec rgba;
	rgba.width = 8;
	rgba.height = 8;
	rgba.colorType = 6;
	// Eight RGBA rows of 8 pixels, 32 bytes each.
	rgba.rows.assign(8, Bytes(32, 0x11));
	const Bytes png = pngFile(rgba);

	Bytes jpegPixels(32 * 32 * 3);
	// i * 13 wraps modulo 256, giving the encoder varied samples.
	for (size_t i = 0; i < jpegPixels.size(); ++i)
		jpegPixels[i] = uint8_t(i * 13);
	const Bytes jpeg = jpegFile(32, 32, 3, jpegPixels);

	Pvr3Spec pvr;
	pvr.formatHigh = pvrBits(8, 8, 8, 8);
	pvr.formatLow = pvrLetters("rgba");
	pvr.width = pvr.height = 4;
	// Copies the base 4x4 RGBA spec, applies one change and appends 256 zero bytes of data.
	auto pvr3 = [&](auto change) {
		Pvr3Spec spec = pvr;
		change(spec);
		return pvr3File(spec, Bytes(256, 0));
	};

	TgaSpec tga;
	tga.width = tga.height = 2;
	tga.depth = 8;
	tga.colorMapType = 1;
	tga.colorMapLength = 4;
	// An entry size of 33 bits, which still fits the header's single byte.
	tga.colorMapEntryBits = 33;

	BmpSpec bmp;
	bmp.width = bmp.height = 2;
	// Offset 10 lies inside the 14-byte file header, so bmpFile adds no padding and the rows still
	// follow the headers.
	bmp.dataOffset = 10;

	struct Case
	{
		const char* what;
		io::FileFormat kind;
		Bytes file;
	};
	// Each case is one fault in an otherwise well-formed file: a cut, a size or count far past the
	// data, or a header field out of range.
	std::vector<Case> cases = {
		{"PNG cut after the signature", io::FileFormat::PNG, cut(png, 8)},
		{"PNG cut in the header", io::FileFormat::PNG, cut(png, 20)},
		{"PNG cut in the data", io::FileFormat::PNG, cut(png, png.size() - 20)},
		{"PNG 100000 x 100000", io::FileFormat::PNG, pngOfSize(100000, 100000)},
		{"PNG 2^31 - 1 wide", io::FileFormat::PNG, pngOfSize(0x7FFFFFFF, 1)},
		{"PNG 16384 x 16384 with no data", io::FileFormat::PNG, pngOfSize(16384, 16384)},
		{"JPEG cut in the header", io::FileFormat::JPG, cut(jpeg, 100)},
		{"JPEG of 2 bytes", io::FileFormat::JPG, cut(jpeg, 2)},
		{"PVR 2^20 wide", io::FileFormat::PVR, pvr3([](Pvr3Spec& s) { s.width = 1u << 20; })},
		{"PVR 16384 x 16384 with no data", io::FileFormat::PVR, pvr3([](Pvr3Spec& s) { s.width = s.height = 16384; })},
		{"PVR faces past the surface list", io::FileFormat::PVR, pvr3([](Pvr3Spec& s) { s.faces = 6; })},
		{"PVR metadata of 2^32 - 1", io::FileFormat::PVR, pvr3([](Pvr3Spec& s) { s.metadata = 0xFFFFFFFFu; })},
		{"PVR metadata of 2^31 - 1", io::FileFormat::PVR, pvr3([](Pvr3Spec& s) { s.metadata = 0x7FFFFFFFu; })},
		{"PVR 2^32 - 1 surfaces", io::FileFormat::PVR, pvr3([](Pvr3Spec& s) { s.surfaces = 0xFFFFFFFFu; })},
		{"PVR 2^20 slices", io::FileFormat::PVR, pvr3([](Pvr3Spec& s) { s.depth = 1u << 20; })},
		{"PVR no surfaces", io::FileFormat::PVR, pvr3([](Pvr3Spec& s) { s.surfaces = 0; })},
		{"PVR legacy header length 2^32 - 1", io::FileFormat::PVR,
			pvr2File([] { Pvr2Spec s; s.headerLength = 0xFFFFFFFFu; return s; }(), Bytes(256, 0))},
		{"PVR legacy header length 8", io::FileFormat::PVR,
			pvr2File([] { Pvr2Spec s; s.headerLength = 8; return s; }(), Bytes(256, 0))},
		{"PVR legacy 2^32 mips, 2 surfaces", io::FileFormat::PVR,
			pvr2File([] { Pvr2Spec s; s.mipCount = 0xFFFFFFFFu; s.surfaces = 2; return s; }(), Bytes(256, 0))},
		{"TGA colour-map entries of 33 bits", io::FileFormat::TGA, tgaFile(tga, Bytes(64, 0))},
		{"TGA depth 40", io::FileFormat::TGA, tgaFile([] { TgaSpec s; s.depth = 40; s.imageType = 10; return s; }(), Bytes(64, 0x85))},
		{"TGA run-length data cut", io::FileFormat::TGA, tgaFile([] { TgaSpec s; s.width = 100; s.imageType = 10; return s; }(), {0x7F, 1, 2, 3})},
		{"BMP data offset before the pixels (negative skip)", io::FileFormat::BMP, bmpFile(bmp, Bytes(), Bytes(16, 0))},
		{"BMP 65535 x 65535", io::FileFormat::BMP, bmpFile([] { BmpSpec s; s.width = s.height = 0xFFFF; return s; }(), Bytes(), Bytes(16, 0))},
	};

	// Each file is read through all its levels. Only the kind of exception is checked, not its
	// message.
	for (const Case& c : cases)
	{
		const std::string message = ioFailure([&] { readEverything(c.file, c.kind); });
		EXPECT_NE("no exception", message) << c.what;
		// ioFailure reports any other exception type with the prefix "other exception", which
		// fails here.
		EXPECT_EQ(std::string::npos, message.find("other exception")) << c.what << ": " << message;
	}
}

TEST(HostileFiles, SixteenBitPngIsStrippedToEightBits)
{
	// 16-bit samples used to be written into a surface sized for 8 bits.
	PngSpec spec;
	spec.width = 64;
	spec.height = 64;
	spec.bitDepth = 16;
	spec.colorType = 6;
	// 64 pixels of 4 samples at 2 bytes each, high byte first.
	spec.rows.assign(64, Bytes(64 * 8, 0));
	for (Bytes& row : spec.rows)
		for (size_t i = 0; i < row.size(); i += 2)
			row[i] = uint8_t(i / 2);
	const Bytes pixels = readImage(pngFile(spec), io::FileFormat::PNG, SurfaceFormat::SURFACE_A8B8G8R8);
	// The buffer is sized for 8-bit samples: 4 bytes a pixel.
	ASSERT_EQ(64u * 64 * 4, pixels.size());
	// Only the first row is checked; its bytes must come out in the file's R, G, B, A order.
	for (size_t i = 0; i < 64 * 4; ++i)
		EXPECT_EQ(uint8_t(i), pixels[i]);
}

// A caller's budget of CPU time, or its flag set by another thread, ends a
// read however long the file would take: thousands of scans, or image data
// that goes on for gigabytes (read whole, these took 2 and 23 s).
TEST(HostileFiles, AReadPastItsBudgetIsAbandoned)
{
	pngforge::Spec pastTheEnd;
	pastTheEnd.pastLastRow = 8000000000;
	const struct
	{
		const char* what;
		io::FileFormat kind;
		Bytes file;
		std::string overBudget;
		std::string calledOff;
	} cases[] = {
		{"JPEG of 5000 scans", io::FileFormat::JPG, jpegforge::progressive(512, 512, 3, 4990),
			"JPEG j not read: the read took more than 0.05 s of CPU time", "JPEG j not read: the read was called off"},
		{"PNG with 8 GB past the last row", io::FileFormat::PNG, pngforge::file(pastTheEnd),
			"PNG reading failed while loading \"j\": the read took more than 0.05 s of CPU time",
			"PNG reading failed while loading \"j\": the read was called off"},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.what);
		// The flag stays false for the first read, so only the time budget can stop it.
		std::atomic<bool> cancel{false};
		img::ImageReader::Limits limits;
		limits.maxSeconds = 0.05;
		limits.cancel = &cancel;
		auto read = [&] {
			// Each call builds a new reader on a new stream, so both attempts start from the first
			// byte.
			img::ImageReader reader(new NamedStream(c.file, "j"), c.kind, limits);
			readLevels(reader, SurfaceFormat::SURFACE_A8B8G8R8);
		};
		const double start = testsupport::threadSeconds();
		EXPECT_EQ(c.overBudget, ioFailure(read));
		const double seconds = testsupport::threadSeconds() - start;
		std::printf("%s: abandoned after %.3f s\n", c.what, seconds);
		// The 1 s bound leaves room above the 0.05 s budget and is still far below the full read
		// times of 2 and 23 s.
		EXPECT_LT(seconds, 1.0);
		// The flag is set before the second read starts, so that read must end with the called-off
		// message, not the budget one.
		cancel = true;
		EXPECT_EQ(c.calledOff, ioFailure(read));
	}
}
