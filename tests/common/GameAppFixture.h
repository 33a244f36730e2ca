#ifndef TESTS_COMMON_GAMEAPPFIXTURE_H
#define TESTS_COMMON_GAMEAPPFIXTURE_H

// The application as the shell starts it (framework::configure, then
// framework::init) over a headless context, with fresh bundle and app-data
// roots and a game-logic script of the test's own.

#include "GameApp.h"
#include "GameLuaFixture.h"
#include <cJSON.h>
#include <game/LuaResources.h>
#include <map>

namespace coretest
{

/** A headless context of either renderer that records the shaders it is asked for. */
class ShaderContext : public grtest::FakeContext
{
public:
	PlatformType platformType = PLATFORM_GLES2;
	std::vector<std::string> shaders;
	int clears = 0;
	int presents = 0;

	lang::Ptr<gr::Shader> createShader(const std::string& name, int flags) override
	{
		shaders.push_back(name + " " + std::to_string(flags));
		return nullptr;
	}
	PlatformType platform() const override { return platformType; }
	void clear(uint32_t, bool, bool, bool) override { ++clears; }
	void present() override { ++presents; }
};

/** One line of the analytics event log. */
struct AnalyticsEvent
{
	std::string name;
	std::map<std::string, std::string> params;

	bool operator==(const AnalyticsEvent& other) const { return name == other.name && params == other.params; }
};

inline std::ostream& operator<<(std::ostream& out, const AnalyticsEvent& event)
{
	out << event.name << " {";
	for (const auto& [key, value] : event.params)
		out << key << "=" << value << " ";
	return out << "}";
}

/** The events (not the session lines) of an analytics event log, in order. */
inline std::vector<AnalyticsEvent> analyticsEvents(const std::string& log)
{
	std::vector<AnalyticsEvent> events;
	std::istringstream lines(log);
	for (std::string line; std::getline(lines, line);)
	{
		cJSON* root = cJSON_Parse(line.c_str());
		const cJSON* name = cJSON_GetObjectItemCaseSensitive(root, "event");
		if (cJSON_IsString(name))
		{
			AnalyticsEvent event{name->valuestring, {}};
			const cJSON* param = nullptr;
			cJSON_ArrayForEach(param, cJSON_GetObjectItemCaseSensitive(root, "params"))
				event.params[param->string] = cJSON_IsString(param) ? param->valuestring : "";
			events.push_back(event);
		}
		cJSON_Delete(root);
	}
	return events;
}

/**
 * The ad and Game Center callbacks as empty functions: the engine calls
 * them by name as their services answer, and an undefined one raises.
 * Game logics of the tests start with these; a test defines its own after.
 */
inline std::string withPlatformCallbacks(const std::string& luaText)
{
	std::string text;
	for (const char* name : {"onRequestBannerAd", "onBannerAdRequestCompleted", "onBannerSizeChanged",
			 "onBannerAdWasHidden", "onInterstitialAdRequestCompleted", "onInterstitialAdWasHidden",
			 "onExpandableAdReady", "onExpandableAdShowRequestFailed", "onExpandableAdWillExpand",
			 "onExpandableAdWasHidden", "enableGameCenter", "disableGameCenter", "setIndicatorPositions",
			 "gameCenterAchievementsLoaded", "achievementRegisteredCallback", "hideLoadingLeaderboards",
			 "hideLoadingAchievements", "hideLoadingInitGameCenter"})
		text += std::string("function ") + name + "() end\n";
	return text + luaText;
}

class GameAppFixture : public ::testing::Test
{
protected:
	/** Where framework::configure puts the game-logic script in the bundle. */
	static constexpr const char* GAME_LOGIC = "data_ipad/scripts_common/gamelogic.lua";

	/**
	 * A game logic that notes each start-up callback in "calls" and makes an
	 * audio output with its start-up assets.
	 */
	static std::string recordingLogic(const std::string& more = "")
	{
		return R"(
			calls = {}
			function note(text) calls[#calls + 1] = text end
			function updateValues() note("updateValues") end
			function onLoadLuaFileFail(message) note(message) end
			function set_ads_use_test_mode(on) note("set_ads_use_test_mode " .. _G.tostring(on)) end
			function createStartUpAssets()
				note("createStartUpAssets")
				res.createAudioOutput(2, 16, 22050)
			end
			function gamePaused() note("gamePaused") end
			function gameResumed() note("gameResumed") end
			function resolutionChanged() note("resolutionChanged") end
			frames = 0
			function update(dt, rawDt) frames = frames + 1 end
			function draw() end
		)" + more;
	}

	testsupport::TempBundle bundle;
	pftest::TempAppData appData;
	lang::Ptr<ShaderContext> context = new ShaderContext;
	RecordingOS os;
	framework::App::Configuration config;
	std::unique_ptr<GameApp> app;
	std::vector<unsigned int> pauses;

	void TearDown() override { app.reset(); }

	void writeGameLogic(const std::string& luaText)
	{
		const std::vector<unsigned char> bytes = packBundleFile(withPlatformCallbacks(luaText));
		bundle.write(GAME_LOGIC, std::string(bytes.begin(), bytes.end()));
	}

	/** The two hooks as the shell calls them; the crash report's pause is recorded, not waited. */
	void start()
	{
		framework::configure(config, os);
		app.reset(static_cast<GameApp*>(framework::init(&os, context.ptr())));
		app->setCrashPause([this](unsigned int millis) { pauses.push_back(millis); });
	}

	void startWith(const std::string& luaText)
	{
		writeGameLogic(luaText);
		start();
	}

	GameLua& game() { return *app->getGameLua(); }

	void frame(float step = 1.0f / 60.0f) { app->update(step, context.ptr(), 3); }

	void run(const std::string& code)
	{
		io::ByteArrayInputStream in(code.data(), static_cast<int>(code.size()));
		game().getState()->compile(in, "test", &game());
	}

	std::string eval(const std::string& expression)
	{
		run("__result = _G.tostring(" + expression + ")");
		return game().getString("__result");
	}

	/** The entries of a Lua list of strings. */
	std::vector<std::string> list(const std::string& name)
	{
		std::vector<std::string> items;
		const int count = std::stoi(eval("#" + name));
		for (int i = 1; i <= count; ++i)
			items.push_back(eval(name + "[" + std::to_string(i) + "]"));
		return items;
	}

	float masterVolume() { return app->getLuaResources()->getMasterVolume(); }

	std::vector<AnalyticsEvent> events() { return analyticsEvents(appData.read("analytics.jsonl")); }
};

} // coretest

#endif
