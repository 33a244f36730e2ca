// Drawing and text primitives of the scripts' menus and effects: the clear
// colour, the 2D render state, rectangles, lines and textured strips,
// composite sprites, texts from a Lua description, word wrap, a text in 3D,
// and the particle and masked-image calls.
//
// Colours reach the context as 0xAARRGGBB. The scripts give components in
// two ways, and both stay: 0 to 1, multiplied by 255 (rectangles, boxes, the
// text alpha), or 0 to 255 as they are (clear colour, lines).

#include "GameLua.h"
#include "Particles.h"
#include "RenderAngle.h"
#include <game/CompoSprite.h>
#include <game/CompoSpriteSet.h>
#include <game/Resources.h>
#include <game/Sprite.h>
#include <game/SpriteSheet.h>
#include <game/Transform.h>
#include <gr/Context.h>
#include <gr/Image.h>
#include <gr/RenderState2D.h>
#include <gr/Texture.h>
#include <lang/Math.h>
#include <lang/String.h>
#include <lang/log.h>
#include <lua/LuaState.h>
#include <algorithm>
#include <cmath>

namespace
{

// Anchors a sprite at its pivot on both axes, so the position given to a draw is where the pivot
// lands.
const game::Anchor AT_PIVOT{game::Anchor::VPIVOT, game::Anchor::HPIVOT};

std::uint32_t byte(float value)
{
	// Does not clamp, so callers must pass values already in 0 to 255.
	return static_cast<std::uint32_t>(lang::Math::toInt32(value));
}

// Components of 0 to 255.
std::uint32_t argb(float red, float green, float blue, float alpha)
{
	// Packs the components as 0xAARRGGBB; for example, (255, 0, 128, 255) gives 0xFFFF0080.
	return byte(alpha) << 24 | byte(red) << 16 | byte(green) << 8 | byte(blue);
}

/**
 * The corners (top-left, top-right, bottom-left, bottom-right) of a band
 * width pixels wide along the segment, placed as the render state places a
 * sprite and handed back in the pixels that a corner draw takes; false for a
 * segment without length.
 */
bool lineCorners(gr::Context* context, math::float2* corners, int x0, int y0, int x1, int y1, int width)
{
	// A segment with zero length has no direction, and the divisions by length below would divide
	// by zero.
	if (x0 == x1 && y0 == y1)
		return false;
	const gr::RenderState2D& s = context->getRenderState2D();
	const float W = static_cast<float>(context->width());
	const float H = static_cast<float>(context->height());
	const float dx = static_cast<float>(x1 - x0);
	const float dy = static_cast<float>(y1 - y0);
	const float length = std::sqrt(dx * dx + dy * dy);
	const float nx = dx / length;
	const float ny = dy / length;
	// Scales the width by the render-state scale that acts across the line, with a floor of one
	// pixel: a horizontal line (nx 1, ny 0) gets width times scale y, and a vertical one gets
	// width times scale x.
	const int thickness = std::max(1,
		lang::Math::toInt32(static_cast<float>(width) * (s.scale[1] * nx * nx + s.scale[0] * ny * ny)));

	// A point at offset (lx, ly) from (x0, y0), as an image draw maps it.
	auto place = [&](float lx, float ly) {
		const float px = s.pivot[0];
		const float py = s.pivot[1];
		const float x = s.scale[0]
			* (static_cast<float>(x0) + s.translation[0] + px + s.rotation[0] * (lx - px) + s.rotation[2] * (ly - py));
		const float y = s.scale[1]
			* (static_cast<float>(y0) + s.translation[1] + py + s.rotation[1] * (lx - px) + s.rotation[3] * (ly - py));
		// Maps the pixel point to clip space from -1 to 1, with y flipped so that the top of the
		// screen is +1.
		return math::float2(x * 2.0f / W - 1.0f, 1.0f - y * 2.0f / H);
	};
	const math::float2 start = place(0.0f, 0.0f);
	const math::float2 end = place(dx, dy);
	const float ex = end.x - start.x;
	const float ey = end.y - start.y;
	const float clipLength = std::sqrt(ex * ex + ey * ey);
	// Also catches a scale of zero, or a NaN, which collapses the segment after the mapping.
	if (!(clipLength > 0.0f))
		return false;
	// The perpendicular offset is taken in clip space and divided by W and H, so the band keeps
	// its thickness in pixels whatever the aspect ratio.
	const float offX = ey / clipLength * static_cast<float>(thickness) / W;
	const float offY = -ex / clipLength * static_cast<float>(thickness) / H;
	const math::float2 clip[4] = {
		math::float2(start.x - offX, start.y - offY),
		math::float2(start.x + offX, start.y + offY),
		math::float2(end.x - offX, end.y - offY),
		math::float2(end.x + offX, end.y + offY),
	};
	// Undoes the clip mapping and divides by the scale, so the corner draw scales the corners back
	// to the same place. Example: 800x600, scale 1, rotation (1,0,0,1), no translation or pivot,
	// segment (0,0)-(100,0), width 4: start is (-1,1), end is (-0.75,1), and offY is -4/600, which
	// gives pixel corners at y -2 and +2.
	for (int i = 0; i < 4; ++i)
		corners[i] = math::float2((clip[i].x + 1.0f) * W / (2.0f * s.scale[0]), (1.0f - clip[i].y) * H / (2.0f * s.scale[1]));
	return true;
}

/** Puts the alpha factor back to 1 when it goes, also when the drawing throws. */
class AlphaReset
{
public:
	// A null state makes the reset do nothing, so callers can decide at run time whether the alpha
	// needs restoring.
	explicit AlphaReset(gr::RenderState2D* state) : m_state(state) {}
	~AlphaReset()
	{
		if (m_state)
			m_state->alphaFactor = 1.0f;
	}
	AlphaReset(const AlphaReset&) = delete;
	// Copying is disabled, so only one object restores the alpha.
	AlphaReset& operator=(const AlphaReset&) = delete;

private:
	gr::RenderState2D* m_state;
};

} // namespace

