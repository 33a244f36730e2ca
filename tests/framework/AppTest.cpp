/*
 * Tests the App base class through PlainApp, the smallest concrete App: the name of each key code,
 * the list of held touches, how activation clears input, the registry of the current app, the
 * state at construction, path joining and the Configuration defaults. Most tests pass a null OS,
 * and AppPath passes a PathOS whose default data path each row sets.
 */
#include "support/NullOS.h"
#include <framework/App.h>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

using framework::App;
using framework::TouchEvent;

namespace
{

// Inherits App's constructors and does nothing per frame, so tests can build an App directly.
class PlainApp : public App
{
public:
	using App::App;
	void update(float, gr::Context*, int) override {}
};

TEST(AppKeys, AllNamesInCodeOrder)
{
	// Index 0 is NONE, so letters take codes 1–26, named keys 27–40, F1–F12 41–52, arrows and
	// mouse buttons 53–59, digits 60–69 and the rest 70–90.
	std::vector<std::string> expected = {"NONE"};
	for (char c = 'A'; c <= 'Z'; ++c)
		expected.push_back(std::string(1, c));
	for (const char* name : {"PAGEDOWN", "PAGEUP", "HOME", "END", "INSERT", "DELETE", "RETURN", "SHIFT", "CONTROL",
			 "TAB", "SPACE", "BACKSPACE", "PAUSE", "ESCAPE"})
		expected.push_back(name);
	for (int i = 1; i <= 12; ++i)
		expected.push_back("F" + std::to_string(i));
	for (const char* name : {"LEFT", "RIGHT", "UP", "DOWN", "LBUTTON", "MBUTTON", "RBUTTON"})
		expected.push_back(name);
	for (char c = '0'; c <= '9'; ++c)
		expected.push_back(std::string(1, c));
	for (const char* name : {"MULTIPLY", "ADD", "SUBTRACT", "DIVIDE", "LEFTSOFT", "RIGHTSOFT", "MIDDLE", "ASTERISK",
			 "HASH", "CLEAR", "EDIT", "SEND", "VOLUME_UP", "VOLUME_DOWN", "KEY_GAMING_A", "KEY_GAMING_B", "KEY_BACK",
			 "KEY_MENU", "KEY_ALT", "DASH", "KEY_ZOOM"})
		expected.push_back(name);
	// Checks the list itself first, so a miscounted list fails here instead of as 91 shifted
	// mismatches.
	ASSERT_EQ(expected.size(), 91u);
	ASSERT_EQ(int(App::KEY_COUNT), 91);
	for (int code = 0; code < 91; ++code)
		EXPECT_EQ(App::toString(App::KeyType(code)), expected[size_t(code)]) << "code " << code;

	// Spot checks at group boundaries, e.g. LBUTTON is the fifth of the 53–59 group, so 53 + 4 =
	// 57.
	EXPECT_STREQ(App::toString(App::KeyType(57)), "LBUTTON");
	EXPECT_STREQ(App::toString(App::KeyType(60)), "0");
	EXPECT_STREQ(App::toString(App::KeyType(90)), "KEY_ZOOM");
	EXPECT_EQ(App::KEY_LBUTTON, 57);
	EXPECT_EQ(App::KEY_VOLUME_UP, 82);
}

} // namespace

