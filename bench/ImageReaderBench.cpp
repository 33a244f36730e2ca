// Decoding PNG files to RGBA8 through img::ImageReader against plain libpng
// expanding the same bytes to RGBA8 itself (palette to RGB, tRNS to alpha,
// grey to RGB, 16 to 8 bits, an opaque filler). Both deliver the pixels into
// a caller's buffer that exists before the clock starts, so the reader's own
// cost (its stream, its set-up and any copy or conversion) is what shows.
//
// Every benchmark runs both decoders in turn on every iteration, so a busy
// machine slows both alike: the time reported is the reader's, the counter
// "libpng" plain libpng's on the same iterations and "ratio" the quotient.
//
// The files are made here: for each kind one 2048 x 2048 picture and a set
// of small icons (16 to 96 pixels, the sizes icon themes ship). Set
// QUARRY_BENCH_PNG_DIR to add one benchmark over every PNG below a folder
// (for instance /usr/share).
#include <img/ImageReader.h>
#include <io/ByteArrayInputStream.h>
#include <benchmark/benchmark.h>
#include <png.h>
#include <algorithm>
#include <chrono>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

const int LARGE = 2048;
const int SMALL_SIZES[] = {16, 24, 32, 48, 64, 96};
const int SMALL_FILES_PER_SIZE = 6;

enum Kind
{
	RGBA,
	RGB,
	RGB_PHOTO,
	PALETTE_TRNS,
	GREY,
	GREY_ALPHA,
	RGBA16,
};

struct KindDesc
{
	const char* name;
	int colorType;
	int bitDepth;
};

