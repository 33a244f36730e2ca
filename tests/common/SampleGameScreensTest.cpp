// The sample game's screens as its own layout places them: the game runs in
// the application over the data tree that the build makes (its scripts,
// fonts and texts), on a headless context, and each screen is put together
// the way a player reaches it, in each of the game's languages. What is
// checked is computed from the layout the screens are drawn from, not from
// pixels: every label stays inside its panel (or the screen), no two things
// of one layer take the same place, and no text is shrunk past reading.

#include "GameAppFixture.h"
#include <io/detail/Roots.h>
#include <gtest/gtest.h>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace coretest
{
namespace
{

// Writes the current screen's layout as lines: "P|id|layer|x0|y0|x1|y1" per
// panel (the inner box, where its items belong), then "kind|id|layer|panel|
// x0|y0|x1|y1|on|scale" per item, panel and on as 1-based indexes (0: none).
const char* const DUMP_LAYOUT = R"(
	function layoutText()
		local L = Game.ui.layout()
		local out = {}
		for i, p in _G.ipairs(L.panels) do
			p.index = i
			out[#out + 1] = _G.string.format("P|%s|%d|%.3f|%.3f|%.3f|%.3f", _G.tostring(p.id), p.layer,
				p.inner.x0, p.inner.y0, p.inner.x1, p.inner.y1)
		end
		for i, item in _G.ipairs(L.items) do
			item.index = i
		end
		for _, item in _G.ipairs(L.items) do
			out[#out + 1] = _G.string.format("%s|%s|%d|%d|%.3f|%.3f|%.3f|%.3f|%d|%.3f", item.kind, _G.tostring(item.id),
				item.layer, item.panel and item.panel.index or 0, item.x0, item.y0, item.x1, item.y1,
				item.on and item.on.index or 0, item.scale or 1)
		end
		return _G.table.concat(out, "\n")
	end
	function won(level)
		local play = Game.play
		play.start(level)
		scoreTable.blocks.score = 987650
		play.result, play.resultShown, play.resultTime = "won", true, 10
		play.stars, play.bonus, play.newBest = 3, 20000, true
	end
)";

struct Box
{
	std::string kind, id;
	int layer = 0, panel = 0, on = 0;
	float x0 = 0, y0 = 0, x1 = 0, y1 = 0, scale = 1;
};

struct Layout
{
	std::vector<Box> panels;
	std::vector<Box> items;
};

Layout parse(const std::string& text)
{
	Layout layout;
	std::istringstream lines(text);
	for (std::string line; std::getline(lines, line);)
	{
		std::vector<std::string> f;
		std::istringstream fields(line);
		for (std::string field; std::getline(fields, field, '|');)
			f.push_back(field);
		Box b;
		if (f.at(0) == "P")
		{
			b.kind = "panel";
			b.id = f.at(1);
			b.layer = std::stoi(f.at(2));
			b.x0 = std::stof(f.at(3)), b.y0 = std::stof(f.at(4)), b.x1 = std::stof(f.at(5)), b.y1 = std::stof(f.at(6));
			layout.panels.push_back(b);
			continue;
		}
		b.kind = f.at(0);
		b.id = f.at(1);
		b.layer = std::stoi(f.at(2));
		b.panel = std::stoi(f.at(3));
		b.x0 = std::stof(f.at(4)), b.y0 = std::stof(f.at(5)), b.x1 = std::stof(f.at(6)), b.y1 = std::stof(f.at(7));
		b.on = std::stoi(f.at(8));
		b.scale = std::stof(f.at(9));
		layout.items.push_back(b);
	}
	return layout;
}

std::ostream& operator<<(std::ostream& out, const Box& b)
{
	return out << b.kind << " " << b.id << " [" << b.x0 << "," << b.y0 << " - " << b.x1 << "," << b.y1 << "]";
}

bool overlap(const Box& a, const Box& b)
{
	// Boxes that only touch do not overlap; half a point is rounding.
	const float slack = 0.5f;
	return a.x0 + slack < b.x1 && b.x0 + slack < a.x1 && a.y0 + slack < b.y1 && b.y0 + slack < a.y1;
}

bool inside(const Box& a, const Box& room)
{
	const float slack = 0.5f;
	return a.x0 >= room.x0 - slack && a.y0 >= room.y0 - slack && a.x1 <= room.x1 + slack && a.y1 <= room.y1 + slack;
}

/** A screen of the game, reached by the Lua that sets it up. */
struct Screen
{
	const char* name;
	const char* setUp;
};

// Every screen, in the states that change what it shows.
const Screen SCREENS[] = {
	{"title", "Game.gameCenter = false highscores.total = 0 Game.show('title')"},
	{"title with Game Center and a best total", "Game.gameCenter = true highscores.total = 9876540 Game.show('title')"},
	{"level choice, first start", "highscores.levels = {} Game.show('levels')"},
	{"level choice, every level won",
		"for l = 1, Game.levelCount do highscores.levels['level' .. l] = { score = 99999, stars = 3 } end "
		"Game.show('levels')"},
	{"level choice of twelve levels",
		"Game.levelCount = 12 for l = 1, 12 do highscores.levels['level' .. l] = { score = 99999, stars = 2 } end "
		"Game.show('levels')"},
	{"level choice of fifteen levels",
		"Game.levelCount = 15 for l = 1, 14 do highscores.levels['level' .. l] = { score = 99999, stars = 1 } end "
		"Game.show('levels')"},
	{"settings, sound on", "settings.root.audioEnabled = true Game.show('settings')"},
	{"settings, sound off", "settings.root.audioEnabled = false Game.show('settings')"},
	{"a level with its best score", "highscores.levels.level1 = { score = 9876540, stars = 2 } Game.play.start(1) "
									"scoreTable.blocks.score = 9876540"},
	{"paused", "Game.play.start(1) Game.play.pause()"},
	{"level won", "won(1)"},
	{"last level won", "won(Game.levelCount)"},
	{"level lost", "Game.play.start(1) Game.play.result, Game.play.resultShown = 'lost', true"},
};

const char* const LANGUAGES[] = {"en_EN", "de_DE"};

class SampleGameScreensTest : public ::testing::Test
{
protected:
	pftest::TempAppData appData;
	std::string oldBundle = io::detail::bundlePath();
	lang::Ptr<ShaderContext> context = new ShaderContext;
	RecordingOS os;
	framework::App::Configuration config;
	std::unique_ptr<GameApp> app;

	/** The game over the built data tree, on a screen of width x height pixels. */
	void start(int width, int height)
	{
		io::detail::setBundlePath(QUARRY_GAME_DATA);
		context->reset(width, height);
		framework::configure(config, os);
		app.reset(static_cast<GameApp*>(framework::init(&os, context.ptr())));
		ASSERT_TRUE(app->getGameLua()->isGameLogicLoaded());
		run(DUMP_LAYOUT);
		run("__levelCount = Game.levelCount");
		frame();
	}

	void TearDown() override
	{
		app.reset();
		io::detail::setBundlePath(oldBundle);
	}

	void frame() { app->update(1.0f / 60.0f, context.ptr(), 3); }

	void run(const std::string& code)
	{
		GameLua& game = *app->getGameLua();
		io::ByteArrayInputStream in(code.data(), static_cast<int>(code.size()));
		game.getState()->compile(in, "test", &game);
	}

	/** The layout of screen in language. */
	Layout layoutOf(const Screen& screen, const std::string& language)
	{
		run("Game.levelCount = __levelCount settings.language = '" + std::string(language) + "' Game.applyLanguage() " +
			screen.setUp);
		run("__layout = layoutText()");
		return parse(app->getGameLua()->getString("__layout"));
	}

	/** The screen in points: the game's own measure of it. */
	Box screenBox()
	{
		run("__w, __h = Game.ui.width, Game.ui.height");
		Box b;
		b.x1 = app->getGameLua()->getNumber("__w");
		b.y1 = app->getGameLua()->getNumber("__h");
		return b;
	}
};

TEST_F(SampleGameScreensTest, everyLabelFitsItsPanelAndNothingOverlaps)
{
	start(1024, 768);
	const Box whole = screenBox();
	std::vector<Screen> screens(std::begin(SCREENS), std::end(SCREENS));
	// Each level's own name over its HUD.
	run("__count = Game.levelCount");
	const int levels = int(app->getGameLua()->getNumber("__count"));
	std::vector<std::string> starts;
	for (int level = 1; level <= levels; ++level)
		starts.push_back("Game.play.start(" + std::to_string(level) + ")");
	for (int level = 1; level <= levels; ++level)
		screens.push_back({"a level being played", starts[size_t(level) - 1].c_str()});
	for (const Screen& screen : screens)
	{
		for (const char* language : LANGUAGES)
		{
			SCOPED_TRACE(std::string(screen.name) + " (" + screen.setUp + "), " + language);
			const Layout layout = layoutOf(screen, language);
			ASSERT_FALSE(layout.items.empty());
			int labels = 0;
			for (size_t i = 0; i < layout.items.size(); ++i)
			{
				const Box& a = layout.items[i];
				if (a.kind == "panel")
					continue;
				labels += a.kind == "label";
				const Box& room = a.panel > 0 ? layout.panels.at(a.panel - 1) : whole;
				EXPECT_TRUE(inside(a, room)) << a << " leaves " << (a.panel > 0 ? room.id : "the screen") << " ["
											 << room.x0 << "," << room.y0 << " - " << room.x1 << "," << room.y1 << "]";
				if (a.kind == "label")
				{
					EXPECT_GE(a.scale, 0.6f) << a << " is too small to read";
				}
				for (size_t j = i + 1; j < layout.items.size(); ++j)
				{
					const Box& b = layout.items[j];
					if (b.kind == "panel" || a.layer != b.layer || b.on == int(i) + 1 || a.on == int(j) + 1)
						continue;
					EXPECT_FALSE(overlap(a, b)) << a << " overlaps " << b;
				}
			}
			EXPECT_GT(labels, 0);
		}
	}
}

// The screens are laid out in points: on a screen of twice the pixels (the
// program's --scale 2) every box is where it is on the plain screen.
TEST_F(SampleGameScreensTest, twiceThePixelsGiveTheSameLayout)
{
	std::vector<std::vector<Layout>> plain;
	start(1024, 768);
	for (const Screen& screen : SCREENS)
		plain.push_back({layoutOf(screen, "en_EN"), layoutOf(screen, "de_DE")});
	app.reset();

	start(2048, 1536);
	const Box whole = screenBox();
	EXPECT_EQ(1024.0f, whole.x1);
	EXPECT_EQ(768.0f, whole.y1);
	for (size_t s = 0; s < std::size(SCREENS); ++s)
	{
		for (size_t l = 0; l < std::size(LANGUAGES); ++l)
		{
			SCOPED_TRACE(std::string(SCREENS[s].name) + ", " + LANGUAGES[l]);
			const Layout doubled = layoutOf(SCREENS[s], LANGUAGES[l]);
			const Layout& single = plain[s][l];
			ASSERT_EQ(single.items.size(), doubled.items.size());
			for (size_t i = 0; i < single.items.size(); ++i)
			{
				const Box& a = single.items[i];
				const Box& b = doubled.items[i];
				EXPECT_EQ(a.id, b.id);
				EXPECT_NEAR(a.x0, b.x0, 0.01f) << a;
				EXPECT_NEAR(a.y0, b.y0, 0.01f) << a;
				EXPECT_NEAR(a.x1, b.x1, 0.01f) << a;
				EXPECT_NEAR(a.y1, b.y1, 0.01f) << a;
			}
		}
	}
}

// Winning a level offers the next one; winning the last says the game is
// done and offers none.
TEST_F(SampleGameScreensTest, theLastLevelWonEndsTheGame)
{
	start(1024, 768);
	run("__count = Game.levelCount");
	const int last = int(app->getGameLua()->getNumber("__count"));
	for (int level : {1, last - 1, last})
	{
		SCOPED_TRACE("level " + std::to_string(level) + " of " + std::to_string(last));
		const std::string setUp = "won(" + std::to_string(level) + ")";
		const Layout layout = layoutOf({"won", setUp.c_str()}, "en_EN");
		std::map<std::string, int> ids;
		for (const Box& b : layout.items)
			++ids[b.id];
		EXPECT_EQ(level == last ? 0 : 1, ids["next"]);
		EXPECT_EQ(level == last ? 0 : 1, ids["LEVEL_WON"]);
		EXPECT_EQ(level == last ? 1 : 0, ids["GAME_COMPLETE"]);
		EXPECT_EQ(1, ids["retry"]);
	}
}

// The leaderboard screen lists the game's boards: one for each level and
// one for the total, each a board of its own with the service.
TEST_F(SampleGameScreensTest, thereIsALeaderboardForEveryLevel)
{
	start(1024, 768);
	run(R"(
		__missing, __ids = "", {}
		local function check(name)
			local id = leaderboards[name]
			if _G.type(id) ~= "string" or __ids[id] then
				__missing = __missing .. " " .. name
			end
			__ids[id or ""] = true
		end
		for level = 1, Game.levelCount do
			check("level" .. level)
		end
		check("total")
	)");
	EXPECT_EQ("", app->getGameLua()->getString("__missing"));
}

// The menus' art and fonts at twice the pixels are the plain ones, each
// sprite and composite twice the size with its pivot and places doubled.
TEST_F(SampleGameScreensTest, theSharpMenuArtIsThePlainArtAtTwiceThePixels)
{
	// A description's lines that start with word, each as its fields.
	const auto lines = [](const std::string& file, const std::string& word) {
		std::vector<std::vector<std::string>> found;
		std::ifstream in(std::string(QUARRY_DATA_DIR) + "/source/" + file);
		EXPECT_TRUE(in.good()) << file;
		for (std::string line; std::getline(in, line);)
		{
			std::istringstream fields(line);
			std::vector<std::string> f;
			for (std::string field; fields >> field;)
				f.push_back(field);
			if (!f.empty() && (word.empty() || f[0] == word))
				found.push_back(f);
		}
		return found;
	};
	// "name=value" options of a line.
	const auto options = [](const std::vector<std::string>& f) {
		std::map<std::string, std::string> o;
		for (size_t i = 3; i < f.size(); ++i)
		{
			const size_t eq = f[i].find('=');
			o[f[i].substr(0, eq)] = f[i].substr(eq + 1);
		}
		return o;
	};
	const auto doubled = [](const std::string& pivot) {
		const size_t comma = pivot.find(',');
		if (comma == std::string::npos)
			return pivot;
		return std::to_string(2 * std::stoi(pivot.substr(0, comma))) + "," +
			std::to_string(2 * std::stoi(pivot.substr(comma + 1)));
	};
	for (const char* sheet : {"images/ui", "images/title"})
	{
		SCOPED_TRACE(sheet);
		const auto plain = lines(std::string(sheet) + ".sheet", "sprite");
		const auto sharp = lines(std::string(sheet) + "_2x.sheet", "sprite");
		ASSERT_FALSE(plain.empty());
		ASSERT_EQ(plain.size(), sharp.size());
		for (size_t i = 0; i < plain.size(); ++i)
		{
			EXPECT_EQ(plain[i][1] + "_2x", sharp[i][1]);
			EXPECT_EQ(plain[i][2], sharp[i][2]);
			std::map<std::string, std::string> a = options(plain[i]);
			std::map<std::string, std::string> b = options(sharp[i]);
			EXPECT_DOUBLE_EQ(2 * std::stod(a.count("scale") ? a["scale"] : "1"), std::stod(b["scale"])) << plain[i][1];
			EXPECT_EQ(a.count("pivot") ? doubled(a["pivot"]) : "", b.count("pivot") ? b["pivot"] : "") << plain[i][1];
			EXPECT_EQ(a["layers"], b["layers"]) << plain[i][1];
		}
	}
	const auto plain = lines("images/buttons.compo", "");
	const auto sharp = lines("images/buttons_2x.compo", "");
	std::vector<std::string> a, b;
	for (const auto& f : plain)
		if (f[0] == "compo" || f[0] == "place")
			a.push_back(f[0] == "compo" ? "compo " + f[1] + "_2x"
										: "place " + f[1] + "_2x " + std::to_string(2 * std::stoi(f[2])) + " " +
					std::to_string(2 * std::stoi(f[3])));
	for (const auto& f : sharp)
		if (f[0] == "compo" || f[0] == "place")
			b.push_back(f[0] + " " + f[1] + (f[0] == "place" ? " " + f[2] + " " + f[3] : ""));
	EXPECT_EQ(a, b);
	for (const char* font : {"font_title", "font_ui", "font_small"})
	{
		SCOPED_TRACE(font);
		std::map<std::string, std::vector<std::string>> p, s;
		for (const auto& f : lines(std::string("fonts/") + font + ".font", ""))
			if (f[0][0] != '#')
				p[f[0]] = f;
		for (const auto& f : lines(std::string("fonts/") + font + "_2x.font", ""))
			if (f[0][0] != '#')
				s[f[0]] = f;
		EXPECT_EQ(p["face"], s["face"]);
		EXPECT_EQ(p["chars"], s["chars"]);
		EXPECT_EQ(p["fill"], s["fill"]);
		EXPECT_EQ(2 * std::stoi(p["size"].at(1)), std::stoi(s["size"].at(1)));
		for (const char* key : {"outline", "shadow", "tracking", "leading"})
		{
			ASSERT_EQ(p.count(key), s.count(key)) << key;
			if (!p.count(key))
				continue;
			const std::vector<std::string>& a = p[key];
			const std::vector<std::string>& b = s[key];
			ASSERT_EQ(a.size(), b.size()) << key;
			for (size_t i = 1; i < a.size(); ++i)
			{
				if (a[i][0] == '#')
					EXPECT_EQ(a[i], b[i]) << key;
				else
					EXPECT_EQ(2 * std::stoi(a[i]), std::stoi(b[i])) << key;
			}
		}
	}
}

} // namespace
} // coretest