namespace
{

// Lists touches in the order App keeps them, as "id:x,y " with the identity printed as its integer
// value.
std::string touchList(const App& app)
{
	std::string text;
	for (const TouchEvent& t : app.touches())
		text += std::to_string(reinterpret_cast<uintptr_t>(t.id)) + ":" + std::to_string(t.x) + "," +
			std::to_string(t.y) + " ";
	return text;
}

// A touch identity made from a small integer; it is only compared and printed, never dereferenced.
const void* finger(int n)
{
	return reinterpret_cast<const void*>(uintptr_t(n));
}

TEST(AppTouches, SequencesKeepBeganOrderAndMatchByIdentity)
{
	struct Step
	{
		char phase; // b began, m moved, e ended, c cancel
		int id;
		int x;
		int y;
		const char* list;
	};
	// Each row is the expected list after its step: a second began for id 1 appends a twin, a move
	// updates only the first match, and an end removes both.
	const Step steps[] = {
		{'b', 1, 10, 20, "1:10,20 "},
		{'b', 2, 30, 40, "1:10,20 2:30,40 "},
		{'b', 1, 50, 60, "1:10,20 2:30,40 1:50,60 "}, // no duplicate check
		{'m', 1, 11, 21, "1:11,21 2:30,40 1:50,60 "}, // only the first with that identity moves
		{'m', 9, 99, 99, "1:11,21 2:30,40 1:50,60 "}, // unknown identity: nothing
		{'e', 9, 0, 0, "1:11,21 2:30,40 1:50,60 "},
		{'e', 1, 0, 0, "2:30,40 "}, // every entry of the identity goes
		{'b', 3, 5, 6, "2:30,40 3:5,6 "},
		{'c', 0, 0, 0, ""},
	};
	PlainApp app(nullptr);
	for (const Step& s : steps)
	{
		TouchEvent event(finger(s.id), s.x, s.y);
		switch (s.phase)
		{
		case 'b': app.touchBegan(event); break;
		case 'm': app.touchMoved(event); break;
		case 'e': app.touchEnded(event); break;
		default: app.touchCancel(); break;
		}
		EXPECT_EQ(touchList(app), s.list) << s.phase << " " << s.id;
	}
}

TEST(AppActivation, EitherWayClearsHeldKeysAndTouches)
{
	for (bool active : {true, false})
	{
		PlainApp app(nullptr);
		app.setKeyDown(App::KEY_LBUTTON, true);
		app.setKeyDown(App::KEY_ZOOM, true);
		app.touchBegan(TouchEvent(finger(1), 1, 2));
		// Both true and false must drop held keys and touches, so input held before the switch
		// does not stay held.
		app.activate(active);
		EXPECT_FALSE(app.isKeyDown(App::KEY_LBUTTON)) << active;
		EXPECT_FALSE(app.isKeyDown(App::KEY_ZOOM)) << active;
		EXPECT_TRUE(app.touches().empty()) << active;
	}
}

TEST(AppRegistry, ConstructionRegistersAndDeleteAppForgets)
{
	// Holds only when no earlier test left an app registered; deleteApp with none registered must
	// be harmless.
	EXPECT_FALSE(App::initialized());
	App::deleteApp(); // nothing to delete
	App* first = new PlainApp(nullptr);
	App* second = new PlainApp(nullptr);
	EXPECT_EQ(App::get(), second) << "the newest application replaces the earlier one";
	App::deleteApp();
	EXPECT_EQ(App::get(), nullptr);
	EXPECT_FALSE(App::initialized());
	// deleteApp acted on the current app, second, so first still needs deleting here.
	delete first;
}

TEST(AppRegistry, PlainStateAtConstruction)
{
	PlainApp app(nullptr);
	EXPECT_FALSE(app.quitRequested());
	EXPECT_EQ(app.quitCode(), 0);
	for (int k = 0; k < App::KEY_COUNT; ++k)
		EXPECT_FALSE(app.isKeyDown(App::KeyType(k)));
	app.quit(3);
	EXPECT_TRUE(app.quitRequested());
	EXPECT_EQ(app.quitCode(), 3);
	// The base class answers true to these requests.
	EXPECT_TRUE(app.setControlsPresent(false));
	EXPECT_TRUE(app.activateAudio(false));
	EXPECT_TRUE(app.safeToQuit());
}

class PathOS : public testsupport::NullOS
{
public:
	std::string defaultPath;
	std::string getDefaultDataPath() override { return defaultPath; }
};

TEST(AppPath, JoinsDefaultPathDataPathAndName)
{
	struct Case
	{
		const char* defaultPath;
		const char* dataPath;
		const char* name;
		std::string expected;
	};
	// Rows trace the joining: an empty default and data path leave the name to io::PathName alone,
	// a leading slash on the name gives no double slash, and "scripts/.." folds away.
	const Case cases[] = {
		{"", "", "levels/a.lua", io::PathName("", "levels/a.lua").toString()},
		{"", "data_ipad", "/images/b.png", "data_ipad/images/b.png"},
		{"", "data_ipad", "scripts/../fonts/f.dat", "data_ipad/fonts/f.dat"},
		{"/opt/game", "data_ipad", "x.lua", "/opt/game/data_ipad/x.lua"},
	};
	for (const Case& c : cases)
	{
		PathOS os;
		os.defaultPath = c.defaultPath;
		PlainApp app(&os);
		app.setDataPath(c.dataPath);
		EXPECT_EQ(app.path(c.name), c.expected) << c.defaultPath << " | " << c.dataPath << " | " << c.name;
	}
}

TEST(AppConfiguration, Defaults)
{
	App::Configuration config;
	EXPECT_EQ(config.bits, 16);
	EXPECT_TRUE(config.fullscreen);
	EXPECT_TRUE(config.showCursor);
	EXPECT_FALSE(config.depthbuffer);
	EXPECT_EQ(config.framerate, 60);
	EXPECT_EQ(config.orientation, gr::Context::ORIENTATION_PORTRAIT);
	EXPECT_TRUE(config.autoOrientations.empty());
	EXPECT_TRUE(config.renderer.empty());
	EXPECT_EQ(config.width, 0);
	EXPECT_EQ(config.height, 0);
}

} // namespace