const KindDesc KINDS[] = {
	{"rgba", PNG_COLOR_TYPE_RGB_ALPHA, 8},
	{"rgb", PNG_COLOR_TYPE_RGB, 8},
	{"rgb_photo", PNG_COLOR_TYPE_RGB, 8},
	{"palette_trns", PNG_COLOR_TYPE_PALETTE, 8},
	{"grey", PNG_COLOR_TYPE_GRAY, 8},
	{"grey_alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8},
	{"rgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16},
};

void appendToBytes(png_structp png, png_bytep data, png_size_t length)
{
	Bytes* out = static_cast<Bytes*>(png_get_io_ptr(png));
	out->insert(out->end(), data, data + length);
}

void flushNothing(png_structp)
{
}

// A picture with smooth gradients and some noise, so that the file is
// neither trivially small nor incompressible; the photo kind has much more
// noise, which makes libpng's filters and inflate work as on a camera image.
Bytes encode(Kind kind, int width, int height, uint32_t seed)
{
	const KindDesc& k = KINDS[kind];
	const int channels = k.colorType == PNG_COLOR_TYPE_RGB_ALPHA ? 4
		: k.colorType == PNG_COLOR_TYPE_RGB ? 3
		: k.colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2 : 1;
	const int sampleBytes = k.bitDepth / 8;
	const uint32_t noiseMask = kind == RGB_PHOTO ? 63 : 7;
	Bytes pixels(size_t(width) * height * channels * sampleBytes);
	uint32_t state = seed;
	for (int y = 0; y < height; ++y)
		for (int x = 0; x < width; ++x)
		{
			state = state * 1103515245u + 12345u;
			const uint32_t noise = (state >> 16) & noiseMask;
			const int scale = std::max(1, width / 256);
			const uint32_t values[4] = {uint32_t(x / scale) + noise, uint32_t(y / scale) + noise, uint32_t((x + y) / (2 * scale)),
				255 - ((noise * 9) & 127)};
			uint8_t* p = &pixels[(size_t(y) * width + x) * channels * sampleBytes];
			for (int c = 0; c < channels; ++c)
			{
				// Grey takes the first value, grey+alpha the first and the alpha.
				const uint32_t v = values[channels == 2 && c == 1 ? 3 : c];
				// A palette file stores indices: 256 colours, the first 64 translucent.
				const uint8_t byte = uint8_t(k.colorType == PNG_COLOR_TYPE_PALETTE ? (v + noise * 3) : v);
				for (int b = 0; b < sampleBytes; ++b)
					p[c * sampleBytes + b] = uint8_t(byte ^ (b * 0x5A));
			}
		}

	Bytes file;
	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
	png_infop info = png_create_info_struct(png);
	if (setjmp(png_jmpbuf(png)))
	{
		png_destroy_write_struct(&png, &info);
		std::abort();
	}
	png_set_write_fn(png, &file, appendToBytes, flushNothing);
	png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), k.bitDepth, k.colorType,
		PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
	png_color palette[256];
	png_byte alpha[64];
	if (k.colorType == PNG_COLOR_TYPE_PALETTE)
	{
		for (int i = 0; i < 256; ++i)
			palette[i] = {png_byte(i), png_byte(255 - i), png_byte(i * 7)};
		for (int i = 0; i < 64; ++i)
			alpha[i] = png_byte(i * 4);
		png_set_PLTE(png, info, palette, 256);
		png_set_tRNS(png, info, alpha, 64, nullptr);
	}
	png_write_info(png, info);
	for (int y = 0; y < height; ++y)
		png_write_row(png, &pixels[size_t(y) * width * channels * sampleBytes]);
	png_write_end(png, info);
	png_destroy_write_struct(&png, &info);
	return file;
}

struct FileSet
{
	std::vector<Bytes> files;
	int maxSide = 0;
};

const FileSet& largeFile(Kind kind)
{
	static FileSet sets[std::size(KINDS)];
	FileSet& set = sets[kind];
	if (set.files.empty())
	{
		set.files.push_back(encode(kind, LARGE, LARGE, 1));
		set.maxSide = LARGE;
	}
	return set;
}

const FileSet& smallFiles(Kind kind)
{
	static FileSet sets[std::size(KINDS)];
	FileSet& set = sets[kind];
	if (set.files.empty())
	{
		uint32_t seed = 1;
		for (int side : SMALL_SIZES)
			for (int i = 0; i < SMALL_FILES_PER_SIZE; ++i)
				set.files.push_back(encode(kind, side, side, seed++));
		set.maxSide = SMALL_SIZES[std::size(SMALL_SIZES) - 1];
	}
	return set;
}

bool readHeader(const Bytes& file, png_uint_32* width, png_uint_32* height);
void decodeWithReader(const Bytes& file, uint8_t* pixels);

// Every PNG below the folder that libpng reads and that fits the reader's size limit.
const FileSet& folderFiles(const std::string& root)
{
	static FileSet set;
	if (set.files.empty())
	{
		std::error_code error;
		for (auto it = std::filesystem::recursive_directory_iterator(root,
				 std::filesystem::directory_options::skip_permission_denied, error);
			 it != std::filesystem::recursive_directory_iterator(); it.increment(error))
		{
			if (error || !it->is_regular_file(error) || it->path().extension() != ".png")
				continue;
			std::ifstream in(it->path(), std::ios::binary);
			Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
			png_uint_32 width = 0;
			png_uint_32 height = 0;
			if (!readHeader(file, &width, &height) || width > 4096 || height > 4096)
				continue;
			// Files the reader refuses (damaged ones) would end the run.
			try
			{
				Bytes pixels(size_t(width) * height * 4);
				decodeWithReader(file, pixels.data());
			}
			catch (const std::exception&)
			{
				continue;
			}
			set.maxSide = std::max(set.maxSide, int(std::max(width, height)));
			set.files.push_back(std::move(file));
		}
	}
	return set;
}

struct MemoryReader
{
	const uint8_t* data;
	size_t size;
	size_t pos;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t length)
{
	MemoryReader* r = static_cast<MemoryReader*>(png_get_io_ptr(png));
	if (r->size - r->pos < length)
		png_error(png, "short");
	std::memcpy(out, r->data + r->pos, length);
	r->pos += length;
}

void silent(png_structp, png_const_charp)
{
}

bool readHeader(const Bytes& file, png_uint_32* width, png_uint_32* height)
{
	MemoryReader source = {file.data(), file.size(), 0};
	png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, silent);
	png_infop info = png_create_info_struct(png);
	if (setjmp(png_jmpbuf(png)))
	{
		png_destroy_read_struct(&png, &info, nullptr);
		return false;
	}
	png_set_read_fn(png, &source, readFromMemory);
	png_read_info(png, info);
	*width = png_get_image_width(png, info);
	*height = png_get_image_height(png, info);
	png_destroy_read_struct(&png, &info, nullptr);
	return true;
}

