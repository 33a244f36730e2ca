#ifndef GAME_IFONT_H
#define GAME_IFONT_H

#include <game/Anchor.h>
#include <lang/Object.h>
#include <string>

namespace gr
{
class Context;
}

namespace game
{

/**
 * Text drawing and measuring. Texts are UTF-8; ranges (start, length)
 * count code points, not bytes, and are clamped to the text.
 */
class IFont : public lang::Object
{
public:
	~IFont() override {}

	virtual void drawString(gr::Context* context, const std::string& text, float x, float y, Anchor anchor) = 0;
	virtual void drawString(gr::Context* context, const std::string& text, int start, int length, float x,
		float y, Anchor anchor) = 0;
	/** The text without the characters that the font cannot draw. */
	virtual std::string filter(const std::string& text) const = 0;
	virtual bool isCharacterSupported(int codePoint) const = 0;
	/** Width in pixels of the range as the font draws it. */
	virtual int getStringWidth(const std::string& text, int start, int length) const = 0;
	virtual int getMaxAscending() const = 0;
	virtual int getMaxDescending() const = 0;
	virtual int getLeading() const = 0;
	virtual int getTracking() const = 0;
};

} // game

#endif
