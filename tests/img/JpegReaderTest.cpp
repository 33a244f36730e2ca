#include "ImageFiles.h"
#include "support/JpegForge.h"
#include <img/ImageReader.h>
#include <lang/log.h>
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>

using namespace imgtest;
using gr::SurfaceFormat;

namespace
{

// Smooth RGB gradient: survives JPEG compression closely.
Bytes gradient(int width, int height)
{
	Bytes pixels;
	for (int y = 0; y < height; ++y)
		for (int x = 0; x < width; ++x)
			append(pixels, {uint8_t(x * 255 / width), uint8_t(y * 255 / height), 0x80});
	return pixels;
}

// Noise compresses badly, so the file spans several 4096-byte stream reads.
Bytes noise(int width, int height)
{
	Bytes pixels(size_t(width) * height * 3);
	uint32_t state = 12345;
	for (uint8_t& p : pixels)
	{
		state = state * 1103515245u + 12345u;
		p = uint8_t(state >> 16);
	}
	return pixels;
}

int maxDifference(const Bytes& a, const Bytes& b)
{
	int worst = 0;
	for (size_t i = 0; i < a.size() && i < b.size(); ++i)
		worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
	return worst;
}

// Offset of the first start-of-scan marker.
size_t startOfScan(const Bytes& file)
{
	for (size_t i = 0; i + 1 < file.size(); ++i)
		if (file[i] == 0xFF && file[i + 1] == 0xDA)
			return i;
	return file.size();
}

class LogRecorder : public lang::log::Listener
{
public:
	LogRecorder() { lang::log::addListener(this); }
	~LogRecorder() { lang::log::removeListener(this); }
	void onLogEvent(const lang::log::Event& event) override { messages.push_back(event.message); }

	bool contains(const std::string& text) const
	{
		for (const std::string& m : messages)
			if (m.find(text) != std::string::npos)
				return true;
		return false;
	}

	std::vector<std::string> messages;
};

} // namespace

TEST(JpegReader, DecodesRgbRows)
{
	const Bytes pixels = gradient(33, 17);
	const Bytes file = jpegFile(33, 17, 3, pixels, 100);
	lang::Ptr<img::ImageReader> reader = openImage(file, io::FileFormat::JPG);
	EXPECT_EQ(SurfaceFormat::SURFACE_B8G8R8, reader->format().type());
	EXPECT_EQ(33, reader->surfaceWidth());
	EXPECT_EQ(17, reader->surfaceHeight());
	EXPECT_EQ(1, reader->mipLevels());

	Bytes out(pixels.size());
	reader->readSurface(out.data(), 33 * 3, 33, 17, SurfaceFormat::SURFACE_B8G8R8, nullptr, SurfaceFormat());
	EXPECT_LE(maxDifference(pixels, out), 10);

	EXPECT_EQ("No surface 1 in ByteArrayInputStream, it has 1", ioFailure([&] {
		reader->readSurface(out.data(), 33 * 3, 33, 17, SurfaceFormat::SURFACE_B8G8R8, nullptr, SurfaceFormat());
	}));
}

TEST(JpegReader, ConvertsRowsIntoTheRequestedFormat)
{
	const Bytes pixels(4 * 4 * 3, 0x80);
	const Bytes out = readImage(jpegFile(4, 4, 3, pixels, 100), io::FileFormat::JPG,
		SurfaceFormat::SURFACE_A8R8G8B8);
	for (uint32_t word : argbWords(out))
	{
		EXPECT_EQ(0xFFu, word >> 24);
		EXPECT_NEAR(0x80, int(word & 0xFF), 2);
	}
}

TEST(JpegReader, FilesItCannotDecode)
{
	const LogRecorder log;
	const Bytes rgb = jpegFile(16, 16, 3, gradient(16, 16));
	const Bytes gray = jpegFile(16, 16, 1, Bytes(16 * 16, 0x40));
	const Bytes cmyk = jpegforge::encoded(16, 16, 4, Bytes(16 * 16 * 4, 0x40), nullptr);
	const Bytes ycck = jpegforge::encoded(16, 16, 4, Bytes(16 * 16 * 4, 0x40),
		[](jpeg_compress_struct& cinfo) { jpeg_set_colorspace(&cinfo, JCS_YCCK); });
	Bytes huge = rgb;
	for (size_t i = 0; i + 8 < huge.size(); ++i)
		if (huge[i] == 0xFF && huge[i + 1] == 0xC0)
		{
			// Start of frame: height and width become 60000.
			huge[i + 5] = 0xEA;
			huge[i + 6] = 0x60;
			huge[i + 7] = 0xEA;
			huge[i + 8] = 0x60;
			break;
		}

	struct Case
	{
		const char* what;
		Bytes file;
		std::string failure;
	};
	const std::string failed = "JPEG j.jpg reading failed";
	const Case cases[] = {
		{"empty", Bytes(), failed},
		{"not a JPEG", pngFile(PngSpec()), failed},
		// Refused for their colour space, which the failure names.
		{"grayscale", gray, "Grayscale JPG (j.jpg) is not supported"},
		{"CMYK", cmyk, "CMYK JPG (j.jpg) is not supported"},
		{"YCCK", ycck, "YCCK JPG (j.jpg) is not supported"},
		{"cut before the scan", Bytes(rgb.begin(), rgb.begin() + long(startOfScan(rgb))), failed},
		{"60000 x 60000", huge, failed},
	};
	for (const Case& c : cases)
		EXPECT_EQ(c.failure, ioFailure([&] { openImage(c.file, io::FileFormat::JPG, "j.jpg"); })) << c.what;
	EXPECT_TRUE(log.contains("Grayscale JPG (j.jpg) is not supported"));
}

