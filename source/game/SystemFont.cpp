/*
 * SystemFont forwards each call to an Impl built from the font name, size, colour and style; Impl
 * throws if the font cannot be opened or the style is not 0.
 */
#include <game/SystemFont.h>

#include "game/SystemFontImpl.h"

namespace game
{

SystemFont::SystemFont(gr::Context* context, const std::string& fontName, int size, int colour, int style) :
	m_impl(new Impl(context, fontName, size, colour, style))
{
}

SystemFont::~SystemFont()
{
}

void SystemFont::drawString(gr::Context* context, const std::string& text, float x, float y, Anchor anchor)
{
	// 2147483647 is the largest int, so this draws everything from the start to the end; Impl
	// clamps the range to the text.
	m_impl->drawString(context, text, 0, 2147483647, x, y, anchor);
}

void SystemFont::drawString(gr::Context* context, const std::string& text, int start, int length, float x, float y,
	Anchor anchor)
{
	m_impl->drawString(context, text, start, length, x, y, anchor);
}

int SystemFont::getStringWidth(const std::string& text, int start, int length) const
{
	return m_impl->getStringWidth(text, start, length);
}

int SystemFont::getMaxAscending() const
{
	return m_impl->ascender();
}

int SystemFont::getMaxDescending() const
{
	return m_impl->descender();
}

int SystemFont::getLeading() const
{
	return m_impl->leading();
}

std::vector<std::string> SystemFont::getAvailableFontNames()
{
	return Impl::getAvailableFontNames();
}

} // game
