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

namespace
{

/** The pixels of a 64 x 64 colour file, read as a caller from outside reads it; "" or the failure. */
std::string readSound(const Bytes& file, Bytes& out)
{
	img::ImageReader::Limits limits;
	limits.refuseDamage = true;
	out.assign(64 * 64 * 3, 0);
	return ioFailure([&] {
		img::ImageReader reader(new NamedStream(file, "j.jpg"), io::FileFormat::JPG, limits);
		reader.readSurface(out.data(), 64 * 3, 64, 64, SurfaceFormat::SURFACE_B8G8R8, nullptr, SurfaceFormat());
	});
}

/** The same, the read going on past every warning. */
Bytes readMended(const Bytes& file)
{
	Bytes out(64 * 64 * 3, 0);
	img::ImageReader reader(new NamedStream(file, "j.jpg"), io::FileFormat::JPG);
	reader.readSurface(out.data(), 64 * 3, 64, 64, SurfaceFormat::SURFACE_B8G8R8, nullptr, SurfaceFormat());
	return out;
}

/**
 * The first file, scanning the first restart interval, in which one
 * flipped bit leaves bytes of the interval unused: libjpeg decodes the
 * interval from the wrong bits, ends it early and skips the rest.
 */
Bytes flippedBeforeRestart(const Bytes& file)
{
	const size_t end = jpegforge::markerAt(file, 0xD0);
	for (size_t at = jpegforge::scanData(file); at < end; ++at)
	{
		if (file[at] == 0xFF || file[at - 1] == 0xFF || file[at] == 0xFE)
			continue;
		Bytes flipped = file;
		flipped[at] ^= 0x01;
		Bytes out;
		if (readSound(flipped, out).find("extraneous bytes before marker 0xd0") != std::string::npos)
			return flipped;
	}
	return Bytes();
}

} // namespace

// libjpeg warns about more than it mends: bytes skipped on the way to a
// marker outside a scan's data (3 left over before a table, padding that
// cameras write before the end) or a JFIF version it does not know leave
// every pixel as the file has it, and a caller that wants files whole and
// sound reads them as they are. What lost or changed pixels (data cut
// short or filled in, restart markers out of order, an interval read
// short of its data, scan parameters or a progression that do not fit, a
// colour transform guessed) is refused by name.
TEST(JpegReader, OnlyWarningsThatLostOrChangedPixelsRefuseASoundFile)
{
	const Bytes pixels = noise(64, 64);
	const Bytes file = jpegFile(64, 64, 3, pixels, 90);
	const Bytes withRestarts = jpegforge::encoded(64, 64, 3, pixels,
		[](jpeg_compress_struct& cinfo) { cinfo.restart_interval = 1; });
	const Bytes progressive = jpegFile(64, 64, 3, pixels, 90, true);
	const Bytes adobe = jpegforge::encoded(64, 64, 3, pixels,
		[](jpeg_compress_struct& cinfo) {
			// Without JFIF's marker, which would take precedence.
			cinfo.write_JFIF_header = FALSE;
			cinfo.write_Adobe_marker = TRUE;
		});
	const size_t scan = jpegforge::scanData(file);
	Bytes cutWithEnd(file.begin(), file.begin() + long(scan + (file.size() - scan) / 2));
	append(cutWithEnd, {0xFF, 0xD9});
	// Stuffed 0xFF bytes: longer than any code of the tables.
	Bytes onesScan(file.begin(), file.begin() + long(scan));
	for (int i = 0; i < 200; ++i)
		append(onesScan, {0xFF, 0x00});
	append(onesScan, {0xFF, 0xD9});
	// Before the marker that ends the first scan.
	Bytes betweenScans = progressive;
	for (size_t i = jpegforge::scanData(progressive); i + 1 < progressive.size(); ++i)
		if (progressive[i] == 0xFF && progressive[i + 1] != 0)
		{
			betweenScans.insert(betweenScans.begin() + long(i), 40, 0);
			break;
		}
	const Bytes flipped = flippedBeforeRestart(withRestarts);
	ASSERT_FALSE(flipped.empty()) << "no bit of the first interval leaves bytes of it unused";
	const struct
	{
		const char* what;
		Bytes file;
		Bytes intact;       // the file the pixels must equal when offered
		std::string damage; // empty: offered; else the start of libjpeg's words for it
		bool mendedOtherwise; // refused: libjpeg would make other pixels of it than the intact file's
	} cases[] = {
		{"3 bytes before a table", jpegforge::bytesBefore(file, 0xDB, 3, 0x55), file, "", false},
		{"193 zeros of padding before the end", jpegforge::bytesBefore(file, 0xD9, 193, 0), file, "", false},
		{"zeros and fill bytes before the end", jpegforge::bytesBefore(jpegforge::bytesBefore(file, 0xD9, 5000, 0),
			0xD9, 7, 0xFF), file, "", false},
		{"zeros between the scans of a progressive file", betweenScans, progressive, "", false},
		{"JFIF version 2.01", jpegforge::jfifVersion(file, 2, 1), file, "", false},
		{"header alone", Bytes(file.begin(), file.begin() + long(scan)), file, "Premature end of JPEG file", true},
		{"scan cut in half, then the end", cutWithEnd, file, "Corrupt JPEG data: premature end of data segment",
			true},
		{"noise as scan data", jpegforge::noisyScan(file, 20000), file, "Corrupt JPEG data: ", true},
		{"scan data of 1-bits only", onesScan, file, "Corrupt JPEG data: bad Huffman code", true},
		{"restart interval 20 bytes short", jpegforge::bytesCutBefore(withRestarts, 0xD0, 20), withRestarts,
			"Corrupt JPEG data: premature end of data segment", true},
		{"a bit flipped in a restart interval", flipped, withRestarts, "Corrupt JPEG data: ", true},
		{"zeros before a restart marker", jpegforge::bytesBefore(withRestarts, 0xD0, 8, 0), withRestarts,
			"Corrupt JPEG data: 8 extraneous bytes before marker 0xd0", false},
		{"restart markers out of order", jpegforge::restartsSwapped(withRestarts), withRestarts,
			"Corrupt JPEG data: found marker 0xd1 instead of RST0", true},
		{"Huffman-coded file said to be arithmetic-coded", jpegforge::relabelledArithmetic(file), file,
			"Corrupt JPEG data: ", true},
		// libjpeg decodes such a scan as if its parameters fitted.
		{"sequential scan with a spectral selection", jpegforge::scanParameters(file, 0, 62, 0), file,
			"Invalid SOS parameters for sequential JPEG", false},
		// The flat picture's last scan refines nothing a second time.
		{"one refinement scan too many", jpegforge::progressive(64, 64, 3, 1), jpegforge::progressive(64, 64, 3),
			"Inconsistent progression sequence", false},
		{"unknown Adobe colour transform", jpegforge::adobeTransform(adobe, 7), adobe,
			"Unknown Adobe color transform code 7", false},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.what);
		Bytes intact;
		ASSERT_EQ("no exception", readSound(c.intact, intact));
		Bytes out;
		const std::string failure = readSound(c.file, out);
		if (c.damage.empty())
		{
			EXPECT_EQ("no exception", failure);
			EXPECT_TRUE(intact == out) << "the pixels differ from the intact file's";
			continue;
		}
		const std::string start = "JPEG j.jpg is damaged: " + c.damage;
		EXPECT_EQ(start, failure.substr(0, start.size())) << failure;
		if (c.mendedOtherwise)
		{
			EXPECT_FALSE(intact == readMended(c.file)) << "the mended pixels are the intact file's";
		}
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
