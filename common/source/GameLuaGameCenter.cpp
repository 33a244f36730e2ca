/*
 * Connects the platform's Game Center glue with the Lua scripts: requests go out through
 * m_gameCenter, and their answers are written into the scripts' gameCenter table, with its
 * achievements and leaderboards subtables, before a script callback runs. prepareGameCenter must
 * come first, because it stores the glue, builds that table and starts loading leaderboard
 * categories and achievement metadata. The metadata answer asks for progress, which arrives in
 * setAchievements, and each loaded category asks for its top score, which arrives in
 * setLeaderboardScores. A "loading" flag is set before each request and cleared when its answer is
 * stored.
 */
#include "GameLua.h"
#include "GameCenter.h"
#include <lang/Math.h>
#include <lua/LuaState.h>

namespace
{

// gameCenter[field]; raises lua::LuaException when either is not a table
// (the scripts must leave them alone).
lua::LuaTable gameCenterTable(GameLua& game, const char* field)
{
	return game.getTable("gameCenter").getTable(field);
}

// Scores and achievements go out only while the scripts keep Game Center on.
bool gameCenterEnabled(GameLua& game)
{
	// A missing or non-boolean flag counts as off.
	return game.isBoolean("gameCenterEnabled") && game.getBoolean("gameCenterEnabled");
}

} // namespace

// m_gameCenter, the application's glue, is handed over at the first sign-in
// (prepareGameCenter) and kept; until then the requests below that need it
// do nothing.

void GameLua::initGameCenter()
{
	// Also before the first sign-in, when the game core holds no glue yet.
	GameCenter* glue = m_gameCenter ? m_gameCenter : GameCenter::instance();
	// With neither the stored glue nor a global instance, nothing happens.
	if (glue)
		glue->init();
}

void GameLua::getLeaderboardScoresForPlayers()
{
}

void GameLua::getLeaderboardScoresForRange(const std::string& category, float location, float length)
{
	if (!m_gameCenter)
		return;
	lua::LuaTable leaderboards = gameCenterTable(*this, "leaderboards");
	// Only categories that setLeaderboardCategories has listed get a request.
	if (!leaderboards.isTable(category))
		return;
	leaderboards.getTable(category).setBoolean("loading", true);
	// The Lua numbers become 32-bit integers: location 1 with length 1 asks for the single top
	// entry.
	m_gameCenter->getLeaderboardScoresForRange(category, lang::Math::toInt32(location), lang::Math::toInt32(length));
}

void GameLua::showLeaderboards()
{
	if (m_gameCenter)
		m_gameCenter->showLeaderboards();
}

void GameLua::showAchievements()
{
	if (m_gameCenter)
		m_gameCenter->showAchievement();
}

void GameLua::postHighscore(const std::string& category, float value)
{
	// The score is widened to double for the glue.
	if (m_gameCenter && gameCenterEnabled(*this))
		m_gameCenter->postHighscore(category, static_cast<double>(value));
}

void GameLua::unlockAchievement(const std::string& id, const std::string&)
{
	// Both the glue and the scripts' enabled flag are needed, unlike showLeaderboards and
	// showAchievements, which need only the glue.
	if (!m_gameCenter || !gameCenterEnabled(*this))
		return;
	// Every level is checked: this one never raises.
	if (!isTable("gameCenter"))
		return;
	lua::LuaTable game = getTable("gameCenter");
	if (!game.isTable("achievements"))
		return;
	lua::LuaTable achievements = game.getTable("achievements");
	if (!achievements.isTable(id))
		return;
	lua::LuaTable achievement = achievements.getTable(id);
	// One already complete is never reported again.
	if (achievement.isBoolean("completed") && !achievement.getBoolean("completed"))
		m_gameCenter->unlockAchievement(id, 100.0f);
}

void GameLua::setStat(const std::string&, int)
{
}

void GameLua::setStatFloat(const std::string&, float)
{
}

void GameLua::activateGameOverlayToStore()
{
}

// This only sets a flag for the scripts; no glue is touched.
void GameLua::setGameCenterSupported(bool supported)
{
	setBoolean("gameCenterSupported", supported);
}

