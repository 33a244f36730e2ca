// Takes a screenshot of a top-level X window by its title, as the X server
// shows it, writes it as PNG and prints how many of its pixels have the
// test application's two colours:
//   WindowShot OUT.png TITLE
//   -> "size W H background N bar M"
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <png.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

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

bool writePng(const char* fileName, int width, int height, const std::vector<unsigned char>& rgb)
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
	png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
		PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
	png_write_info(png, info);
	for (int y = 0; y < height; ++y)
		png_write_row(png, const_cast<png_bytep>(&rgb[size_t(y) * size_t(width) * 3]));
	png_write_end(png, nullptr);
	png_destroy_write_struct(&png, &info);
	return fclose(file) == 0;
}

} // namespace

int main(int argc, char** argv)
{
	if (argc != 3)
	{
		fprintf(stderr, "usage: %s OUT.png TITLE\n", argv[0]);
		return 2;
	}
	Display* display = XOpenDisplay(nullptr);
	if (!display)
	{
		fprintf(stderr, "cannot open the display\n");
		return 1;
	}
	Window window = findWindow(display, DefaultRootWindow(display), argv[2]);
	XWindowAttributes attributes;
	if (!window || !XGetWindowAttributes(display, window, &attributes))
	{
		fprintf(stderr, "no window titled %s\n", argv[2]);
		XCloseDisplay(display);
		return 1;
	}
	XImage* image = XGetImage(display, window, 0, 0, unsigned(attributes.width), unsigned(attributes.height),
		AllPlanes, ZPixmap);
	if (!image)
	{
		fprintf(stderr, "cannot read the window\n");
		XCloseDisplay(display);
		return 1;
	}
	const int width = attributes.width;
	const int height = attributes.height;
	std::vector<unsigned char> rgb(size_t(width) * size_t(height) * 3);
	long background = 0, bar = 0;
	for (int y = 0; y < height; ++y)
	{
		for (int x = 0; x < width; ++x)
		{
			unsigned long pixel = XGetPixel(image, x, y);
			unsigned r = unsigned((pixel & image->red_mask) >> __builtin_ctzl(image->red_mask));
			unsigned g = unsigned((pixel & image->green_mask) >> __builtin_ctzl(image->green_mask));
			unsigned b = unsigned((pixel & image->blue_mask) >> __builtin_ctzl(image->blue_mask));
			unsigned char* out = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
			out[0] = (unsigned char)r;
			out[1] = (unsigned char)g;
			out[2] = (unsigned char)b;
			if (near(r, 0x20) && near(g, 0x40) && near(b, 0xC0))
				++background;
			else if (near(r, 0xF0) && near(g, 0xC0) && near(b, 0x20))
				++bar;
		}
	}
	XDestroyImage(image);
	XCloseDisplay(display);
	if (!writePng(argv[1], width, height, rgb))
	{
		fprintf(stderr, "cannot write %s\n", argv[1]);
		return 1;
	}
	printf("size %d %d background %ld bar %ld\n", width, height, background, bar);
	return 0;
}
