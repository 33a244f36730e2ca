#ifndef GAME_SYSTEMFONT_H
#define GAME_SYSTEMFONT_H

#include <game/IFont.h>
#include <lang/Ptr.h>
#include <string>
#include <vector>

namespace game
{

/**
 * Text in one of the platform's installed fonts, at a size in points and
 * in one colour. Each distinct text is rendered once into an image (a
 * label) kept by the process-wide LabelPool and drawn like a sprite.
 *
 * The colour is packed with red in the high byte: (r << 24) | (g << 16) |
 * (b << 8) | a, as the scripts' resource object packs it.
 */
class SystemFont : public IFont
{
public:
	class Impl;

	/**
	 * Looks the font up by name (PostScript name, then full name). Throws
	 * lang::Exception "Font {0} is not available." for an unknown name and
	 * "Style {0} is not available for font {1}." for any style but 0.
	 */
	SystemFont(gr::Context* context, const std::string& fontName, int size, int colour, int style);
	~SystemFont() override;

	void drawString(gr::Context* context, const std::string& text, float x, float y, Anchor anchor) override;
	void drawString(gr::Context* context, const std::string& text, int start, int length, float x, float y,
		Anchor anchor) override;
	/** Every character is drawn, so the text comes back unchanged. */
	std::string filter(const std::string& text) const override { return text; }
	bool isCharacterSupported(int) const override { return true; }
	int getStringWidth(const std::string& text, int start, int length) const override;
	int getMaxAscending() const override;
	int getMaxDescending() const override;
	/** The height of one line of text. */
	int getLeading() const override;
	int getTracking() const override { return 0; }

	/** The names of all installed fonts, family by family; built on the first call. */
	static std::vector<std::string> getAvailableFontNames();

private:
	lang::Ptr<Impl> m_impl;

	SystemFont(const SystemFont&) = delete;
	SystemFont& operator=(const SystemFont&) = delete;
};

} // game

#endif
