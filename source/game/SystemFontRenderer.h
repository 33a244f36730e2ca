// The platform's half of a system font: finding an installed font by name,
// its metrics at a size, and the coverage of a line of text drawn with it.
#ifndef GAME_SYSTEMFONTRENDERER_H
#define GAME_SYSTEMFONTRENDERER_H

#include <lang/String.h>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace game
{

class SystemFontRenderer
{
public:
	/** The installed font of that name at size points (72 dpi, so points are pixels), or null. */
	static std::unique_ptr<SystemFontRenderer> open(const std::string& fontName, int size);

	/** Every installed font name that open accepts, family after family, each in a stable order. */
	static std::vector<std::string> fontNames();

	~SystemFontRenderer();

	/** Pixels from the baseline up to the top of the line. */
	float ascender() const;
	/** Pixels from the baseline down to the bottom of the line, positive. */
	float descender() const;
	/** Height of one line of text. */
	float lineHeight() const;

	/** Width in pixels of the text set on one line; 0 for no text. */
	float measure(const lang::string::UTF32string& text) const;

	/** Where render puts ink: pixels from the start of the line, and up and down from its baseline. */
	struct InkBox
	{
		int left = 0;
		int right = 0;
		int ascent = 0;
		int descent = 0;
	};

	/**
	 * The box of every pixel that render inks for the text; all 0 for no
	 * ink. Glyphs can reach past the advance and above the ascender (the
	 * ring of an Å).
	 */
	InkBox inkBox(const lang::string::UTF32string& text) const;

	/**
	 * Coverage (0 to 255) of the text set on one line from originX, its
	 * baseline baseline rows down, into a width x height buffer of one byte
	 * per pixel, rows top-down. Ink outside the buffer is cut off.
	 */
	void render(const lang::string::UTF32string& text, int originX, int baseline, uint8_t* coverage, int width,
		int height) const;

	SystemFontRenderer(const SystemFontRenderer&) = delete;
	SystemFontRenderer& operator=(const SystemFontRenderer&) = delete;

private:
	struct Data;
	std::unique_ptr<Data> m_data;

	explicit SystemFontRenderer(std::unique_ptr<Data> data);
};

} // game

#endif
