// The markers of gravity fields, laid out around a circular field or along
// the axis of a box-shaped one from the field's own table.

#include "AimingFixture.h"
#include <cmath>

namespace coretest
{
namespace
{

const double kPi = 3.14159265358979323846;

class GravityVisualsTest : public AimingFixture
{
protected:
	void SetUp() override
	{
		AimingFixture::SetUp();
		addSprite("marker", 16, 12, 8, 6);
		addSprite("THEME_1_GRAVITY_SLICE_BOX_FADED", 30, 40, 15, 20);
		run("blockTable.blocks.round = {type = 'circle'} blockTable.blocks.long = {type = 'box'}"
			" blockTable.blocks.odd = {type = 'polygon'}"
			" function circleField() return {sensorType = 'gravity', addVisualTimer = 0, active = true,"
			"   definition = 'round', radius = 2, gravityVisuals = {"
			"     {scale = 1.5, x = 30, y = 0, sprite = 'marker'},"
			"     {scale = 0.5, x = 10, y = 5, sprite = 'marker'}}} end"
			// The script decides when markers show: "active" only has to be a boolean.
			" function boxField() return {sensorType = 'gravity', addVisualTimer = 1.5, active = false,"
			"   definition = 'long', width = 2, height = 3, angle = 0.3, gravityVisuals = {"
			"     {pos = 0.5, sprite = 'marker'}, {pos = 0, sprite = 'marker'}, {pos = 1, sprite = 'marker'}}} end");
	}