// Plain libpng, expanding every kind of file to RGBA8 in its own pass.
bool decodeWithLibpng(const Bytes& file, uint8_t* pixels, std::vector<png_bytep>& rows)
{
	MemoryReader source = {file.data(), file.size(), 0};
	png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, silent);
	png_infop info = png_create_info_struct(png);
	if (setjmp(png_jmpbuf(png)))
	{
		png_destroy_read_struct(&png, &info, nullptr);
		return false;
	}
	png_set_read_fn(png, &source, readFromMemory);
	png_read_info(png, info);
	const png_uint_32 width = png_get_image_width(png, info);
	const png_uint_32 height = png_get_image_height(png, info);
	const int colorType = png_get_color_type(png, info);
	png_set_expand(png);
	png_set_strip_16(png);
	if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
		png_set_gray_to_rgb(png);
	png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
	png_set_interlace_handling(png);
	png_read_update_info(png, info);
	rows.resize(height);
	for (png_uint_32 y = 0; y < height; ++y)
		rows[y] = pixels + size_t(y) * width * 4;
	png_read_image(png, rows.data());
	png_destroy_read_struct(&png, &info, nullptr);
	return true;
}

void decodeWithReader(const Bytes& file, uint8_t* pixels)
{
	const gr::SurfaceFormat format(gr::SurfaceFormat::SURFACE_A8B8G8R8);
	lang::Ptr<io::InputStream> stream = new io::ByteArrayInputStream(file.data(), int(file.size()));
	img::ImageReader reader(stream, io::FileFormat::PNG);
	const int width = reader.surfaceWidth();
	const int height = reader.surfaceHeight();
	reader.readSurface(pixels, width * 4, width, height, format, nullptr, gr::SurfaceFormat());
}

void runBoth(benchmark::State& state, const FileSet& set)
{
	if (set.files.empty())
	{
		state.SkipWithError("no files");
		return;
	}
	Bytes pixels(size_t(set.maxSide) * set.maxSide * 4);
	std::vector<png_bytep> rows;
	double readerSeconds = 0;
	double libpngSeconds = 0;
	size_t bytes = 0;
	for (auto _ : state)
	{
		const Clock::time_point start = Clock::now();
		for (const Bytes& file : set.files)
			decodeWithReader(file, pixels.data());
		benchmark::DoNotOptimize(pixels.data());
		const Clock::time_point middle = Clock::now();
		for (const Bytes& file : set.files)
			if (!decodeWithLibpng(file, pixels.data(), rows))
			{
				state.SkipWithError("libpng failed");
				return;
			}
		benchmark::DoNotOptimize(pixels.data());
		const Clock::time_point end = Clock::now();
		const double reader = std::chrono::duration<double>(middle - start).count();
		readerSeconds += reader;
		libpngSeconds += std::chrono::duration<double>(end - middle).count();
		state.SetIterationTime(reader);
	}
	for (const Bytes& file : set.files)
		bytes += file.size();
	const double iterations = double(state.iterations());
	state.counters["files"] = double(set.files.size());
	state.counters["file_bytes"] = double(bytes);
	state.counters["libpng_ms"] = libpngSeconds * 1000.0 / iterations;
	state.counters["ratio"] = libpngSeconds > 0 ? readerSeconds / libpngSeconds : 0.0;
}

void BM_Folder(benchmark::State& state)
{
	const char* root = std::getenv("QUARRY_BENCH_PNG_DIR");
	if (!root || !*root)
	{
		state.SkipWithError("QUARRY_BENCH_PNG_DIR not set");
		return;
	}
	runBoth(state, folderFiles(root));
}

int registerBenchmarks()
{
	for (size_t i = 0; i < std::size(KINDS); ++i)
	{
		const Kind kind = Kind(i);
		benchmark::RegisterBenchmark((std::string("BM_Large/") + KINDS[i].name).c_str(),
			[kind](benchmark::State& state) { runBoth(state, largeFile(kind)); })
			->UseManualTime()
			->Unit(benchmark::kMillisecond);
		benchmark::RegisterBenchmark((std::string("BM_SmallFiles/") + KINDS[i].name).c_str(),
			[kind](benchmark::State& state) { runBoth(state, smallFiles(kind)); })
			->UseManualTime()
			->Unit(benchmark::kMillisecond);
	}
	return 0;
}

const int registered = registerBenchmarks();

} // namespace

BENCHMARK(BM_Folder)->UseManualTime()->Unit(benchmark::kMillisecond);
