// The scripts' drawing primitives: colours, the render state, rectangles,
// lines and strips, composite sprites, texts and word wrap.

#include "SceneFixture.h"
#include <cmath>

namespace
{

using coretest::Draw;

// Each test runs script calls and then checks the draws recorded by the fixture's context, so the
// expectations are positions, colours and states as the renderer receives them.
class DrawingPrimitivesTest : public coretest::SceneFixture
{
protected:
	void SetUp() override
	{
		SceneFixture::SetUp();
		// The tests below read the first four numbers as the sprite's rectangle on the sheet and
		// the last two as its pivot; 'band' is the 16 x 48 sprite at (32, 64).
		addSheet("ui", {{"band", 32, 64, 16, 48, 8, 24}, {"a1", 0, 0, 20, 20, 10, 10}, {"b1", 20, 0, 10, 10, 5, 5}});
	}

	/** clippedText.lines joined with '|', and the widest line. */
	std::string clipped(const std::string& text, float width)
	{
		// The group name matches nothing, but clipText still wraps using the font from addFont,
		// and it leaves its result in the script global clippedText.
		run("clipText('no such group', '" + text + "', " + std::to_string(width) + ")");
		return eval("_G.table.concat(clippedText.lines, '|') .. ' / ' .. clippedText.widestLine");
	}
};

TEST_F(DrawingPrimitivesTest, ColourConventions)
{
	// Colours are packed alpha, red, green, blue from the top byte down. For example, 0.5 x 255 =
	// 127.5 truncates to 0x7F, and 0.2, 0.4, 0.6 give 51, 102, 153. drawRect takes its colour
	// first and in 0 to 1, while drawLine2D takes it after the coordinates and line width, in 0 to
	// 255, so 255.9 and 128.5 truncate to 255 and 128.
	struct Case
	{
		const char* call;
		std::uint32_t colour;
	} cases[] = {
		// 0 to 1, times 255, truncated.
		{"drawRect(1, 0, 0, 0.5, 0, 0, 10, 10, false)", 0x7FFF0000u},
		{"drawRect(0.2, 0.4, 0.6, 1, 0, 0, 10, 10, false)", 0xFF336699u},
		// 0 to 255 as they are.
		{"drawLine2D(0, 0, 10, 10, 1, 1, 2, 3, 255)", 0xFF010203u},
		{"drawLine2D(0, 0, 10, 10, 1, 255.9, 0, 0, 128.5)", 0x80FF0000u},
	};
	for (const Case& c : cases)
	{
		// Emptied each round so that draws[0] is the single draw made by this call.
		clearDraws();
		run(c.call);
		ASSERT_EQ(1u, context.draws.size()) << c.call;
		EXPECT_EQ(c.colour, context.draws[0].colour) << c.call;
	}

	// setBGColor truncates and clamps each channel into 0 to 255: 0.9 becomes 0 and 1e9 becomes
	// 255, NaN reads back as 0, and the infinities read back as 0 and 255.
	struct Clear
	{
		const char* rgb;
		const char* read;
	} clears[] = {
		{"300, -5, 128", "255 0 128"},
		{"0.9, 254.9, 1e9", "0 254 255"},
		{"0/0, -1/0, 1/0", "0 0 255"},
	};
	EXPECT_EQ("255 255 255", eval("_G.table.concat({getBGColor()}, ' ')")) << "before any colour is set";
	for (const Clear& c : clears)
	{
		run(std::string("setBGColor(") + c.rgb + ")");
		EXPECT_EQ(c.read, eval("_G.table.concat({getBGColor()}, ' ')")) << c.rgb;
	}
	run("setBGColor(300, -5, 128)");
	// The engine side holds the colour packed without alpha, so 255, 0, 128 becomes 0xFF0080.
	EXPECT_EQ(0xFF0080u, game->getBGColor());
}

TEST_F(DrawingPrimitivesTest, RectanglesAndLines)
{
	// Width and height are the truncated differences, not the differences of truncated corners:
	// 30.1 - 10.7 = 19.4 gives 19 and 25.9 - 20.2 = 5.7 gives 5, while the corner itself truncates
	// to (10, 20).
	run("setRenderState(5, 6, 2, 2) drawRect(1, 1, 1, 1, 10.7, 20.2, 30.1, 25.9, true)");
	ASSERT_EQ(1u, context.draws.size());
	EXPECT_EQ((std::vector<float>{10, 20, 19, 5}),
		(std::vector<float>{context.draws[0].x, context.draws[0].y, context.draws[0].width, context.draws[0].height}));
	EXPECT_FLOAT_EQ(5.0f, context.draws[0].state.translation[0]) << "the state kept";
	clearDraws();
	// The earlier draw reset the render state, so a draw with no setRenderState before it carries
	// translation 0 and scale 1.
	run("drawRect(1, 1, 1, 1, 0, 0, 1, 1, false)");
	EXPECT_FLOAT_EQ(0.0f, context.draws[0].state.translation[0]) << "the default state";
	EXPECT_FLOAT_EQ(1.0f, context.getRenderState2D().scale[0]);

	clearDraws();
	// The arguments are corners (1, 2) and (30, 40), line width 3, then red, green, blue and alpha
	// in 0 to 255, which pack as 0x28 alpha, 0x0A, 0x14, 0x1E.
	run("drawRectLines(1, 2, 30, 40, 3, 10, 20, 30, 40)");
	std::vector<std::vector<float>> lines;
	for (const Draw& d : context.draws)
	{
		EXPECT_EQ(Draw::LINE, d.kind);
		EXPECT_EQ(3, d.lineWidth);
		EXPECT_EQ(0x280A141Eu, d.colour);
		lines.push_back({d.x, d.y, d.width, d.height});
	}
	// The outline is drawn as the top, left, bottom and right edges, each held as a start and end
	// point in the x, y, width and height fields.
	EXPECT_EQ((std::vector<std::vector<float>>{{1, 2, 30, 2}, {1, 2, 1, 40}, {1, 40, 30, 40}, {30, 2, 30, 40}}), lines);
}

TEST_F(DrawingPrimitivesTest, RenderStateByArgumentCount)
{
	// A field the call leaves alone keeps the 9 set just before. A scale or pivot is taken only as
	// a whole pair, so a lone 3 or 6 changes nothing, and any argument past the eighth is ignored.
	struct Case
	{
		const char* arguments;
		float translation[2], scale[2], angle, pivot[2], alpha;
	} cases[] = {
		{"1, 2", {1, 2}, {9, 9}, 9, {9, 9}, 9},
		{"1, 2, 3", {1, 2}, {9, 9}, 9, {9, 9}, 9},
		{"1, 2, 3, 4", {1, 2}, {3, 4}, 9, {9, 9}, 9},
		{"1, 2, 3, 4, 0.5", {1, 2}, {3, 4}, 0.5f, {9, 9}, 9},
		{"1, 2, 3, 4, 0.5, 6", {1, 2}, {3, 4}, 0.5f, {9, 9}, 9},
		{"1, 2, 3, 4, 0.5, 6, 7", {1, 2}, {3, 4}, 0.5f, {6, 7}, 9},
		{"1, 2, 3, 4, 0.5, 6, 7, 0.25", {1, 2}, {3, 4}, 0.5f, {6, 7}, 0.25f},
		{"1, 2, 3, 4, 0.5, 6, 7, 0.25, 'extra'", {1, 2}, {3, 4}, 0.5f, {6, 7}, 0.25f},
	};
	for (const Case& c : cases)
	{
		// Fills every field with 9 so that whatever the next call leaves alone shows up.
		run("setRenderState(9, 9, 9, 9, 9, 9, 9, 9)");
		run(std::string("setRenderState(") + c.arguments + ")");
		const gr::RenderState2D& s = context.getRenderState2D();
		EXPECT_EQ((std::vector<float>{c.translation[0], c.translation[1], c.scale[0], c.scale[1], c.angle, c.pivot[0],
					  c.pivot[1], c.alpha}),
			(std::vector<float>{s.translation[0], s.translation[1], s.scale[0], s.scale[1], s.angle, s.pivot[0],
				s.pivot[1], s.alphaFactor}))
			<< c.arguments;
		// The state stores the angle's cosine and sine next to the angle, and they must change
		// together.
		EXPECT_FLOAT_EQ(std::cos(c.angle), s.rotation[0]) << c.arguments;
		EXPECT_FLOAT_EQ(std::sin(c.angle), s.rotation[1]) << c.arguments;
	}
	// A call with fewer than two translation numbers, or with a non-number where a scale belongs,
	// raises a script error.
	EXPECT_NE("no exception", errorOf("setRenderState(1)"));
	EXPECT_NE("no exception", errorOf("setRenderState(1, 2, 3, 'four')"));
	run("native_setAlpha(0.3)");
	EXPECT_FLOAT_EQ(0.3f, context.getRenderState2D().alphaFactor);
}

TEST_F(DrawingPrimitivesTest, ClipTextWrapsAtBreakCharacters)
{
	// Read off the expected widest lines, these glyphs are 10 wide ('a-b c' is 50). W is wider
	// than 25, so at width 25 it takes a line of its own that is 30 wide.
	addFont();
	// Trailing spaces are not counted at a break: 'ab cd' (50) fits in 55, and the run of spaces
	// in 'ab   cd' vanishes at the break. A hyphen stays on the line before its break. Newlines
	// force a break, and two newlines in a row give an empty line. Text with no break point is cut
	// at the width, one glyph per line at width 0. Empty text gives one empty line of width 0.
	struct Case
	{
		const char* text;
		float width;
		const char* expected;
	} cases[] = {
		{"a-b c", 35, "a-b|c / 30"},
		{"a-b c", 100, "a-b c / 50"},
		{"ab\\ncd", 100, "ab|cd / 20"},
		{"ab\\n\\ncd", 100, "ab||cd / 20"},
		{"ab cd ef", 55, "ab cd|ef / 50"},
		{"ab   cd", 45, "ab|cd / 20"},
		{"ab-cd", 35, "ab-|cd / 30"},
		{"ab\\226\\128\\139cd", 30, "ab|cd / 20"},
		{"abcdefgh", 35, "abc|def|gh / 30"},
		{"aWb", 25, "a|W|b / 30"},
		{"ab", 0, "a|b / 10"},
		{"", 10, " / 0"},
	};
	for (const Case& c : cases)
		EXPECT_EQ(c.expected, clipped(c.text, c.width)) << c.text << " in " << c.width;
}

TEST_F(DrawingPrimitivesTest, ClipTextNeedsAFont)
{
	// With no font added, clipText raises an error instead of returning empty lines.
	EXPECT_NE("no exception", errorOf("clipText('g', 'some text', 100)"));
}

TEST_F(DrawingPrimitivesTest, RubberbandCoversTheStripWithTheWholeSprite)
{
	// The strip from (0, 0) to (100, 0) with width 10 puts corners 5 to either side of the
	// segment, start before end on each side, all at depth 0.001.
	run("drawRubberband(0, 0, 100, 0, 10, 'band')");
	ASSERT_EQ(1u, context.draws.size());
	const Draw& d = context.draws[0];
	EXPECT_EQ(Draw::CORNERS, d.kind);
	const float expected[4][2] = {{0, -5}, {100, -5}, {0, 5}, {100, 5}};
	for (int i = 0; i < 4; ++i)
	{
		EXPECT_NEAR(expected[i][0], d.corners[i].x, 1e-3f) << i;
		EXPECT_NEAR(expected[i][1], d.corners[i].y, 1e-3f) << i;
		EXPECT_FLOAT_EQ(0.001f, d.corners[i].z);
	}
	// The sprite's height runs along the strip.
	const float uL = 32.0f / 256.0f, uR = 48.0f / 256.0f, vT = 64.0f / 256.0f, vB = 112.0f / 256.0f;
	// The UVs cover the whole sprite with its height along the strip: the start corners take v =
	// 64/256 and the end corners (64 + 48)/256. The -5 side takes the sprite's left edge and the
	// +5 side its right edge.
	EXPECT_EQ((std::vector<float>{uL, vT, uL, vB, uR, vT, uR, vB}),
		(std::vector<float>{d.uv[0].x, d.uv[0].y, d.uv[1].x, d.uv[1].y, d.uv[2].x, d.uv[2].y, d.uv[3].x, d.uv[3].y}));

	clearDraws();
	// On a vertical strip the offset moves to x, so the first corner lies at x = 2 for width 4.
	// The unknown sprite adds no draw.
	run("drawRubberband(0, 0, 0, 50, 4, 'band') drawRubberband(0, 0, 1, 1, 4, 'no such sprite')");
	ASSERT_EQ(1u, context.draws.size());
	EXPECT_NEAR(2.0f, context.draws[0].corners[0].x, 1e-3f);
	EXPECT_NEAR(50.0f, context.draws[0].corners[1].y, 1e-3f);
}

TEST_F(DrawingPrimitivesTest, TexturedLineIsABandAlongTheSegment)
{
	// The start x of 10.9 truncates to 10 and the width of 6.5 to 6, so the band reaches 3 to
	// either side of y = 20. Unlike the rubberband, the corners run as the start pair and then the
	// end pair.
	run("drawTexturedLine2D('band', 10.9, 20, 110, 20, 6.5, 0, 0, 0, 0)");
	ASSERT_EQ(1u, context.draws.size());
	const Draw& d = context.draws[0];
	EXPECT_EQ(Draw::CORNERS, d.kind);
	const float expected[4][2] = {{10, 17}, {10, 23}, {110, 17}, {110, 23}};
	for (int i = 0; i < 4; ++i)
	{
		EXPECT_NEAR(expected[i][0], d.corners[i].x, 1e-3f) << i;
		EXPECT_NEAR(expected[i][1], d.corners[i].y, 1e-3f) << i;
	}
	clearDraws();
	// Both ends truncate to (10, 20), so the segment has no length.
	run("drawTexturedLine2D('band', 10, 20, 10.5, 20.9, 6, 0, 0, 0, 0)");
	EXPECT_TRUE(context.draws.empty()) << "no length after truncation, no band";
}

TEST_F(DrawingPrimitivesTest, TexturedRectResetsTheRenderState)
{
	// The draw carries the texture size 256 x 256 and the offset of the top left minus the
	// sprite's place on the sheet (100 - 32, 200 - 64). The rectangle comes as its corner plus
	// width 10 and height 20.
	run("setTopLeft(100, 200) setRenderState(5, 5, 2, 2) drawTexturedRect('band', 1, 2, 11, 22, true)");
	ASSERT_EQ(1u, context.draws.size());
	const Draw& d = context.draws[0];
	EXPECT_EQ(Draw::TEXTURIZE, d.kind);
	EXPECT_EQ((std::vector<float>{256, 256, 100 - 32, 200 - 64, 1, 2, 10, 20}),
		(std::vector<float>{d.texturizeValues.x, d.texturizeValues.y, d.texturizeValues.z, d.texturizeValues.w, d.x,
			d.y, d.width, d.height}));
	// The render state set before the call is dropped after the draw.
	EXPECT_FLOAT_EQ(1.0f, context.getRenderState2D().scale[0]);
}

TEST_F(DrawingPrimitivesTest, CompositeSpriteEntriesTurnAboutTheirOwnPivots)
{
	addCompoSprites("compos", "pair", {{"a1", -5, 0}, {"b1", 5, 2}});
	run("setRenderState(3, 4, 2, 2) drawCompoSprite('pair', 100, 50) drawCompoSprite('nothing', 0, 0)");
	ASSERT_EQ(2u, context.draws.size());
	// a1's pivot (10, 10) lands at (100 - 5, 50 + 0), so its top left is (85, 40). The state pivot
	// is the anchor (100, 50) measured from that top left, (15, 10). The unknown composite adds no
	// draw.
	EXPECT_EQ((std::vector<float>{15, 10, 95 - 10, 50 - 10}),
		(std::vector<float>{context.draws[0].state.pivot[0], context.draws[0].state.pivot[1], context.draws[0].x,
			context.draws[0].y}));
	// b1's pivot (5, 5) lands at (105, 52), so its top left is (100, 47) and the state pivot is
	// (0, 3).
	EXPECT_EQ((std::vector<float>{0, 3, 105 - 5, 52 - 5}),
		(std::vector<float>{context.draws[1].state.pivot[0], context.draws[1].state.pivot[1], context.draws[1].x,
			context.draws[1].y}));
	EXPECT_FLOAT_EQ(3.0f, context.draws[1].state.translation[0]) << "the rest of the state as it was";
}

TEST_F(DrawingPrimitivesTest, UITextFromItsDescription)
{
	addFont();
	run("t = {visible = true, font = 'font', text = 'ab', group = 'g', x = 10, y = 20, scaleX = 2, scaleY = 4,"
		" hanchor = 'RIGHT', vanchor = 'BOTTOM', rotationPivotX = 3, rotationPivotY = 4, floorCoordinates = true}");
	// The state scale is t's scale times the fourth and fifth arguments, 2 x 1 and 4 x 0.5. The
	// angle comes from the sixth argument and the pivot from t.
	run("native_setAlpha(1) drawUITextNative(t, 1, 2, 1, 0.5, 0.25, 0.5)");
	ASSERT_EQ(2u, context.draws.size());
	const Draw& a = context.draws[0];
	EXPECT_FLOAT_EQ(0.5f, a.state.alphaFactor);
	EXPECT_FLOAT_EQ(1.0f, context.getRenderState2D().alphaFactor) << "back to 1 after the text";
	EXPECT_EQ((std::vector<float>{2, 2, 0.25f, 3, 4}),
		(std::vector<float>{a.state.scale[0], a.state.scale[1], a.state.angle, a.state.pivot[0], a.state.pivot[1]}));
	// Position (x + t.x) / b, (y + t.y) / a, floored: (5, 11); right and bottom aligned on it.
	EXPECT_FLOAT_EQ(5.0f - 20.0f, a.x);
	// Right and bottom alignment subtract the text's extent from the floored position; the two
	// glyphs take 20 across.
	EXPECT_FLOAT_EQ(11.0f - 2.0f - 8.0f, a.y);

	clearDraws();
	// A hidden text skips both the draw and the alpha handling.
	run("t.visible = false native_setAlpha(0.7) drawUITextNative(t, 1, 2, 1, 1, 0, 0.5)");
	EXPECT_TRUE(context.draws.empty());
	EXPECT_FLOAT_EQ(0.7f, context.getRenderState2D().alphaFactor) << "a hidden text leaves the alpha alone";

	// An alpha of 1 or more is not set at all.
	run("t.visible = true drawUITextNative(t, 1, 2, 1, 1, 0, 1)");
	// An alpha argument of 1 is not below 1, so the glyph keeps the alpha already in the state.
	EXPECT_FLOAT_EQ(0.7f, context.draws.at(0).state.alphaFactor);
	EXPECT_FLOAT_EQ(0.7f, context.getRenderState2D().alphaFactor);
}

TEST_F(DrawingPrimitivesTest, ClippedUITextDrawsItsLinesThroughTheirOwnDraw)
{
	addFont();
	// Each line records what its draw receives. x and y are the offsets plus t.x and t.y (1 + 10,
	// 2 + 20), the scales are t's times the factors (2 x 0.5, 3 x 2), and the angle is passed
	// through.
	run("calls = {}\n"
		"Line = {} Line.__index = Line\n"
		"function Line:draw(x, y, sx, sy, angle)\n"
		"  calls[#calls + 1] = _G.table.concat({self.text, x, y, sx, sy, angle}, ' ')\n"
		"end\n"
		"function line(text) return _G.setmetatable({text = text}, Line) end "
		"t = {visible = true, clipped = true, x = 10, y = 20, scaleX = 2, scaleY = 3, lines = {line('one'), line('two')}}"
		"drawUITextNative(t, 1, 2, 0.5, 2, 0.25, 0.5)");
	EXPECT_EQ("one 11 22 1 6 0.25|two 11 22 1 6 0.25", eval("_G.table.concat(calls, '|')"));
	EXPECT_FLOAT_EQ(1.0f, context.getRenderState2D().alphaFactor);
	// lines must be a table of objects that have a draw method; a number raises an error.
	run("t.lines = 5");
	EXPECT_NE("no exception", errorOf("drawUITextNative(t, 1, 2)"));
	// An error raised inside a line's draw reaches the caller with its message intact.
	run("t.lines = {line('x')} Line.draw = function() _G.error('broken line') end native_setAlpha(1)");
	EXPECT_NE(std::string::npos, errorOf("drawUITextNative(t, 1, 2, 1, 1, 0, 0.5)").find("broken line"));
	EXPECT_FLOAT_EQ(1.0f, context.getRenderState2D().alphaFactor) << "put back also when a line fails";
}

TEST_F(DrawingPrimitivesTest, StringIn3DDrawsBetweenFlushesAndReturnsToFlat2D)
{
	addFont();
	// The arguments read as group, text, position (1, 2, 3), angle 0.5, screen x and y 40 and 50,
	// and alpha 0.75.
	run("drawString3D('g', 'ab', 1, 2, 3, 0.5, 40, 50, 0.75)");
	ASSERT_GE(context.draws.size(), 4u);
	// A flush before and after keeps the 3D glyphs in a batch of their own, apart from the 2D
	// draws.
	EXPECT_EQ(Draw::FLUSH, context.draws.front().kind);
	EXPECT_EQ(Draw::FLUSH, context.draws.back().kind);
	const Draw& glyph = context.draws[1];
	// The glyphs bypass the 2D transform and carry their own: the translation sits in the last
	// column, and the turn of 0.5 about the x axis shows as m[1][1] = cos 0.5.
	EXPECT_TRUE(glyph.state.bypassTransform);
	EXPECT_FLOAT_EQ(0.75f, glyph.state.alphaFactor);
	EXPECT_FLOAT_EQ(1.0f, glyph.state.transform.m[0][3]);
	EXPECT_FLOAT_EQ(3.0f, glyph.state.transform.m[2][3]);
	EXPECT_FLOAT_EQ(std::cos(0.5f), glyph.state.transform.m[1][1]);
	math::float4x4 perspective;
	// The glyph's projection must equal a perspective built with these parameters.
	perspective.setPerspectiveProjection(-1.5f, 0.001f, 2000.0f, -1.33f);
	EXPECT_FLOAT_EQ(perspective.m[0][0], glyph.projection.m[0][0]);
	EXPECT_FLOAT_EQ(40.0f, glyph.x);

	const gr::RenderState2D& after = context.getRenderState2D();
	// Afterwards the 2D transform and the projection are back to identity, with the bypass off.
	EXPECT_FALSE(after.bypassTransform);
	EXPECT_FLOAT_EQ(1.0f, after.transform.m[0][0]);
	EXPECT_FLOAT_EQ(0.0f, after.transform.m[0][3]);
	EXPECT_FLOAT_EQ(1.0f, context.projectionTransform().m[0][0]);
}

TEST_F(DrawingPrimitivesTest, ParticleTagsAndSwitch)
{
	// Collects the log events written while it exists.
	RecordingListener log;
	run("clearParticlesWithTagNative('INGAME_BACKGROUND') clearParticlesWithTagNative('INGAME_FOREGROUND')"
		"clearParticlesWithTagNative('MENU') clearParticlesWithTagNative('ALL') clearParticlesNative()"
		"drawParticlesNative() drawMenuParticlesNative() updateMenuParticlesNative(0.1) setMenuParticlesScale(2)"
		"enableInGameParticlesNative(false) renderMaskedImageNative('m', 1, 2, 3, 4, 5, 6, 7, 8, 0.5)");
	// The known tags, the particle calls and the masked image rendering log nothing.
	EXPECT_TRUE(log.eventsWithTag("GameLua").empty());
	// Tags match only in exact case, so the lowercase tag logs one error under GameLua.
	run("clearParticlesWithTagNative('menu')");
	const std::vector<lang::log::Event> events = log.eventsWithTag("GameLua");
	ASSERT_EQ(1u, events.size());
	EXPECT_EQ("trying to erase particle with unknown type\n", events[0].message);
	EXPECT_EQ(lang::log::ERROR, events[0].priority);
}

} // namespace
