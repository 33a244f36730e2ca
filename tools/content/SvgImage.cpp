/*
 * Wraps one librsvg handle opened from a file. The constructor loads it at 96 dpi, and the queries
 * read its intrinsic size and element ids. render() draws it with cairo into a fresh ARGB surface,
 * then repacks the pixels into an RGBA Bitmap. Library failures become lang::Exception carrying
 * librsvg's message.
 */
#include "SvgImage.h"

#include <lang/Exception.h>
#include <librsvg/rsvg.h>
#include <cairo.h>
#include <memory>

namespace content
{

namespace
{

// Frees the GError once its text is copied, so each error must be passed here exactly once; a null
// error yields "unknown error".
std::string takeMessage(GError* error)
{
	std::string message = error && error->message ? error->message : "unknown error";
	if (error)
		g_error_free(error);
	return message;
}

} // namespace

SvgImage::SvgImage(const std::string& path) :
	m_handle(nullptr),
	m_path(path)
{
	GError* error = nullptr;
	m_handle = rsvg_handle_new_from_file(path.c_str(), &error);
	if (!m_handle)
		throw lang::Exception(lang::Format("cannot read the SVG file {0}: {1}", path, takeMessage(error)));
	// Lengths in physical units map to pixels at the CSS resolution.
	rsvg_handle_set_dpi(m_handle, 96.0);
}

SvgImage::~SvgImage()
{
	// The handle cannot be null here, since the constructor throws without one, and copying is
	// deleted, so it is released exactly once.
	g_object_unref(m_handle);
}

bool SvgImage::intrinsicSize(double& width, double& height) const
{
	return rsvg_handle_get_intrinsic_size_in_pixels(m_handle, &width, &height) != FALSE;
}

bool SvgImage::hasLayer(const std::string& id) const
{
	// librsvg looks elements up by a URL fragment, hence the leading "#".
	return rsvg_handle_has_sub(m_handle, ("#" + id).c_str()) != FALSE;
}

Bitmap SvgImage::render(int width, int height, const std::vector<std::string>& layers) const
{
	std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> surface(
		cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height), cairo_surface_destroy);
	std::unique_ptr<cairo_t, void (*)(cairo_t*)> cr(cairo_create(surface.get()), cairo_destroy);
	// cairo reports a failed surface or context through its status, not through a null pointer.
	if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS)
		throw lang::Exception(lang::Format("cannot make a {0} x {1} drawing surface", width, height));

	const RsvgRectangle viewport = {0, 0, static_cast<double>(width), static_cast<double>(height)};
	GError* error = nullptr;
	if (layers.empty())
	{
		if (!rsvg_handle_render_document(m_handle, cr.get(), &viewport, &error))
			throw lang::Exception(lang::Format("cannot draw {0}: {1}", m_path, takeMessage(error)));
	}
	// Each layer is drawn over the earlier ones on the same surface with the same viewport, so
	// later ids cover earlier ones.
	for (const std::string& layer : layers)
	{
		const std::string id = "#" + layer;
		if (!rsvg_handle_render_layer(m_handle, cr.get(), id.c_str(), &viewport, &error))
			throw lang::Exception(lang::Format("cannot draw {0} of {1}: {2}", id, m_path, takeMessage(error)));
	}
	cairo_surface_flush(surface.get());

	// Cairo keeps premultiplied 0xAARRGGBB words in native byte order; the
	// sheets keep the premultiplied colours, as R, G, B, A bytes.
	Bitmap bitmap(width, height);
	const unsigned char* data = cairo_image_surface_get_data(surface.get());
	const int stride = cairo_image_surface_get_stride(surface.get());
	for (int y = 0; y < height; ++y)
	{
		// Rows are stride bytes apart, which may be more than width * 4.
		const uint32_t* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
		for (int x = 0; x < width; ++x)
		{
			const uint32_t argb = row[x];
			uint8_t* p = bitmap.pixel(x, y);
			// Shifting the native word, rather than reading single bytes, makes the unpacking
			// independent of byte order.
			p[0] = static_cast<uint8_t>(argb >> 16);
			p[1] = static_cast<uint8_t>(argb >> 8);
			p[2] = static_cast<uint8_t>(argb);
			p[3] = static_cast<uint8_t>(argb >> 24);
		}
	}
	return bitmap;
}

} // content
