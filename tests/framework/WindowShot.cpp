// Takes a screenshot of a top-level X window by its title, as the X server
// shows it (windows stacked over it included), writes it as PNG and prints
// how many of its pixels have the test application's two colours:
//   WindowShot [OPTIONS] OUT.png TITLE
//   -> "size W H background N bar M"
// Options:
//   --compare REF.png   also compare with a PNG of the same size (e.g. a
//                       --capture-frame file): "... differ N maxdiff D", the
//                       number of pixels whose RGB differs and the largest
//                       difference of one channel; screenshots are taken
//                       until they are the same, for at most two minutes
//                       (the last frame may still be on its way to the
//                       server, for long on a busy machine)
//   --wait LOG TEXT RRGGBB COUNT SECONDS
//                       first wait until a line of the log file holds TEXT,
//                       then take screenshots until at least COUNT pixels
//                       are near RRGGBB and keep the last (SECONDS for
//                       each wait): "... colour N after MS ms, frames F0 to F1",
//                       F the last "frame F step" of the log at either time
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <png.h>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{

typedef std::chrono::steady_clock Clock;

Window findWindow(Display* display, Window window, const char* title)
{
	char* name = nullptr;
	if (XFetchName(display, window, &name) && name)
	{
		bool match = strcmp(name, title) == 0;
		XFree(name);
		if (match)
			return window;
	}
	Window root, parent;
	Window* children = nullptr;
	unsigned count = 0;
	Window found = 0;
	if (XQueryTree(display, window, &root, &parent, &children, &count))
	{
		for (unsigned i = 0; i < count && !found; ++i)
			found = findWindow(display, children[i], title);
		if (children)
			XFree(children);
	}
	return found;
}

bool near(unsigned value, unsigned expected)
{
	return value + 12 >= expected && value <= expected + 12;
}

struct Shot
{
	int width = 0;
	int height = 0;
	std::vector<unsigned char> rgb;

	const unsigned char* at(int x, int y) const { return &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3]; }
};

/** The screen's pixels where the window is, through the root window. */
bool take(Display* display, Window window, Shot& shot)
{
	XWindowAttributes attributes;
	if (!XGetWindowAttributes(display, window, &attributes))
		return false;
	const Window root = DefaultRootWindow(display);
	int x = 0, y = 0;
	Window child;
	if (!XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child))
		return false;
	XImage* image =
		XGetImage(display, root, x, y, unsigned(attributes.width), unsigned(attributes.height), AllPlanes, ZPixmap);
	if (!image)
		return false;
	shot.width = attributes.width;
	shot.height = attributes.height;
	shot.rgb.resize(size_t(shot.width) * size_t(shot.height) * 3);
	// Straight from the image's memory when it is 32 bits a pixel in this
	// machine's byte order, as Xvfb's is here.
	const uint16_t one = 1;
	const int hostOrder = *reinterpret_cast<const unsigned char*>(&one) == 1 ? LSBFirst : MSBFirst;
	const bool direct = image->bits_per_pixel == 32 && image->byte_order == hostOrder;
	for (int py = 0; py < shot.height; ++py)
	{
		const uint32_t* row = reinterpret_cast<const uint32_t*>(image->data + size_t(py) * size_t(image->bytes_per_line));
		for (int px = 0; px < shot.width; ++px)
		{
			unsigned long pixel = direct ? row[px] : XGetPixel(image, px, py);
			unsigned char* out = &shot.rgb[(size_t(py) * size_t(shot.width) + size_t(px)) * 3];
			out[0] = (unsigned char)((pixel & image->red_mask) >> __builtin_ctzl(image->red_mask));
			out[1] = (unsigned char)((pixel & image->green_mask) >> __builtin_ctzl(image->green_mask));
			out[2] = (unsigned char)((pixel & image->blue_mask) >> __builtin_ctzl(image->blue_mask));
		}
	}
	XDestroyImage(image);
	return true;
}

long countNear(const Shot& shot, unsigned rgb)
{
	long n = 0;
	for (size_t i = 0; i + 2 < shot.rgb.size(); i += 3)
		n += near(shot.rgb[i], (rgb >> 16) & 255) && near(shot.rgb[i + 1], (rgb >> 8) & 255) &&
			near(shot.rgb[i + 2], rgb & 255);
	return n;
}

