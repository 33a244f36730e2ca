#ifndef GAME_SYSTEMFONTIMPL_H
#define GAME_SYSTEMFONTIMPL_H

#include "game/SystemFontRenderer.h"

#include <game/LabelPool.h>
#include <game/SystemFont.h>
#include <lang/Object.h>
#include <lang/String.h>
#include <memory>
#include <string>
#include <vector>

namespace game
{

/**
 * The working part of a system font: metrics, measuring, and drawing
 * through the label cache. The cache empties when the last Impl goes, so
 * no label outlives every font that could draw it.
 */
class SystemFont::Impl : public lang::Object
{
public:
	Impl(gr::Context* context, const std::string& fontName, int size, int colour, int style);
	~Impl() override;

	void drawString(gr::Context* context, const std::string& text, int start, int length, float x, float y,
		Anchor anchor) const;
	/** 0 for an empty text or one that is not UTF-8. */
	int getStringWidth(const std::string& text, int start, int length) const;
	/** start must lie within the text; the length is clamped. */
	int getStringWidth(const lang::string::UTF32string& text, int start, int length) const;

	int ascender() const { return m_ascender; }
	int descender() const { return m_descender; }
	int leading() const { return m_leading; }

	static std::vector<std::string> getAvailableFontNames();

private:
	std::string m_fontName;
	int m_size;
	int m_colour;
	int m_style;
	int m_ascender;
	int m_descender;
	int m_leading;
	std::unique_ptr<SystemFontRenderer> m_renderer;

	/** A label of the range, or null when the text takes no pixels or the context makes no image. */
	lang::Ptr<LabelPool::Label> renderLabel(gr::Context* context, const lang::string::UTF32string& range) const;

	Impl(const Impl&) = delete;
	Impl& operator=(const Impl&) = delete;
};

} // game

#endif