std::uint32_t GameLua::clampedRGB(float red, float green, float blue)
{
	auto clamp = [](float value) {
		const std::int32_t c = lang::Math::toInt32(std::max(0.0f, value));
		return static_cast<std::uint32_t>(std::min(c, 255));
	};
	// Clamps each component to 0 to 255 and packs the result as 0xRRGGBB with no alpha; for
	// example, (300, -5, 128) gives 0xFF0080.
	return clamp(red) << 16 | clamp(green) << 8 | clamp(blue);
}

void GameLua::setBGColor(float red, float green, float blue)
{
	m_bgColor = clampedRGB(red, green, blue);
}

int GameLua::getBGColorNative(lua::LuaState* state)
{
	state->pushNumber(static_cast<float>((m_bgColor >> 16) & 0xFFu));
	state->pushNumber(static_cast<float>((m_bgColor >> 8) & 0xFFu));
	state->pushNumber(static_cast<float>(m_bgColor & 0xFFu));
	// Returns the three components as 0 to 255 numbers; a native Lua function returns the count of
	// values it pushed.
	return 3;
}

int GameLua::setRenderState(lua::LuaState* state)
{
	// Translation x, y [, scale x, y [, angle [, pivot x, y [, alpha]]]]: an
	// argument that completes no group (the third, the sixth) is passed over.
	const int count = state->top();
	const float x = state->toNumber(1);
	const float y = state->toNumber(2);
	// Values outside their group read as 0 but are never stored; every render-state field not
	// written below keeps its earlier value.
	const float scaleX = count > 3 ? state->toNumber(3) : 0.0f;
	const float scaleY = count > 3 ? state->toNumber(4) : 0.0f;
	const float angle = count > 4 ? state->toNumber(5) : 0.0f;
	const float pivotX = count > 6 ? state->toNumber(6) : 0.0f;
	const float pivotY = count > 6 ? state->toNumber(7) : 0.0f;
	const float alpha = count > 7 ? state->toNumber(8) : 0.0f;

	// The render state is changed in place and persists for later draws until something resets it.
	gr::RenderState2D& rs = m_context->getRenderState2D();
	rs.translation[0] = x;
	rs.translation[1] = y;
	if (count > 3)
	{
		rs.scale[0] = scaleX;
		rs.scale[1] = scaleY;
	}
	if (count > 4)
		setRenderAngle(rs, angle);
	if (count > 6)
	{
		rs.pivot[0] = pivotX;
		rs.pivot[1] = pivotY;
	}
	if (count > 7)
		rs.alphaFactor = alpha;
	return 0;
}