bool writePng(const char* fileName, const Shot& shot)
{
	FILE* file = fopen(fileName, "wb");
	if (!file)
		return false;
	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
	png_infop info = png_create_info_struct(png);
	if (setjmp(png_jmpbuf(png)))
	{
		png_destroy_write_struct(&png, &info);
		fclose(file);
		return false;
	}
	png_init_io(png, file);
	png_set_IHDR(png, info, png_uint_32(shot.width), png_uint_32(shot.height), 8, PNG_COLOR_TYPE_RGB,
		PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
	png_write_info(png, info);
	for (int y = 0; y < shot.height; ++y)
		png_write_row(png, const_cast<png_bytep>(shot.at(0, y)));
	png_write_end(png, nullptr);
	png_destroy_write_struct(&png, &info);
	return fclose(file) == 0;
}

bool readPng(const char* fileName, Shot& shot)
{
	png_image image;
	memset(&image, 0, sizeof image);
	image.version = PNG_IMAGE_VERSION;
	if (!png_image_begin_read_from_file(&image, fileName))
		return false;
	image.format = PNG_FORMAT_RGB;
	shot.width = int(image.width);
	shot.height = int(image.height);
	shot.rgb.resize(PNG_IMAGE_SIZE(image));
	return png_image_finish_read(&image, nullptr, shot.rgb.data(), 0, nullptr) != 0;
}

std::string readFile(const std::string& name)
{
	std::ifstream in(name, std::ios::binary);
	std::ostringstream text;
	text << in.rdbuf();
	return text.str();
}

/** The number of the last "frame N step" line; 0 when there is none. */
long lastFrame(const std::string& log)
{
	const size_t at = log.rfind("frame ");
	return at == std::string::npos ? 0 : strtol(log.c_str() + at + 6, nullptr, 10);
}

struct Difference
{
	long differ = 0;
	int maxDiff = 0;
};

Difference compare(const Shot& shot, const Shot& ref)
{
	Difference d;
	for (size_t p = 0; p < shot.rgb.size(); p += 3)
	{
		int worst = 0;
		for (size_t c = 0; c < 3; ++c)
			worst = std::max(worst, std::abs(int(shot.rgb[p + c]) - int(ref.rgb[p + c])));
		d.differ += worst > 0;
		d.maxDiff = std::max(d.maxDiff, worst);
	}
	return d;
}

int usage(const char* name)
{
	fprintf(stderr, "usage: %s [--compare REF.png] [--wait LOG TEXT RRGGBB COUNT SECONDS] OUT.png TITLE\n", name);
	return 2;
}

} // namespace

int main(int argc, char** argv)
{
	const char* reference = nullptr;
	const char* waitLog = nullptr;
	const char* waitText = nullptr;
	unsigned waitColour = 0;
	long waitCount = 0;
	double waitSeconds = 0;
	int i = 1;
	for (; i < argc && strncmp(argv[i], "--", 2) == 0; ++i)
	{
		if (strcmp(argv[i], "--compare") == 0 && i + 1 < argc)
			reference = argv[++i];
		else if (strcmp(argv[i], "--wait") == 0 && i + 5 < argc)
		{
			waitLog = argv[++i];
			waitText = argv[++i];
			waitColour = unsigned(strtoul(argv[++i], nullptr, 16));
			waitCount = strtol(argv[++i], nullptr, 10);
			waitSeconds = strtod(argv[++i], nullptr);
		}
		else
			return usage(argv[0]);
	}
	if (argc - i != 2)
		return usage(argv[0]);
	const char* outFile = argv[i];
	const char* title = argv[i + 1];

	Display* display = XOpenDisplay(nullptr);
	if (!display)
	{
		fprintf(stderr, "cannot open the display\n");
		return 1;
	}
	const Clock::duration budget =
		std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(waitSeconds));
	std::string log;
	if (waitLog)
	{
		const Clock::time_point giveUp = Clock::now() + budget;
		while ((log = readFile(waitLog)).find(waitText) == std::string::npos && Clock::now() < giveUp)
			std::this_thread::sleep_for(std::chrono::milliseconds(2));
	}
	const Clock::time_point start = Clock::now();
	const Clock::time_point giveUp = start + budget;
	Window window = findWindow(display, DefaultRootWindow(display), title);
	if (!window)
	{
		fprintf(stderr, "no window titled %s\n", title);
		XCloseDisplay(display);
		return 1;
	}

	Shot ref;
	if (reference && !readPng(reference, ref))
	{
		fprintf(stderr, "%s cannot be read\n", reference);
		XCloseDisplay(display);
		return 1;
	}
	std::string waited;
	Shot shot;
	Difference difference;
	if (waitLog)
	{
		const long startFrame = lastFrame(log);
		long seen = 0;
		while (take(display, window, shot) && (seen = countNear(shot, waitColour)) < waitCount &&
			Clock::now() < giveUp)
			std::this_thread::sleep_for(std::chrono::milliseconds(20));
		const long millis = long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
		char text[160];
		snprintf(text, sizeof text, " colour %ld after %ld ms, frames %ld to %ld", seen, millis, startFrame,
			lastFrame(readFile(waitLog)));
		waited = text;
	}
	if (reference)
	{
		const Clock::time_point compareGiveUp = Clock::now() + std::chrono::seconds(120);
		while (take(display, window, shot) && ref.width == shot.width && ref.height == shot.height &&
			(difference = compare(shot, ref)).differ > 0 && Clock::now() < compareGiveUp)
			std::this_thread::sleep_for(std::chrono::milliseconds(20));
	}
	if (!waitLog && !reference && !take(display, window, shot))
		shot.width = 0;
	XCloseDisplay(display);
	if (shot.width == 0)
	{
		fprintf(stderr, "cannot read the window\n");
		return 1;
	}
	if (!writePng(outFile, shot))
	{
		fprintf(stderr, "cannot write %s\n", outFile);
		return 1;
	}

	std::string compared;
	if (reference)
	{
		if (ref.width != shot.width || ref.height != shot.height)
		{
			fprintf(stderr, "%s is not %dx%d\n", reference, shot.width, shot.height);
			return 1;
		}
		char text[80];
		snprintf(text, sizeof text, " differ %ld maxdiff %d", difference.differ, difference.maxDiff);
		compared = text;
	}
	printf("size %d %d background %ld bar %ld%s%s\n", shot.width, shot.height, countNear(shot, 0x2040C0),
		countNear(shot, 0xF0C020), compared.c_str(), waited.c_str());
	return 0;
}
