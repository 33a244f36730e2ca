#ifndef CONTENT_SVGIMAGE_H
#define CONTENT_SVGIMAGE_H

#include "Bitmap.h"

#include <string>
#include <vector>

typedef struct _RsvgHandle RsvgHandle;

namespace content
{

/** An SVG document, rasterised with librsvg and cairo. */
class SvgImage
{
public:
	/** Loads the document; a file librsvg cannot read throws lang::Exception with its reason. */
	explicit SvgImage(const std::string& path);
	~SvgImage();

	SvgImage(const SvgImage&) = delete;
	SvgImage& operator=(const SvgImage&) = delete;

	/** The width and height attributes in pixels; false when the document has none. */
	bool intrinsicSize(double& width, double& height) const;

	/** True when the document has an element of that id. */
	bool hasLayer(const std::string& id) const;

	/**
	 * The document fitted into width x height pixels. With layers, only the
	 * elements of those ids are drawn, in the order given, each where it
	 * sits in the whole document. Colours come premultiplied by alpha.
	 */
	Bitmap render(int width, int height, const std::vector<std::string>& layers) const;

private:
	RsvgHandle* m_handle;
	std::string m_path;
};

} // content

#endif