void GameLua::native_setAlpha(float alpha)
{
	// The factor persists for all later draws until set again or reset by a draw that uses
	// AlphaReset.
	m_context->getRenderState2D().alphaFactor = alpha;
}

void GameLua::drawRect(float red, float green, float blue, float alpha, float x0, float y0, float x1, float y1,
	bool keepState)
{
	// Unless keepState is set, the default render state replaces the current one, so translation,
	// scale and alpha from setRenderState do not affect the rectangle.
	if (!keepState)
		m_context->setRenderState2D(gr::RenderState2D());
	// Components arrive as 0 to 1 and are multiplied by 255; width and height come from the two
	// corners, so x1 below x0 gives a negative width.
	m_context->fillRect2D(argb(red * 255.0f, green * 255.0f, blue * 255.0f, alpha * 255.0f), lang::Math::toInt32(x0),
		lang::Math::toInt32(y0), lang::Math::toInt32(x1 - x0), lang::Math::toInt32(y1 - y0));
}

void GameLua::drawLine2D(float x0, float y0, float x1, float y1, float width, float red, float green, float blue,
	float alpha)
{
	// Unlike drawRect, the components are used as 0 to 255.
	m_context->drawLine2D(argb(red, green, blue, alpha), lang::Math::toInt32(x0), lang::Math::toInt32(y0),
		lang::Math::toInt32(x1), lang::Math::toInt32(y1), lang::Math::toInt32(width));
}

void GameLua::drawRectLines(float x0, float y0, float x1, float y1, float width, float red, float green,
	float blue, float alpha)
{
	// Draws the top, left, bottom and right edges in that order; each corner is drawn by two
	// edges.
	drawLine2D(x0, y0, x1, y0, width, red, green, blue, alpha);
	drawLine2D(x0, y0, x0, y1, width, red, green, blue, alpha);
	drawLine2D(x0, y1, x1, y1, width, red, green, blue, alpha);
	drawLine2D(x1, y0, x1, y1, width, red, green, blue, alpha);
}

void GameLua::drawTexturedRect(const std::string& spriteName, float x0, float y0, float x1, float y1, bool)
{
	// The render state is always reset to the default, so earlier setRenderState calls never
	// affect this rectangle.
	m_context->setRenderState2D(gr::RenderState2D());
	game::SpriteSheet* sheet = m_resources->findSpriteSheet(spriteName);
	game::Sprite* sprite = sheet ? sheet->getSprite(spriteName) : nullptr;
	gr::Image* image = sheet ? sheet->getImage() : nullptr;
	// A name that matches no sheet, no sprite or no image draws nothing.
	if (!sprite || !image)
		return;
	const gr::Texture* texture = image->getTexture();
	// The texture's own size is preferred, and the image size is used when there is no texture.
	const float textureWidth = static_cast<float>(texture ? texture->width() : image->width());
	const float textureHeight = static_cast<float>(texture ? texture->height() : image->height());
	// The offset is the camera's top-left minus the sprite's place in the sheet, so the texture
	// scrolls with m_topLeftX and m_topLeftY instead of being stretched over the rectangle.
	m_context->texturizeRect2D(image,
		math::float4(textureWidth, textureHeight, m_topLeftX - static_cast<float>(sprite->getPositionInSheetX()),
			m_topLeftY - static_cast<float>(sprite->getPositionInSheetY())),
		lang::Math::toInt32(x0), lang::Math::toInt32(y0), lang::Math::toInt32(x1 - x0), lang::Math::toInt32(y1 - y0));
}

void GameLua::drawTexturedLine2D(const std::string& spriteName, float x0, float y0, float x1, float y1, float width,
	float, float, float, float)
{
	math::float2 corners[4];
	// A segment that collapses to a point draws nothing.
	if (!lineCorners(m_context, corners, lang::Math::toInt32(x0), lang::Math::toInt32(y0), lang::Math::toInt32(x1),
			lang::Math::toInt32(y1), lang::Math::toInt32(width)))
		return;
	// Draws with an identity transform, because the corners already carry the render-state
	// placement.
	if (game::Sprite* sprite = m_resources->getSprite(spriteName))
		sprite->draw(m_context, game::Transform(), corners, nullptr, nullptr);
}