void GameLua::prepareGameCenter(GameCenter* gameCenter, const std::string& playerID, const std::string& alias)
{
	m_gameCenter = gameCenter;
	setBoolean("gameCenterEnabled", true);
	setBoolean("gameCenterSupported", true);

	// A fresh table replaces any earlier gameCenter, so data from a previous sign-in is dropped.
	lua::LuaTable game(getState());
	setTable("gameCenter", game);
	game.setTable("achievements", lua::LuaTable(getState()));
	game.setTable("leaderboards", lua::LuaTable(getState()));
	game.setString("localPlayerID", playerID);
	game.setString("localPlayerAlias", alias);

	// These run after the subtables exist, because both set "loading" through gameCenterTable,
	// which raises when a subtable is missing.
	getLeaderboardCategories();
	getAchievements();
	// The scripts are told only after the table and its loading flags are in place.
	call("enableGameCenter");
}

void GameLua::getLeaderboardCategories()
{
	gameCenterTable(*this, "leaderboards").setBoolean("loading", true);
	if (m_gameCenter)
		m_gameCenter->loadLeaderboardCategories();
}

void GameLua::getAchievements()
{
	gameCenterTable(*this, "achievements").setBoolean("loading", true);
	if (m_gameCenter)
		m_gameCenter->loadAchievementMetaData();
}

void GameLua::removeGameCenter()
{
	// "gameCenter" stays readable until the next sign-in replaces it.
	setBoolean("gameCenterEnabled", false);
	// m_gameCenter is kept, so calls that test only the glue, such as showLeaderboards, still
	// reach it; posting and unlocking stop because they also check gameCenterEnabled.
	setNumber("localPlayerID", 0.0f);
	call("disableGameCenter");
}

void GameLua::removeSupport()
{
	setBoolean("gameCenterEnabled", false);
	setNumber("localPlayerID", 0.0f);
	// Unlike removeGameCenter, this also tells the scripts that Game Center is unsupported.
	setBoolean("gameCenterSupported", false);
	call("disableGameCenter");
}

// Each pair maps a category id to its title. A category loaded again gets a fresh board, with
// "posted" reset to false and its earlier scores dropped.
void GameLua::setLeaderboardCategories(const std::map<std::string, std::string>& categories)
{
	lua::LuaTable leaderboards = gameCenterTable(*this, "leaderboards");
	leaderboards.setBoolean("loading", false);
	for (const auto& category : categories)
	{
		lua::LuaTable board(getState());
		board.setString("title", category.second);
		board.setBoolean("posted", false);
		leaderboards.setTable(category.first, board);
		// Marks it loading and asks for the top entry.
		getLeaderboardScoresForRange(category.first, 1.0f, 1.0f);
	}
}

void GameLua::setLeaderboardScores(const std::vector<ScoreData>& scores, const std::string& category, int range,
	int localRank, int localScore)
{
	lua::LuaTable leaderboards = gameCenterTable(*this, "leaderboards");
	if (!leaderboards.isTable(category))
		return;
	lua::LuaTable board = leaderboards.getTable(category);
	// The counts are stored as Lua numbers, through float.
	board.setNumber("range", static_cast<float>(range));
	board.setNumber("localRank", static_cast<float>(localRank));
	board.setNumber("localScore", static_cast<float>(localScore));
	board.setBoolean("loading", false);
	for (const ScoreData& score : scores)
	{
		lua::LuaTable entry(getState());
		entry.setString("playerID", score.playerID);
		entry.setString("alias", score.alias);
		entry.setNumber("rank", static_cast<float>(score.rank));
		entry.setNumber("score", static_cast<float>(score.score));
		entry.setString("formattedValue", score.formattedValue);
		entry.setString("category", score.category);
		// Under its rank: of two equal ranks the later wins.
		board.setTable(score.rank, entry);
	}
	// The board is stored under its category again once its entries are filled in.
	leaderboards.setTable(category, board);

	lua::LuaTable game = getTable("gameCenter");
	// setIndicatorPositions runs only while the scripts mark gameCenter.safeToRefresh as true.
	if (game.isBoolean("safeToRefresh") && game.getBoolean("safeToRefresh"))
		call("setIndicatorPositions");
}

