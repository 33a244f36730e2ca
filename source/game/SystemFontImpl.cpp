#include "game/SystemFontImpl.h"

#include <gr/Context.h>
#include <gr/SurfaceFormat.h>
#include <lang/Exception.h>

#include <algorithm>

namespace game
{

namespace
{

// Live Impl objects; the last one to go empties the label cache.
int g_liveCount = 0;

const char* styleName(int style)
{
	switch (style)
	{
	case 0:
		return "Normal";
	case 1:
		return "Bold";
	case 2:
		return "Italic";
	default:
		return "Unknown";
	}
}

void clampRange(int n, int& start, int& length)
{
	start = std::max(0, std::min(start, n));
	length = std::max(0, std::min(length, n - start));
}

/** Well-formed UTF-8: no stray or missing continuation bytes, overlong forms, surrogates or codes past U+10FFFF. */
bool isUtf8(const std::string& text)
{
	const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
	const unsigned char* end = p + text.size();
	while (p < end)
	{
		const unsigned lead = *p++;
		int more;
		unsigned code;
		unsigned least;
		if (lead < 0x80)
			continue;
		if (lead >= 0xC2 && lead <= 0xDF)
			more = 1, code = lead & 0x1F, least = 0x80;
		else if (lead >= 0xE0 && lead <= 0xEF)
			more = 2, code = lead & 0x0F, least = 0x800;
		else if (lead >= 0xF0 && lead <= 0xF4)
			more = 3, code = lead & 0x07, least = 0x10000;
		else
			return false;
		if (end - p < more)
			return false;
		for (int i = 0; i < more; ++i, ++p)
		{
			if ((*p & 0xC0) != 0x80)
				return false;
			code = (code << 6) | (*p & 0x3F);
		}
		if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
			return false;
	}
	return true;
}

/** Code points of well-formed UTF-8: every byte but the continuation bytes starts one. */
int countCodePoints(const std::string& text)
{
	int n = 0;
	for (unsigned char b : text)
		n += (b & 0xC0) != 0x80;
	return n;
}

/** The bytes of code points start to start + length - 1 of well-formed UTF-8, both already clamped. */
std::string codePointRange(const std::string& text, int start, int length)
{
	size_t begin = 0;
	int index = 0;
	for (size_t i = 0; i <= text.size(); ++i)
	{
		if (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
			continue;
		if (index == start)
			begin = i;
		if (index == start + length)
			return text.substr(begin, i - begin);
		++index;
	}
	return text.substr(begin);
}

/** One byte of a colour channel scaled by a coverage, rounded. */
uint8_t scale(unsigned value, unsigned coverage)
{
	return uint8_t((value * coverage + 127u) / 255u);
}

} // namespace

SystemFont::Impl::Impl(gr::Context*, const std::string& fontName, int size, int colour, int style) :
	m_fontName(fontName), m_size(size), m_colour(colour), m_style(style),
	m_renderer(SystemFontRenderer::open(fontName, size))
{
	if (!m_renderer)
		throw lang::Exception(lang::Format("Font {0} is not available.", fontName));
	if (style != 0)
		throw lang::Exception(lang::Format("Style {0} is not available for font {1}.", std::string(styleName(style)),
			fontName));
	m_ascender = int(m_renderer->ascender());
	m_descender = int(m_renderer->descender());
	m_leading = int(m_renderer->lineHeight());
	++g_liveCount;
}

SystemFont::Impl::~Impl()
{
	if (--g_liveCount == 0)
		LabelPool::get().clear();
}

std::vector<std::string> SystemFont::Impl::getAvailableFontNames()
{
	static std::vector<std::string> names;
	if (names.empty())
		names = SystemFontRenderer::fontNames();
	return names;
}

void SystemFont::Impl::drawString(gr::Context* context, const std::string& text, int start, int length, float x,
	float y, Anchor anchor) const
{
	if (text.empty() || !isUtf8(text))
		return;
	// The range is cut from the UTF-8 itself: a cached text is drawn every
	// frame, and its key needs exactly the bytes that the label shows.
	const int n = countCodePoints(text);
	clampRange(n, start, length);
	const std::string shown = start == 0 && length == n ? text : codePointRange(text, start, length);

	// y becomes the top of the text's box.
	switch (anchor.vertical)
	{
	case Anchor::BASELINE:
		y -= float(m_leading - m_descender);
		break;
	case Anchor::BOTTOM:
		y -= float(m_leading);
		break;
	case Anchor::VCENTER:
		y -= float(m_leading >> 1);
		break;
	default:
		break;
	}
	if (anchor.horizontal == Anchor::RIGHT || anchor.horizontal == Anchor::HCENTER)
	{
		const int width = int(m_renderer->measure(lang::string::toUTF32string(shown)));
		x -= float(anchor.horizontal == Anchor::RIGHT ? width : width >> 1);
	}

	LabelPool& pool = LabelPool::get();
	lang::Ptr<LabelPool::Label> label = pool.getLabel(LabelPool::Text(m_fontName, m_size, m_colour, shown, m_style));
	if (!label)
	{
		label = renderLabel(context, lang::string::toUTF32string(shown));
		// A text without pixels gets no label: an empty image and a cache
		// entry of 0 bytes that nothing would ever evict help nobody.
		if (!label)
			return;
		pool.addLabel(m_fontName, m_size, m_colour, shown, m_style, label);
	}
	label->image()->draw(context, float(int(x) - label->offsetX()), float(int(y) - label->offsetY()), 0, 0,
		label->width(), label->height(), float(label->width()), float(label->height()));
}

int SystemFont::Impl::getStringWidth(const std::string& text, int start, int length) const
{
	if (text.empty() || !isUtf8(text))
		return 0;
	const lang::string::UTF32string codes = lang::string::toUTF32string(text);
	start = std::max(0, std::min(start, int(codes.size())));
	return getStringWidth(codes, start, length);
}

int SystemFont::Impl::getStringWidth(const lang::string::UTF32string& text, int start, int length) const
{
	clampRange(int(text.size()), start, length);
	return int(m_renderer->measure(text.substr(size_t(start), size_t(length))));
}

lang::Ptr<LabelPool::Label> SystemFont::Impl::renderLabel(gr::Context* context,
	const lang::string::UTF32string& range) const
{
	const int advance = int(m_renderer->measure(range));
	if (advance <= 0 || m_leading <= 0)
		return nullptr;
	// The label is the line's box (the advance by the leading, the baseline
	// at leading - descender) grown to hold all the ink: accented capitals
	// (Å, É) rise above it and feet, serifs and slants stick out at the
	// sides. It is drawn offset by what it grew up and to the left, so that
	// the text stays where the box puts it.
	const int baseline = m_leading - m_descender;
	const SystemFontRenderer::InkBox box = m_renderer->inkBox(range);
	const int left = std::max(0, -box.left);
	const int top = std::max(0, box.ascent - baseline);
	const int width = left + std::max(advance, box.right);
	const int height = top + std::max(m_leading, baseline + box.descent);

	const gr::SurfaceFormat format(gr::SurfaceFormat::SURFACE_A8B8G8R8);
	lang::Ptr<gr::Image> image = context->createImage(width, height, 0, format, 0);
	if (!image)
		return nullptr;
	lang::Ptr<LabelPool::Label> label = new LabelPool::Label(image, left, top);

	std::vector<uint8_t> coverage(size_t(width) * size_t(height), 0);
	m_renderer->render(range, left, baseline + top, coverage.data(), width, height);

	// The colour is packed red first, from the high byte down; the pixels
	// are premultiplied R, G, B, A bytes.
	const unsigned red = (unsigned(m_colour) >> 24) & 0xFFu;
	const unsigned green = (unsigned(m_colour) >> 16) & 0xFFu;
	const unsigned blue = (unsigned(m_colour) >> 8) & 0xFFu;
	const unsigned alpha = unsigned(m_colour) & 0xFFu;
	const size_t pitch = format.getMemoryUsage(width, 1);
	std::vector<uint8_t> pixels(format.getMemoryUsage(width, height), 0);
	for (int y = 0; y < height; ++y)
	{
		uint8_t* row = pixels.data() + size_t(y) * pitch;
		const uint8_t* ink = coverage.data() + size_t(y) * size_t(width);
		for (int x = 0; x < width; ++x)
		{
			if (!ink[x])
				continue;
			const uint8_t a = scale(alpha, ink[x]);
			row[4 * x + 0] = scale(red, a);
			row[4 * x + 1] = scale(green, a);
			row[4 * x + 2] = scale(blue, a);
			row[4 * x + 3] = a;
		}
	}
	image->blt(0, 0, pixels.data(), int(pitch), 0, label->width(), label->height(), format);
	return label;
}

} // game