void GameLua::drawRubberband(float x0, float y0, float x1, float y1, float width, const std::string& spriteName)
{
	game::SpriteSheet* sheet = m_resources->findSpriteSheet(spriteName);
	game::Sprite* sprite = sheet ? sheet->getSprite(spriteName) : nullptr;
	gr::Image* image = sheet ? sheet->getImage() : nullptr;
	if (!sprite || !image)
		return;
	const float imageWidth = static_cast<float>(image->width());
	const float imageHeight = static_cast<float>(image->height());
	const float left = static_cast<float>(sprite->getPositionInSheetX());
	const float top = static_cast<float>(sprite->getPositionInSheetY());
	const float uL = left / imageWidth;
	const float uR = (left + static_cast<float>(sprite->getWidth())) / imageWidth;
	const float vT = top / imageHeight;
	// Texture coordinates of the sprite's area, from 0 to 1 within the whole image.
	const float vB = (top + static_cast<float>(sprite->getHeight())) / imageHeight;

	const float a = std::atan2(y1 - y0, x1 - x0);
	const float p = a + 4.712389f;
	const float half = width * 0.5f;
	const float length = std::sqrt((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0));
	// c0 lies half the width from (x0, y0) in the direction p, and c1 is c0 moved the full length
	// along the segment.
	const math::float2 c0(x0 + std::cos(p) * half, y0 + std::sin(p) * half);
	const math::float2 c1(c0.x + std::cos(a) * length, c0.y + std::sin(a) * length);
	// c3 is c1 moved twice the offset from c0 back to (x0, y0), which puts it on the far side of
	// the segment's line.
	const math::float2 c3(c1.x + 2.0f * (x0 - c0.x), c1.y + 2.0f * (y0 - c0.y));
	// c2 = c0 + (c3 - c1) is the start corner on the far side, so c0 and c1 form one long edge and
	// c2 and c3 the other.
	const math::float2 c2(c0.x - c1.x + c3.x, c0.y - c1.y + c3.y);
	const math::float3 positions[4] = {math::float3(c0.x, c0.y, 0.001f), math::float3(c1.x, c1.y, 0.001f),
		math::float3(c2.x, c2.y, 0.001f), math::float3(c3.x, c3.y, 0.001f)};
	// u runs across the band and v runs along it, so the sprite's height is stretched over the
	// segment's length.
	const math::float2 uv[4] = {math::float2(uL, vT), math::float2(uL, vB), math::float2(uR, vT), math::float2(uR, vB)};
	// Draws straight into the image at a small constant depth, ignoring the 2D render state.
	image->draw(m_context, positions, uv, nullptr, nullptr);
}

void GameLua::drawCompoSprite(const std::string& name, float x, float y)
{
	game::CompoSpriteSet* set = m_resources->findCompoSpriteSet(name);
	game::CompoSprite* compo = set ? set->getCompoSprite(name) : nullptr;
	if (compo)
		drawCompoSpriteEntries(*compo, x, y);
}

void GameLua::drawCompoSpriteEntries(const game::CompoSprite& compo, float x, float y)
{
	gr::RenderState2D& state = m_context->getRenderState2D();
	for (int i = 0; i < compo.getSpriteCount(); ++i)
	{
		const game::CompoSprite::Entry& entry = compo.getSpriteEntry(i);
		if (!entry.sprite)
			continue;
		// The pivot is set to the sprite's pivot minus the entry's offset, so every entry turns
		// about the composite's common origin; the render state keeps the last entry's pivot
		// afterwards.
		state.pivot[0] = static_cast<float>(entry.sprite->getPivotX()) - entry.x;
		state.pivot[1] = static_cast<float>(entry.sprite->getPivotY()) - entry.y;
		// Entries without a sprite are skipped, and the others are drawn at the composite's
		// position plus the entry's offset.
		entry.sprite->draw(m_context, x + entry.x, y + entry.y, AT_PIVOT);
	}
}