void GameLua::setAchievementMetaData(const std::vector<AchievementData>& descriptions)
{
	lua::LuaTable achievements = gameCenterTable(*this, "achievements");
	// The scripts' own achievements table is read once; its keys are ignored, and entries match a
	// description by their "id" field.
	const std::vector<std::pair<std::string, lua::LuaTable>> definitions = getAchievementDefinitions();
	for (const AchievementData& description : descriptions)
	{
		lua::LuaTable achievement(getState());
		achievement.setString("title", description.title);
		achievement.setString("achievedText", description.achievedText);
		// Every achievement starts out incomplete until setAchievements reports its progress.
		achievement.setBoolean("completed", false);
		achievements.setTable(description.id, achievement);

		// A definition without an icon does not end the search: another one
		// with the same id may have one.
		for (const auto& definition : definitions)
		{
			const lua::LuaTable& d = definition.second;
			if (d.isString("id") && d.getString("id") == description.id && d.isString("icon"))
			{
				achievement.setString("icon", d.getString("icon"));
				break;
			}
		}
	}
	// With the metadata stored, the glue is asked for the player's progress, whose answer arrives
	// in setAchievements.
	if (m_gameCenter)
		m_gameCenter->loadAchievements();
}

void GameLua::setAchievements(const std::vector<AchievementData>& progress)
{
	lua::LuaTable achievements = gameCenterTable(*this, "achievements");
	for (const AchievementData& entry : progress)
	{
		// Progress for an id that the metadata did not list is dropped.
		if (!achievements.isTable(entry.id))
			continue;
		lua::LuaTable achievement = achievements.getTable(entry.id);
		achievement.setBoolean("completed", entry.completed);
		achievement.setBoolean("hidden", entry.hidden);
		achievement.setNumber("percentComplete", entry.percentComplete);
	}
	achievements.setBoolean("loading", false);
	// The callback runs after every entry has been updated and the loading flag cleared.
	call("gameCenterAchievementsLoaded");
}

void GameLua::setAchievementsLoading(bool loading)
{
	gameCenterTable(*this, "achievements").setBoolean("loading", loading);
}

void GameLua::highScoresPosted(const std::string& category)
{
	lua::LuaTable leaderboards = gameCenterTable(*this, "leaderboards");
	if (!leaderboards.isTable(category))
		return;
	leaderboards.getTable(category).setBoolean("posted", true);
	// Only a leaderboard the game defines is reloaded.
	for (const auto& definition : getLeaderboardDefinitions())
	{
		// The definitions map a script key to a category id, so the match is on the value.
		if (definition.second == category)
		{
			getLeaderboardScoresForRange(category, 1.0f, 1.0f);
			break;
		}
	}
}

void GameLua::achievementRegistered(const std::string& id)
{
	lua::LuaTable achievements = gameCenterTable(*this, "achievements");
	if (achievements.isTable(id))
		achievements.getTable(id).setBoolean("completed", true);
	// The callback runs even when the id is not in the achievements table.
	call("achievementRegisteredCallback", id);
}

void GameLua::stopMainMenuAnimation(const std::string& which)
{
	// Any other name is ignored.
	if (which == "leaderboard")
		call("hideLoadingLeaderboards");
	else if (which == "achievement")
		call("hideLoadingAchievements");
}

void GameLua::hideLoadingInitGameCenter()
{
	call("hideLoadingInitGameCenter");
}

// Collects the string-to-string pairs of the scripts' global "leaderboards" table, in lua_next
// order. Other entries are skipped, and a missing or non-table field gives an empty list; the
// stack is restored on every return.
std::vector<std::pair<std::string, std::string>> GameLua::getLeaderboardDefinitions()
{
	std::vector<std::pair<std::string, std::string>> pairs;
	lua::LuaState* state = getState();
	lua::LuaStackRestore restore(state);
	pushMember("leaderboards");
	if (!state->isTable(-1))
		return pairs;
	state->pushNil();
	while (state->next(-2))
	{
		if (state->type(-2) == lua::LuaState::STRING && state->type(-1) == lua::LuaState::STRING)
			pairs.emplace_back(state->toString(-2), state->toString(-1));
		state->pop(1);
	}
	return pairs;
}

// Works like getLeaderboardDefinitions, but keeps the entries of the scripts' "achievements" table
// whose value is a table.
std::vector<std::pair<std::string, lua::LuaTable>> GameLua::getAchievementDefinitions()
{
	std::vector<std::pair<std::string, lua::LuaTable>> pairs;
	lua::LuaState* state = getState();
	lua::LuaStackRestore restore(state);
	pushMember("achievements");
	if (!state->isTable(-1))
		return pairs;
	state->pushNil();
	while (state->next(-2))
	{
		if (state->type(-2) == lua::LuaState::STRING && state->type(-1) == lua::LuaState::TABLE)
			pairs.emplace_back(state->toString(-2), state->toTable(-1));
		state->pop(1);
	}
	return pairs;
}
