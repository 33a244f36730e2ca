// The camera values the scripts hand over and the zoom values of the
// application that they reach.

#include "SceneFixture.h"
#include <cmath>

namespace
{

class CameraTest : public coretest::SceneFixture
{
protected:
	void SetUp() override
	{
		SceneFixture::SetUp();
		run("objects.world = {} screen = {x = 0, y = 0}");
	}
};

TEST_F(CameraTest, WorldScaleRefusesScalesWithoutSize)
{
	run("setWorldScale(2)");
	EXPECT_EQ(2.0f, inspect().worldScale());

	RecordingListener log;
	for (const char* scale : {"0", "-1", "0/0", "1/0"})
		run(std::string("setWorldScale(") + scale + ")");
	EXPECT_EQ(2.0f, inspect().worldScale());
	EXPECT_EQ(4u, log.eventsWithTag("GameLua").size());
}

TEST_F(CameraTest, WithoutTheGameApplicationTheZoomCallsDoNothing)
{
	game.reset();
	game.reset(new GameLua(&app, resources.get(), &lua, &context));
	EXPECT_EQ("no exception", errorOf("setMaxWorldScale(2) resetMouseWheelScale(1) setWorldScale(3)"));
	EXPECT_EQ(3.0f, inspect().worldScale());
}

TEST_F(CameraTest, TopLeftAndScaleMapWorldPixelsToTheScreen)
{
	addSheet("blocks", {{"crate", 0, 0, 20, 20, 10, 10}});
	run("createBox('c', 'crate', 10, 5, 1, 1, 1, 0, 0, true, false, 0) setTopLeft(150, 40) setWorldScale(0.5)"
		"drawGameNative(-1)");
	ASSERT_EQ(1u, context.draws.size());
	const coretest::Draw& d = context.draws[0];
	// The object's pivot at world pixel (200, 100) lands on screen at 0.5 x ((200, 100) - (150, 40)).
	EXPECT_FLOAT_EQ(25.0f, d.state.scale[0] * (d.x + 10.0f + d.state.translation[0]));
	EXPECT_FLOAT_EQ(30.0f, d.state.scale[1] * (d.y + 10.0f + d.state.translation[1]));
}

TEST_F(CameraTest, ReferenceIsHeldUntilDroppedAndScreenFactorsAreTakenOnce)
{
	addSheet("scenery", {{"hills", 0, 0, 64, 32, 0, 0}});
	run("blockTable.themes = {} blockTable.themes.t = {skyColor = {}, groundColor = {}, bgLayers = {{sprite = 'hills'}}, fgLayers = {}}"
		"setTheme('t')");
	EXPECT_FALSE(inspect().startingCameraValue());
	run("drawBackgroundNative(0)");
	EXPECT_TRUE(inspect().startingCameraValue());
	EXPECT_FLOAT_EQ(1.0f, context.draws.at(0).state.scale[0]);

	// A smaller screen later in the level: the looping layer keeps the
	// height factor taken first.
	context.reset(1024, 384);
	run("setStartingCameraValue(false)");
	EXPECT_FALSE(inspect().startingCameraValue());
	clearDraws();
	run("drawBackgroundNative(0)");
	EXPECT_FLOAT_EQ(1.0f, context.draws.at(0).state.scale[0]);
	run("setStartingCameraValue(true)");
	EXPECT_TRUE(inspect().startingCameraValue());
}

} // namespace