// libjpeg mends damage with a warning and reads on, filling in what is
// missing: the game's own files read as far as they go, a caller that
// wants files whole and sound gets the first warning as the failure.
TEST(JpegReader, DamageThatLibjpegMendsRefusesAFileThatMustBeSound)
{
	const Bytes pixels = noise(64, 64);
	const Bytes file = jpegFile(64, 64, 3, pixels, 90);
	const Bytes withRestarts = jpegforge::encoded(64, 64, 3, pixels,
		[](jpeg_compress_struct& cinfo) { cinfo.restart_interval = 1; });
	const size_t scan = jpegforge::scanData(file);
	auto cutAt = [&](int percent) {
		return Bytes(file.begin(), file.begin() + long(scan + (file.size() - scan) * size_t(percent) / 100));
	};
	const struct
	{
		const char* what;
		Bytes file;
		std::string damage; // what libjpeg says of it
	} cases[] = {
		{"cut at 2 % of the scan", cutAt(2), "Premature end of JPEG file"},
		{"cut at 50 % of the scan", cutAt(50), "Premature end of JPEG file"},
		{"cut at 99 % of the scan", cutAt(99), "Premature end of JPEG file"},
		{"header alone", cutAt(0), "Premature end of JPEG file"},
		{"noise as scan data", jpegforge::noisyScan(file, 20000), "Corrupt JPEG data"},
		{"restart markers out of order", jpegforge::restartsSwapped(withRestarts), "Corrupt JPEG data"},
		{"Huffman-coded file said to be arithmetic-coded", jpegforge::relabelledArithmetic(file), "Corrupt JPEG data"},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.what);
		Bytes out(pixels.size());
		auto read = [&](const img::ImageReader::Limits& limits) {
			img::ImageReader reader(new NamedStream(c.file, "j.jpg"), io::FileFormat::JPG, limits);
			reader.readSurface(out.data(), 64 * 3, 64, 64, SurfaceFormat::SURFACE_B8G8R8, nullptr, SurfaceFormat());
		};
		EXPECT_EQ("no exception", ioFailure([&] { read(img::ImageReader::Limits()); }));
		img::ImageReader::Limits sound;
		sound.refuseDamage = true;
		const std::string failure = ioFailure([&] { read(sound); });
		const std::string start = "JPEG j.jpg is damaged: " + c.damage;
		EXPECT_EQ(start, failure.substr(0, start.size())) << failure;
	}
	// A sound file, progressive ones too, is read as before.
	for (const Bytes& sound : {file, withRestarts, jpegFile(64, 64, 3, pixels, 90, true)})
	{
		img::ImageReader::Limits limits;
		limits.refuseDamage = true;
		img::ImageReader reader(new NamedStream(sound, "j.jpg"), io::FileFormat::JPG, limits);
		Bytes out(pixels.size());
		EXPECT_EQ("no exception", ioFailure([&] {
			reader.readSurface(out.data(), 64 * 3, 64, 64, SurfaceFormat::SURFACE_B8G8R8, nullptr, SurfaceFormat());
		}));
	}
}

TEST(JpegReader, FileCutInTheScanDecodesWithTheRestFilledIn)
{
	const Bytes pixels = gradient(64, 64);
	const Bytes file = jpegFile(64, 64, 3, pixels, 100);
	const Bytes cut(file.begin(), file.begin() + long(startOfScan(file) + (file.size() - startOfScan(file)) / 2));
	Bytes out(pixels.size());
	lang::Ptr<img::ImageReader> reader = openImage(cut, io::FileFormat::JPG);
	EXPECT_NO_THROW(reader->readSurface(out.data(), 64 * 3, 64, 64, SurfaceFormat::SURFACE_B8G8R8, nullptr,
		SurfaceFormat()));
	// The first rows arrived whole.
	EXPECT_LE(maxDifference(Bytes(pixels.begin(), pixels.begin() + 64 * 3 * 8),
		Bytes(out.begin(), out.begin() + 64 * 3 * 8)), 4);
}