int GameLua::drawUITextNative(lua::LuaState* state)
{
	const int count = state->top();
	const lua::LuaTable t = state->toTable(1);
	const float x = state->toNumber(2);
	const float y = state->toNumber(3);
	// The two scales are read only when both are given; with four arguments the fourth is ignored
	// and both scales stay 1.
	const float sx = count >= 5 ? state->toNumber(4) : 1.0f;
	const float sy = count >= 5 ? state->toNumber(5) : 1.0f;
	const float angle = count >= 6 ? state->toNumber(6) : 0.0f;
	const bool alphaGiven = count >= 7;
	const float alpha = alphaGiven ? state->toNumber(7) : 1.0f;

	// A table without a true visible field draws nothing.
	if (!t.getBoolean("visible"))
		return 0;
	m_resources->useFont(t.isString("font") ? t.getString("font") : std::string("FONT_BASIC_SPACE"));
	// a is the y scale and b the x scale: each is the caller's scale times the table's own scale.
	const float a = sy * t.getNumber("scaleY");
	const float b = sx * t.getNumber("scaleX");
	const float textX = x + t.getNumber("x");
	const float textY = y + t.getNumber("y");
	gr::RenderState2D& rs = m_context->getRenderState2D();

	if (t.isBoolean("clipped") && t.getBoolean("clipped"))
	{
		// Each line draws itself: e:draw(x, y, scale x, scale y, angle).
		if (alphaGiven)
			rs.alphaFactor = alpha;
		AlphaReset reset(alphaGiven ? &rs : nullptr);
		const lua::LuaTable lines = t.getTable("lines");
		// Lines are read from index 1 up to the first nil, so a gap in the lines table ends the
		// drawing.
		for (int i = 1;; ++i)
		{
			// Pops the lines table, the line and its method on each pass, so the stack does not
			// grow with the line count.
			lua::LuaStackRestore restore(state);
			lua::LuaState::pushTable(state->getLuaState(), &lines);
			state->pushNumber(static_cast<float>(i));
			state->getTable(-2);
			if (state->isNil(-1))
				break;
			state->pushString("draw");
			state->getTable(-2);
			// Pushes the line itself as the first argument, which makes this a method call with
			// five further numbers.
			state->push(-2);
			state->pushNumber(textX);
			state->pushNumber(textY);
			state->pushNumber(b);
			state->pushNumber(a);
			state->pushNumber(angle);
			state->call(6, 0);
		}
		return 0;
	}

	float pivotX = 0.0f;
	float pivotY = 0.0f;
	if (t.isNumber("rotationPivotX") && t.isNumber("rotationPivotY"))
	{
		pivotX = t.getNumber("rotationPivotX");
		pivotY = t.getNumber("rotationPivotY");
	}
	// The render state multiplies positions by the scale, so dividing by it first keeps the text
	// at textX and textY; for example, textX 200 with scale 2 becomes 100, which draws at 200.
	float px = textX / b;
	float py = textY / a;
	// The flooring is applied in unscaled units, before the render state scales the position.
	if (t.getBoolean("floorCoordinates"))
	{
		px = std::floor(px);
		py = std::floor(py);
	}
	// An alpha of 1 or more leaves the current alpha factor as it is, and only a fade sets it and
	// restores it afterwards.
	const bool fades = alphaGiven && alpha < 1.0f;
	if (fades)
		rs.alphaFactor = alpha;
	AlphaReset reset(fades ? &rs : nullptr);
	// Scale, angle and pivot are not restored afterwards, so later draws see this text's values.
	rs.scale[0] = b;
	rs.scale[1] = a;
	setRenderAngle(rs, angle);
	rs.pivot[0] = pivotX;
	rs.pivot[1] = pivotY;
	game::Anchor anchor;
	// Both strings are parsed into one anchor, horizontal first and then vertical.
	anchor.fromString(t.getString("hanchor").c_str());
	anchor.fromString(t.getString("vanchor").c_str());
	m_resources->drawString(t.getString("group"), t.getString("text"), px, py, anchor);
	return 0;
}

