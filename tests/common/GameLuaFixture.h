#ifndef TESTS_COMMON_GAMELUAFIXTURE_H
#define TESTS_COMMON_GAMELUAFIXTURE_H

// A GameLua over a headless context and a recording platform interface, with
// fresh bundle and app-data roots, for the game core's tests.

#include "BundleFile.h"
#include "GameLua.h"
#include "RecordingContext.h"
#include "lang/RecordingListener.h"
#include "pf/TempAppData.h"
#include "support/BareApp.h"
#include "support/TempBundle.h"
#include <framework/App.h>
#include <framework/OSInterface.h>
#include <game/Resources.h>
#include <gtest/gtest.h>
#include <io/ByteArrayInputStream.h>
#include <lua/LuaState.h>
#include <memory>
#include <string>
#include <vector>

namespace coretest
{

/** Records what the game asks of the platform. */
class RecordingOS : public framework::OSInterface
{
public:
	std::vector<std::string> calls;
	bool fullscreen = false;
	bool mouseCaptured = false;
	std::string dataPath;

	void loadShaders(const std::string& name, bool) override { calls.push_back("loadShaders " + name); }
	std::string getDefaultDataPath() override { return dataPath; }
	void setResolution(int width, int height) override
	{
		calls.push_back("setResolution " + std::to_string(width) + " " + std::to_string(height));
	}
	void setOrientation(gr::Context::OrientationType o) override
	{
		calls.push_back("setOrientation " + std::to_string(int(o)));
	}
	void allowSleep(bool allow) override { calls.push_back(std::string("allowSleep ") + (allow ? "1" : "0")); }
	bool isSilentProfile() override { return false; }
	void startUpdate() override { calls.push_back("startUpdate"); }
	void stopUpdate() override { calls.push_back("stopUpdate"); }
	void setFullscreen(bool on) override { fullscreen = on; }
	bool isFullscreen() const override { return fullscreen; }
	bool captureMouse(bool capture) override
	{
		mouseCaptured = capture;
		return true;
	}
	bool isMouseCaptured() const override { return mouseCaptured; }
	bool setMousePosition(int, int) override { return true; }
	void setCursor(const std::string&) override {}
};

using testsupport::BareApp;

class GameLuaFixture : public ::testing::Test
{
protected:
	testsupport::TempBundle bundle;
	pftest::TempAppData appData;
	/** Keeps every 2D draw. */
	RecordingContext context;
	RecordingOS os;
	BareApp app{&os};
	lua::LuaState lua;
	std::unique_ptr<game::Resources> resources;
	std::unique_ptr<GameLua> game;

	void SetUp() override { createGame(); }

	void TearDown() override { game.reset(); }

	void createGame()
	{
		resources.reset(new game::Resources(&context));
		game.reset(new GameLua(&app, resources.get(), &lua, &context));
	}

	/** Runs Lua code in the game's table, as the game-logic script runs. */
	void run(const std::string& code)
	{
		io::ByteArrayInputStream in(code.data(), static_cast<int>(code.size()));
		lua.compile(in, "test", game.get());
	}

	/** Runs code and gives its first result as Lua prints it ("nil" for none). */
	std::string eval(const std::string& expression)
	{
		run("__result = _G.tostring(" + expression + ")");
		return game->getString("__result");
	}

	/** The message of the lang::Exception that running code throws, or "no exception". */
	std::string errorOf(const std::string& code)
	{
		try
		{
			run(code);
		}
		catch (const lang::Exception& e)
		{
			return e.what();
		}
		return "no exception";
	}

	/** The messages that log holds under tag at priority, in order. */
	static std::vector<std::string> messages(RecordingListener& log, const std::string& tag, int priority)
	{
		std::vector<std::string> result;
		for (const lang::log::Event& e : log.eventsWithTag(tag))
			if (e.priority == priority)
				result.push_back(e.message);
		return result;
	}

	/**
	 * Defines the Lua function name, which records each call: its arguments
	 * as Lua prints them, joined by ",". recorded(name) gives the calls so far.
	 */
	void defineRecorder(const std::string& name)
	{
		run(name + "_calls = {} function " + name + "(...) local parts = {} for i = 1, _G.select('#', ...) do"
			" parts[i] = _G.tostring((_G.select(i, ...))) end " + name + "_calls[#" + name + "_calls + 1] ="
			" _G.table.concat(parts, ',') end");
	}

	std::vector<std::string> recorded(const std::string& name)
	{
		std::vector<std::string> calls;
		const int count = std::stoi(eval("#" + name + "_calls"));
		for (int i = 1; i <= count; ++i)
			calls.push_back(eval(name + "_calls[" + std::to_string(i) + "]"));
		return calls;
	}

	/** The entries of the Lua list name as Lua prints them, in order; the list is left empty. */
	std::vector<std::string> takeList(const std::string& name)
	{
		std::vector<std::string> entries;
		const int count = std::stoi(eval("#" + name));
		for (int i = 1; i <= count; ++i)
			entries.push_back(eval(name + "[" + std::to_string(i) + "]"));
		run(name + " = {}");
		return entries;
	}

	/** Writes an encrypted bundle file (the form of scripts, levels and data tables). */
	void writeBundleFile(const std::string& name, const std::string& luaText)
	{
		const std::vector<unsigned char> bytes = packBundleFile(luaText);
		bundle.write(name, std::string(bytes.begin(), bytes.end()));
	}
};

} // coretest

#endif