TEST(JpegReader, StreamExceptionsReachTheCallerUnchanged)
{
	const Bytes file = jpegFile(128, 128, 3, noise(128, 128), 100);
	ASSERT_GT(file.size(), 3 * 4096u);

	// In the header: the first read already fails.
	lang::Ptr<io::InputStream> early = new FailingStream(Bytes(file.begin(), file.begin() + 100));
	EXPECT_EQ("network down", ioFailure([&] { img::ImageReader reader(early, io::FileFormat::JPG); }));

	// In the rows: the constructor read one block, readSurface needs more.
	lang::Ptr<io::InputStream> late = new FailingStream(Bytes(file.begin(), file.begin() + 4096 + 100));
	lang::Ptr<img::ImageReader> reader = new img::ImageReader(late, io::FileFormat::JPG);
	Bytes out(128 * 128 * 3);
	EXPECT_EQ("network down", ioFailure([&] {
		reader->readSurface(out.data(), 128 * 3, 128, 128, SurfaceFormat::SURFACE_B8G8R8, nullptr,
			SurfaceFormat());
	}));
	// The decoder is gone; asking again is a clean failure.
	EXPECT_EQ("JPEG ByteArrayInputStream reading failed", ioFailure([&] {
		reader->readSurface(out.data(), 128 * 3, 128, 128, SurfaceFormat::SURFACE_B8G8R8, nullptr,
			SurfaceFormat());
	}));
}

// A file of several scans is decoded whole when the decoder starts, so the
// constructor must not start it: the caller holds the header against its
// own limits first. What the header shows is refused there. The stream
// gives the first block (the header) and fails on the next read, so what
// reads past the header fails with the stream.
TEST(JpegReader, TheConstructorReadsTheHeaderOnly)
{
	const Bytes colour = jpegFile(128, 128, 3, noise(128, 128), 100, true);
	const Bytes greyNoise = noise(256, 256);
	const Bytes grey = jpegFile(256, 256, 1, Bytes(greyNoise.begin(), greyNoise.begin() + 256 * 256), 100, true);
	Bytes twelveBits = colour;
	for (size_t i = 0; i + 4 < twelveBits.size(); ++i)
		if (twelveBits[i] == 0xFF && twelveBits[i + 1] == 0xC2)
		{
			twelveBits[i + 4] = 12;
			break;
		}
	const struct
	{
		const char* what;
		Bytes file;
		std::string opened; // what the constructor throws, or "no exception"
		std::string read;   // then what readSurface throws
	} cases[] = {
		{"progressive colour", colour, "no exception", "network down"},
		{"progressive grey", grey, "Grayscale JPG (ByteArrayInputStream) is not supported", ""},
		{"progressive, 12 bits a sample", twelveBits, "JPEG ByteArrayInputStream reading failed", ""},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.what);
		ASSERT_GT(c.file.size(), 3 * 4096u);
		lang::Ptr<io::InputStream> stream = new FailingStream(Bytes(c.file.begin(), c.file.begin() + 4096 + 100));
		lang::Ptr<img::ImageReader> reader;
		EXPECT_EQ(c.opened, ioFailure([&] { reader = new img::ImageReader(stream, io::FileFormat::JPG); }));
		if (!reader)
			continue;
		EXPECT_EQ(128, reader->surfaceWidth());
		EXPECT_EQ(128, reader->surfaceHeight());
		Bytes out(128 * 128 * 3);
		EXPECT_EQ(c.read, ioFailure([&] {
			reader->readSurface(out.data(), 128 * 3, 128, 128, SurfaceFormat::SURFACE_B8G8R8, nullptr,
				SurfaceFormat());
		}));
	}
}

// A caller that takes files from outside bounds their scans; without a
// bound (the game's own files) any number decodes.
TEST(JpegReader, ScansPastTheCallersBoundAreRefused)
{
	const struct
	{
		const char* what;
		Bytes file;
		int maxScans;
		std::string failure;
	} cases[] = {
		{"libjpeg's progression, 10 scans, bound 10", jpegforge::progressive(64, 64, 3), 10, "no exception"},
		{"11 scans, bound 10", jpegforge::progressive(64, 64, 3, 1), 10, "JPEG j.jpg has more than 10 scans"},
		{"1000 scans, no bound", jpegforge::progressive(64, 64, 3, 990), 0, "no exception"},
		{"one scan, bound 1", jpegFile(64, 64, 3, Bytes(64 * 64 * 3, 0x80)), 1, "no exception"},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.what);
		img::ImageReader::Limits limits;
		limits.maxScans = c.maxScans;
		img::ImageReader reader(new NamedStream(c.file, "j.jpg"), io::FileFormat::JPG, limits);
		Bytes out(64 * 64 * 3, 0);
		EXPECT_EQ(c.failure, ioFailure([&] {
			reader.readSurface(out.data(), 64 * 3, 64, 64, SurfaceFormat::SURFACE_B8G8R8, nullptr, SurfaceFormat());
		}));
		if (c.failure == "no exception")
		{
			EXPECT_LE(maxDifference(Bytes(out.size(), 0x80), out), 2);
		}
	}
}

TEST(JpegReader, ReaderDroppedBeforeItsSurfaceReleasesTheDecoder)
{
	// Checked by the leak sanitizer.
	lang::Ptr<img::ImageReader> reader = openImage(jpegFile(16, 16, 3, gradient(16, 16)), io::FileFormat::JPG);
	EXPECT_EQ(16, reader->surfaceWidth());
}