void GameLua::clipText(const std::string& group, const std::string& id, float width)
{
	const std::string utf8 = m_resources->getString(group, id);
	const lang::string::UTF32string text = lang::string::toUTF32string(utf8);
	const int n = static_cast<int>(text.size());
	// Widths are measured on the UTF-8 string with a start and a count taken as indices into the
	// UTF-32 copy.
	auto measure = [&](int start, int end) { return m_resources->getStringWidth(utf8, start, end - start); };
	// Breaks can fall at code points 10, 32, 45 and 8203; only 32 and 8203 count as spaces to skip
	// between words.
	auto isBreak = [](unsigned int c) { return c == 10 || c == 32 || c == 45 || c == 8203; };
	auto isSpace = [](unsigned int c) { return c == 32 || c == 8203; };

	lua::LuaTable lines(getState());
	int widest = 0;
	int lineNumber = 0;
	int start = 0;
	// An empty text produces no lines and a widest line of 0.
	while (start < n)
	{
		int lineEnd = n;
		int next = n;
		int fitted = -1;
		int searchFrom = start;
		for (;;)
		{
			int breakAt = searchFrom;
			while (breakAt < n && !isBreak(text[static_cast<std::size_t>(breakAt)]))
				++breakAt;
			// A hyphen stays on its line.
			const int candidate = breakAt < n && text[static_cast<std::size_t>(breakAt)] == 45 ? breakAt + 1 : breakAt;
			// A width equal to the limit counts as too wide. Example: with a limit of 100, "aa bb"
			// where "aa" measures 40 and "aa bb" measures 100, "aa" fits, "aa bb" does not, so the
			// line is "aa" and the next one starts at "bb".
			if (static_cast<float>(measure(start, candidate)) >= width)
			{
				if (fitted >= 0)
				{
					// The line ends after the last fitting word, before its spaces, and the next
					// line starts after those spaces, so no line begins or ends with one.
					lineEnd = fitted;
					next = searchFrom;
				}
				else
				{
					// The longest run that fits; at least one code point, or a
					// character wider than the line would never leave it.
					int run = 1;
					while (start + run < candidate && static_cast<float>(measure(start, start + run + 1)) < width)
						++run;
					lineEnd = start + run;
					next = lineEnd;
				}
				break;
			}
			// This piece fits, so the search goes on to the next break.
			fitted = candidate;
			if (candidate >= n)
			{
				lineEnd = n;
				next = n;
				break;
			}
			// A line break ends the line even when more words would fit.
			if (text[static_cast<std::size_t>(candidate)] == 10)
			{
				lineEnd = candidate;
				next = candidate;
				break;
			}
			int after = candidate;
			while (after < n && isSpace(text[static_cast<std::size_t>(after)]))
				++after;
			searchFrom = after;
		}
		// Consumes the line break, so the next line starts after it rather than as an empty line.
		if (next < n && text[static_cast<std::size_t>(next)] == 10)
			++next;
		// Lines are stored from index 1, as the drawing loop reads them.
		lines.setString(++lineNumber,
			lang::string::toUTF8string(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(lineEnd - start))));
		widest = std::max(widest, measure(start, lineEnd));
		start = next;
	}
	// The result is left in m_clippedText for the scripts to read, rather than returned.
	m_clippedText.setNumber("widestLine", static_cast<float>(widest));
	m_clippedText.setTable("lines", lines);
}

void GameLua::drawString3D(const std::string& group, const std::string& id, float x, float y, float z, float angle,
	float textX, float textY, float alpha)
{
	// Flushes the batched 2D draws so that they are drawn with the orthographic projection before
	// it is replaced.
	m_context->flush();
	m_context->setPerspectiveProjection(-1.5f, 0.001f, 2000.0f, -1.33f);
	math::float4x4 transform(1.0f);
	transform.setTranslation(math::float3(x, y, z));
	// Places the text at (x, y, z) and turns it by angle about the x axis.
	transform.setRotation(math::float3(1.0f, 0.0f, 0.0f), angle);
	gr::RenderState2D& rs = m_context->getRenderState2D();
	rs.alphaFactor = alpha;
	// With the transform bypassed, the text uses the 3D matrix and not the 2D translation and
	// scale.
	rs.bypassTransform = true;
	rs.transform = transform;

	// Back to flat 2D drawing however the text ends.
	struct Flat
	{
		gr::Context* context;
		~Flat()
		{
			// Flushes the 3D text before the transform and projection go back to flat 2D; being a
			// destructor, this runs even when drawString throws.
			context->flush();
			gr::RenderState2D& state = context->getRenderState2D();
			state.bypassTransform = false;
			state.transform = math::float4x4(1.0f);
			context->setOrthographicProjection();
		}
	} flat{m_context};
	m_resources->drawString(group, id, textX, textY, game::Anchor());
}

