// Decoding a 2048 x 2048 RGBA PNG through img::ImageReader against plain
// libpng decoding the same bytes into memory. Both deliver the pixels into
// a caller's buffer that exists before the clock starts; the reader's own
// cost (its stream, its surface and the copy out of it) is what the
// comparison shows.
#include <img/ImageReader.h>
#include <img/ImageWriter.h>
#include <io/ByteArrayInputStream.h>
#include <io/ByteArrayOutputStream.h>
#include <benchmark/benchmark.h>
#include <png.h>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace
{

const int SIZE = 2048;

// A photo-like picture: smooth gradients with some noise, so that the file
// is neither trivially small nor incompressible.
const std::vector<uint8_t>& pngBytes()
{
	static std::vector<uint8_t> file;
	if (file.empty())
	{
		std::vector<uint8_t> pixels(size_t(SIZE) * SIZE * 4);
		uint32_t state = 1;
		for (int y = 0; y < SIZE; ++y)
			for (int x = 0; x < SIZE; ++x)
			{
				state = state * 1103515245u + 12345u;
				const uint8_t noise = uint8_t((state >> 16) & 7);
				uint8_t* p = &pixels[(size_t(y) * SIZE + x) * 4];
				p[0] = uint8_t(x / 8 + noise);
				p[1] = uint8_t(y / 8 + noise);
				p[2] = uint8_t((x + y) / 16);
				p[3] = uint8_t(255 - noise);
			}
		io::ByteArrayOutputStream out;
		img::ImageWriter::writePNG(out, pixels.data(), SIZE, SIZE,
			gr::SurfaceFormat(gr::SurfaceFormat::SURFACE_A8B8G8R8));
		file = out.data();
	}
	return file;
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

void BM_ImageReader(benchmark::State& state)
{
	const std::vector<uint8_t>& file = pngBytes();
	const gr::SurfaceFormat format(gr::SurfaceFormat::SURFACE_A8B8G8R8);
	std::vector<uint8_t> pixels(format.getMemoryUsage(SIZE, SIZE));
	for (auto _ : state)
	{
		lang::Ptr<io::InputStream> stream = new io::ByteArrayInputStream(file.data(), int(file.size()));
		img::ImageReader reader(stream, io::FileFormat::PNG);
		reader.readSurface(pixels.data(), SIZE * 4, SIZE, SIZE, format, nullptr, gr::SurfaceFormat());
		benchmark::DoNotOptimize(pixels.data());
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pixels.size()));
}

void BM_PlainLibpng(benchmark::State& state)
{
	const std::vector<uint8_t>& file = pngBytes();
	std::vector<uint8_t> pixels(size_t(SIZE) * SIZE * 4);
	std::vector<png_bytep> rows(SIZE);
	for (int y = 0; y < SIZE; ++y)
		rows[y] = pixels.data() + size_t(y) * SIZE * 4;
	for (auto _ : state)
	{
		MemoryReader source = {file.data(), file.size(), 0};
		png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
		png_infop info = png_create_info_struct(png);
		if (setjmp(png_jmpbuf(png)))
		{
			png_destroy_read_struct(&png, &info, nullptr);
			state.SkipWithError("libpng failed");
			break;
		}
		png_set_read_fn(png, &source, readFromMemory);
		png_read_info(png, info);
		png_read_update_info(png, info);
		png_read_image(png, rows.data());
		png_destroy_read_struct(&png, &info, nullptr);
		benchmark::DoNotOptimize(pixels.data());
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pixels.size()));
}

} // namespace

BENCHMARK(BM_ImageReader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLibpng)->Unit(benchmark::kMillisecond);