	static void expectAngle(float angle, const gr::RenderState2D& state)
	{
		EXPECT_NEAR(angle, state.angle, 1e-6f);
		EXPECT_NEAR(std::cos(angle), state.rotation[0], 1e-6f);
		EXPECT_NEAR(std::sin(angle), state.rotation[1], 1e-6f);
		EXPECT_NEAR(-std::sin(angle), state.rotation[2], 1e-6f);
		EXPECT_NEAR(std::cos(angle), state.rotation[3], 1e-6f);
	}
};

TEST_F(GravityVisualsTest, CircleFieldDrawsEachMarkerEightTimesAroundItsCentre)
{
	run("renderGravityVisualsNative(circleField(), 100, 50, 2)");
	const std::vector<Draw> draws = imageDraws();
	ASSERT_EQ(16u, draws.size());
	// 0.019 x 3 x radius 2 x scale 2, times each marker's own scale.
	const float base = static_cast<float>(0.019 * 3.0 * 2.0 * 2.0);
	const float scales[2] = {base * 1.5f, base * 0.5f};
	// The marker's pivot on its point.
	const float points[2][2] = {{30.0f - 8.0f, 0.0f - 6.0f}, {10.0f - 8.0f, 5.0f - 6.0f}};
	const double turns[8] = {0.0, 0.5, 1.0, 1.5, 0.25, 0.75, 1.25, 1.75};
	for (std::size_t i = 0; i < draws.size(); ++i)
	{
		SCOPED_TRACE(i);
		const Draw& d = draws[i];
		const float s = scales[i / 8];
		EXPECT_EQ("marker", d.image);
		EXPECT_EQ(points[i / 8][0], d.x);
		EXPECT_EQ(points[i / 8][1], d.y);
		EXPECT_FLOAT_EQ(s, d.state.scale[0]);
		EXPECT_FLOAT_EQ(s, d.state.scale[1]);
		EXPECT_FLOAT_EQ(100.0f / s, d.state.translation[0]);
		EXPECT_FLOAT_EQ(50.0f / s, d.state.translation[1]);
		EXPECT_EQ(8.0f, d.state.pivot[0]);
		EXPECT_EQ(6.0f, d.state.pivot[1]);
		expectAngle(static_cast<float>(turns[i % 8] * kPi), d.state);
	}
	// The first at angle 0 exactly: drawn without rotation.
	EXPECT_EQ(0.0f, draws[0].state.angle);
}

TEST_F(GravityVisualsTest, BoxFieldDrawsMarkersAlongItsLongAxis)
{
	run("renderGravityVisualsNative(boxField(), 60, 80, 1.5)");
	const std::vector<Draw> draws = imageDraws();
	ASSERT_EQ(3u, draws.size());
	// The reference sprite is 40 high: f = 20 x width 2 / 40 = 1, k = 1.5 f;
	// the axis is 10 x height = 30 long on each side of the centre.
	const float a = 0.3f;
	const float ends[3][2] = {
		{0.0f, 0.0f},
		{-30.0f * std::sin(a), 30.0f * std::cos(a)},
		{30.0f * std::sin(a), -30.0f * std::cos(a)},
	};
	for (std::size_t i = 0; i < draws.size(); ++i)
	{
		SCOPED_TRACE(i);
		const Draw& d = draws[i];
		EXPECT_EQ("marker", d.image);
		EXPECT_NEAR(ends[i][0] - 8.0f, d.x, 1e-4f);
		EXPECT_NEAR(ends[i][1] - 6.0f, d.y, 1e-4f);
		EXPECT_EQ(1.5f, d.state.scale[0]);
		EXPECT_EQ(1.5f, d.state.scale[1]);
		EXPECT_FLOAT_EQ(40.0f, d.state.translation[0]);
		EXPECT_FLOAT_EQ(80.0f / 1.5f, d.state.translation[1]);
		// The reference sprite's pivot, the field's angle turned a quarter.
		EXPECT_EQ(15.0f, d.state.pivot[0]);
		EXPECT_EQ(20.0f, d.state.pivot[1]);
		expectAngle(a + static_cast<float>(kPi / 2.0), d.state);
	}
}

TEST_F(GravityVisualsTest, TablesThatDoNotDescribeAFieldDrawNothing)
{
	const char* fields[] = {
		"local t = circleField() t.active = nil return t",
		"local t = circleField() t.active = 1 return t",
		"local t = circleField() t.sensorType = 5 return t",
		"local t = circleField() t.sensorType = nil return t",
		"local t = circleField() t.addVisualTimer = nil return t",
		"local t = circleField() t.addVisualTimer = '1' return t",
		"local t = circleField() t.definition = nil return t",
		"local t = circleField() t.definition = 'none' return t",
		"local t = circleField() t.definition = 'odd' return t",
		"local t = circleField() t.gravityVisuals = nil return t",
		"local t = circleField() t.gravityVisuals = {} return t",
		// Markers of no size.
		"local t = circleField() t.radius = 0 return t",
		"local t = boxField() t.width = 0 return t",
	};
	for (const char* field : fields)
	{
		SCOPED_TRACE(field);
		run(std::string("renderGravityVisualsNative((function() ") + field + " end)(), 100, 50, 2)");
		EXPECT_TRUE(context.draws.empty());
	}

	// The markers stop at the first hole in the list.
	run("local t = circleField() t.gravityVisuals[2] = nil t.gravityVisuals[3] = {scale = 1, x = 0, y = 0,"
		" sprite = 'marker'} renderGravityVisualsNative(t, 100, 50, 2)");
	EXPECT_EQ(8u, imageDraws().size());

	// Without the reference sprite a box field has no size.
	context.draws.clear();
	resources->releaseSpriteSheet("THEME_1_GRAVITY_SLICE_BOX_FADED");
	run("renderGravityVisualsNative(boxField(), 60, 80, 1.5)");
	EXPECT_TRUE(context.draws.empty());

	for (const char* call : {"renderGravityVisualsNative('field', 1, 2, 3)",
			 "renderGravityVisualsNative(circleField(), 'x', 2, 3)", "renderGravityVisualsNative(circleField(), 1, 2)"})
	{
		SCOPED_TRACE(call);
		EXPECT_NE("no exception", errorOf(call));
	}
}

} // namespace
} // coretest