void GameLua::renderMaskedImageNative(const std::string&, int, int, int, int, int, int, int, int, float)
{
	// Has never drawn anything: the scripts' calls stay without effect.
}

void GameLua::drawParticlesNative()
{
	// Only the in-game foreground mode is drawn here, and nothing is drawn while the in-game
	// particles are disabled.
	if (m_inGameParticlesEnabled)
		particlesDraw(ParticleData::DRAW_MODE_INGAME_FOREGROUND);
}

void GameLua::drawMenuParticlesNative()
{
	particlesDraw(ParticleData::DRAW_MODE_MENU);
}

void GameLua::updateMenuParticlesNative(float step)
{
	particlesUpdate(step);
}

void GameLua::setMenuParticlesScale(float scale)
{
	m_particles->setMenuScale(scale);
}

void GameLua::clearParticlesNative()
{
	particlesClearAll();
}

void GameLua::clearParticlesWithTagNative(const std::string& tag)
{
	// Tags are matched exactly; an unknown tag only logs an error and clears nothing.
	if (tag == "INGAME_BACKGROUND")
		m_particles->clearWithType(ParticleData::DRAW_MODE_INGAME_BACKGROUND);
	else if (tag == "INGAME_FOREGROUND")
		m_particles->clearWithType(ParticleData::DRAW_MODE_INGAME_FOREGROUND);
	else if (tag == "MENU")
		m_particles->clearWithType(ParticleData::DRAW_MODE_MENU);
	else if (tag == "ALL")
		particlesClearAll();
	else
		lang::log::log("GameLua", __FILE__, __func__, __LINE__, lang::log::ERROR,
			"trying to erase particle with unknown type\n");
}

void GameLua::enableInGameParticlesNative(bool enabled)
{
	m_inGameParticlesEnabled = enabled;
}

// The particle system and the masked images, as the drawing and the frame
// reach them. The particles get the camera before each draw and the level
// edges before each update.

void GameLua::particlesDraw(int mode)
{
	// The camera is set again before every draw, so the particles follow the current top-left and
	// world scale.
	m_particles->setCamera(m_topLeftX, m_topLeftY, m_worldScale);
	m_particles->draw(m_context, mode);
}

void GameLua::particlesUpdate(float step)
{
	m_particles->setLevelEdges(m_particleLimits);
	// This update path passes false and the frame path below passes true; both set the level edges
	// first.
	m_particles->update(step, false, m_context);
}

void GameLua::frameUpdateParticles(float step)
{
	m_particles->setLevelEdges(m_particleLimits);
	m_particles->update(step, true, m_context);
}

void GameLua::particlesClearAll()
{
	m_particles->clearAll();
}

void GameLua::particleLevelLimitsChanged(int left, int right, int top, int bottom, int oldLeft, int oldRight,
	int oldTop, int oldBottom)
{
	m_particles->levelLimitsChanged(static_cast<float>(left), static_cast<float>(right), static_cast<float>(top),
		static_cast<float>(bottom), static_cast<float>(oldLeft), static_cast<float>(oldRight),
		static_cast<float>(oldTop), static_cast<float>(oldBottom));
}

MaskedImage& GameLua::maskedImageFor(const std::string& sheetName)
{
	// operator[] adds an empty entry for a new sheet, which is then filled once, so later calls
	// with the same sheet share one masked image.
	lang::Ptr<MaskedImage>& masked = m_maskedImages[sheetName];
	if (!masked)
		masked = new MaskedImage(m_context);
	return *masked;
}

void GameLua::renderMaskedImages()
{
	// Renders every masked image that has been created, in the map's order.
	for (auto& entry : m_maskedImages)
		entry.second->render();
}
