#ifndef GAME_BITMAPFONT_H
#define GAME_BITMAPFONT_H

#include <game/IFont.h>
#include <game/SpriteSheet.h>
#include <lang/Ptr.h>
#include <lang/String.h>
#include <map>
#include <string>
#include <vector>

namespace game
{

/**
 * A font whose glyphs are sprites of one image, read from a font content
 * file. A glyph's pivot is on its baseline at its left edge; text is drawn
 * glyph by glyph, tracking pixels apart.
 */
class BitmapFont : public IFont
{
public:
	/** Reads the font file at path under the bundle root; read and image errors pass to the caller. */
	BitmapFont(gr::Context* context, const std::string& path);
	~BitmapFont() override;

	void drawString(gr::Context* context, const std::string& text, float x, float y, Anchor anchor) override;
	void drawString(gr::Context* context, const std::string& text, int start, int length, float x, float y,
		Anchor anchor) override;
	/** start and length must lie within the text. */
	void drawString(gr::Context* context, const lang::string::UTF32string& text, int start, int length, float x,
		float y, Anchor anchor) const;

	std::string filter(const std::string& text) const override;
	bool isCharacterSupported(int codePoint) const override;
	/**
	 * Glyph widths plus one tracking between each two code points of the
	 * range, also next to code points without glyph; 0 for an empty range.
	 */
	int getStringWidth(const std::string& text, int start, int length) const override;
	int getMaxAscending() const override { return m_maxAscending; }
	int getMaxDescending() const override { return m_maxDescending; }
	int getLeading() const override { return m_leading; }
	int getTracking() const override { return m_tracking; }

	/** The glyph of a character code, or null. */
	Sprite* getGlyph(int code) const;

private:
	std::map<int, Sprite*> m_glyphs;
	lang::Ptr<SpriteSheet> m_sheet;
	// Sheets of earlier font chunks of the same file: glyphs that a later
	// chunk does not redefine still point into them.
	std::vector<lang::Ptr<SpriteSheet>> m_olderSheets;
	int m_tracking;
	int m_maxAscending;
	int m_maxDescending;
	int m_leading;

	int measure(const lang::string::UTF32string& text, int start, int length) const;

	BitmapFont(const BitmapFont&) = delete;
	BitmapFont& operator=(const BitmapFont&) = delete;
};

} // game

#endif
