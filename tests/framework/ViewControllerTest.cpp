/*
 * Drives a ViewController by hand and checks how touches reach the application. Every finger
 * enters the application's touch list. Only one tracked finger also acts as the mouse, giving
 * mouseMove calls and the LBUTTON key, and a touch the application keeps never does. The rotation
 * test checks the answers each allowed-orientation list gives.
 */
#include "Fakes.h"
#include <framework/linux/ViewController_linux.h>
#include <gtest/gtest.h>

using framework::App;
using framework::ViewController;
using gr::Context;

namespace fwtest
{
namespace
{

// Touch ids are opaque pointers, so casting a small integer to one gives each test finger its own
// id.
const void* finger(int n)
{
	return reinterpret_cast<const void*>(uintptr_t(n));
}

class ViewControllerTest : public ::testing::Test
{
protected:
	Calls calls;
	FakeView view;
	// Declared before the controller, so it is constructed first; TearDown releases it through
	// App::deleteApp.
	RecordingApp* app = new RecordingApp(nullptr, calls);
	ViewController controller{&view, {Context::ORIENTATION_LANDSCAPE_LEFT, Context::ORIENTATION_LANDSCAPE_RIGHT}};

	void TearDown() override { App::deleteApp(); }
};

TEST_F(ViewControllerTest, FirstFingerIsTheMouseAndItsButton)
{
	// Positions are truncated: 10.7, 20.2 gives "mouseMove 10 20". Finger 2's begin, move and end
	// add no calls, so finger 1 stays the mouse with the button down.
	controller.touchesBegan({{finger(1), 10.7f, 20.2f}});
	controller.touchesBegan({{finger(2), 30, 40}});
	controller.touchesMoved({{finger(2), 31, 41}});
	controller.touchesMoved({{finger(1), 12, 22}});
	controller.touchesEnded({{finger(2), 31, 41}});
	EXPECT_EQ(calls, (Calls{"mouseMove 10 20", "keyDown LBUTTON", "mouseMove 12 22"}));
	EXPECT_EQ(app->touches().size(), 1u);
	EXPECT_TRUE(app->isKeyDown(App::KEY_LBUTTON));
	EXPECT_EQ(controller.trackedTouch(), finger(1));
}

TEST_F(ViewControllerTest, LiftingTheMouseFingerReleasesTheButtonAndTheNextNewFingerTakesOver)
{
	controller.touchesBegan({{finger(1), 1, 1}, {finger(2), 2, 2}});
	// Ending the mouse finger releases the button and clears the tracked touch. Finger 2, still
	// down, does not take over; only a finger that begins afterwards does.
	controller.touchesEnded({{finger(1), 5, 6}});
	EXPECT_FALSE(app->isKeyDown(App::KEY_LBUTTON));
	EXPECT_EQ(controller.trackedTouch(), nullptr);
	calls.clear();
	controller.touchesMoved({{finger(2), 3, 3}}); // the remaining finger does not become the mouse
	EXPECT_TRUE(calls.empty());
	controller.touchesBegan({{finger(3), 7, 8}});
	EXPECT_EQ(calls, (Calls{"mouseMove 7 8", "keyDown LBUTTON"}));
	EXPECT_EQ(controller.trackedTouch(), finger(3));
}

TEST_F(ViewControllerTest, ATouchTheApplicationKeepsIsNeitherTheMouseNorItsButton)
{
	// Touches left of x 100 are kept and recorded as "kept". Finger 1 at x 10 is kept, so its move
	// and end add no calls and no button press.
	app->keepsTouch = [](const framework::TouchEvent& e) { return e.x < 100; };
	controller.touchesBegan({{finger(1), 10, 20}});
	controller.touchesMoved({{finger(1), 11, 21}});
	controller.touchesEnded({{finger(1), 12, 22}});
	EXPECT_EQ(calls, (Calls{"kept 10 20"}));
	EXPECT_FALSE(app->isKeyDown(App::KEY_LBUTTON));
	EXPECT_EQ(controller.trackedTouch(), nullptr);

	// Kept while another finger is down: the finger that is the mouse stays it.
	controller.touchesBegan({{finger(2), 200, 20}});
	controller.touchesBegan({{finger(3), 30, 40}});
	controller.touchesEnded({{finger(3), 30, 40}});
	EXPECT_EQ(controller.trackedTouch(), finger(2));
	EXPECT_TRUE(app->isKeyDown(App::KEY_LBUTTON));
}

TEST_F(ViewControllerTest, CancelledTouchLeavesTheListLikeAnEndedOne)
{
	controller.touchesBegan({{finger(1), 1, 1}});
	controller.touchesBegan({{finger(2), 2, 2}});
	// Cancelling the mouse finger removes it from the list and releases the button, just as ending
	// it would.
	controller.touchesCancelled({{finger(1), 4, 4}});
	ASSERT_EQ(app->touches().size(), 1u);
	EXPECT_EQ(app->touches()[0].id, finger(2));
	EXPECT_EQ(calls.back(), "keyUp LBUTTON");
}

TEST_F(ViewControllerTest, PositionsArePointsTimesTheScaleTruncated)
{
	// With scale 2, 10.7 becomes 21.4 and then 21, and 0.4 becomes 0.8 and then 0.
	view.scale = 2;
	controller.touchesBegan({{finger(1), 10.7f, 0.4f}});
	EXPECT_EQ(app->touches()[0].x, 21);
	EXPECT_EQ(app->touches()[0].y, 0);
}

TEST_F(ViewControllerTest, DisappearingCancelsEverything)
{
	controller.touchesBegan({{finger(1), 1, 1}, {finger(2), 2, 2}});
	controller.viewDidDisappear();
	EXPECT_TRUE(app->touches().empty());
	EXPECT_FALSE(app->isKeyDown(App::KEY_LBUTTON));
	EXPECT_EQ(controller.trackedTouch(), nullptr);
	EXPECT_EQ(calls.back(), "keyUp LBUTTON");
}

TEST_F(ViewControllerTest, ResetForgetsTheMouseFingerSilently)
{
	controller.touchesBegan({{finger(1), 1, 1}});
	calls.clear();
	// Reset drops the tracked finger without a keyUp, so the finger's later end finds no mouse to
	// release and records nothing.
	controller.resetTouches();
	controller.touchesEnded({{finger(1), 1, 1}});
	EXPECT_TRUE(calls.empty());
}

TEST_F(ViewControllerTest, TouchesWithoutAnApplicationDoNothing)
{
	App::deleteApp();
	controller.touchesBegan({{finger(1), 1, 1}});
	EXPECT_EQ(controller.trackedTouch(), nullptr);
}

TEST(ViewControllerRotation, AnswersFromTheAllowedOrientations)
{
	FakeView view;
	ViewController landscapes(&view, {Context::ORIENTATION_LANDSCAPE_LEFT, Context::ORIENTATION_LANDSCAPE_RIGHT});
	ViewController none(&view, {});
	ViewController all(&view, {Context::ORIENTATION_PORTRAIT, Context::ORIENTATION_LANDSCAPE_LEFT,
								  Context::ORIENTATION_PORTRAIT_UPSIDEDOWN, Context::ORIENTATION_LANDSCAPE_RIGHT});
	struct Case
	{
		int interfaceOrientation;
		bool landscapes;
		bool none;
		bool all;
	};
	// The landscape list and the empty list answer true only for 3 and 4. The list of all four
	// orientations answers true for every value, including 0.
	for (Case c : {Case{1, false, false, true}, Case{2, false, false, true}, Case{3, true, true, true},
			 Case{4, true, true, true}, Case{0, false, false, true}})
	{
		EXPECT_EQ(landscapes.shouldAutorotateToInterfaceOrientation(c.interfaceOrientation), c.landscapes)
			<< c.interfaceOrientation;
		EXPECT_EQ(none.shouldAutorotateToInterfaceOrientation(c.interfaceOrientation), c.none)
			<< c.interfaceOrientation;
		EXPECT_EQ(all.shouldAutorotateToInterfaceOrientation(c.interfaceOrientation), c.all)
			<< c.interfaceOrientation;
	}
	EXPECT_EQ(landscapes.supportedInterfaceOrientations(), 24);
}

} // namespace
} // fwtest
