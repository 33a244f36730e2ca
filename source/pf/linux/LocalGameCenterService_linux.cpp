/*
 * Keeps one local player's leaderboard scores and achievement progress in a JSON store and answers
 * the Game Center calls from memory. The constructor loads the store once. Each report copies the
 * map it changes, saves that copy together with the other map, and swaps it in only when the write
 * succeeds, so memory never runs ahead of the file. Results reach the caller through post rather
 * than directly. The load and report calls fail with ERROR_NOT_AUTHENTICATED until authenticate
 * has set m_authenticated. setDefinitions supplies the categories and descriptions that the load
 * calls hand out.
 */
#include "LocalGameCenterService_linux.h"
#include "../AppDataFile.h"

#include <lang/Math.h>
#include <pf/DeviceID.h>

#include <cJSON.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <pwd.h>
#include <unistd.h>

namespace pf
{

const char* const LocalGameCenterService::STORE_NAME = "gamecenter.json";
const char* const LocalGameCenterService::SIGNED_IN_SETTING = "gameCenterSignedIn";

namespace
{

// The user of this machine; the service has no accounts of its own.
std::string loginName()
{
	struct passwd entry;
	struct passwd* found = nullptr;
	char buffer[1024];
	// The name is taken only when the lookup succeeds, finds an entry and the name is non-empty. A
	// failed lookup, no entry or an empty name all give "Player".
	if (::getpwuid_r(::getuid(), &entry, buffer, sizeof(buffer), &found) == 0 && found && found->pw_name
		&& *found->pw_name)
		return found->pw_name;
	return "Player";
}

// Both levels of the store are objects; the leaves are finite numbers.
template <class Value, class Convert>
bool parseLevels(const cJSON* item, std::map<std::string, std::map<std::string, Value>>& out, Convert convert)
{
	// An absent section is no error: a store without "achievements" reads as having no progress.
	if (!item)
		return true;
	if (!cJSON_IsObject(item))
		return false;
	const cJSON* outer;
	cJSON_ArrayForEach(outer, item)
	{
		if (!cJSON_IsObject(outer))
			return false;
		// Indexing creates the inner map, so an empty object such as {"a": {}} still leaves an
		// empty entry for "a".
		std::map<std::string, Value>& inner = out[outer->string];
		const cJSON* leaf;
		cJSON_ArrayForEach(leaf, outer)
		{
			// On failure, out keeps whatever was filled before it, so the caller must discard both
			// maps.
			if (!cJSON_IsNumber(leaf) || !std::isfinite(leaf->valuedouble))
				return false;
			// Assignment means a repeated key keeps its last value.
			inner[leaf->string] = convert(leaf->valuedouble);
		}
	}
	return true;
}

// The value under outer and inner, null when there is none.
template <class Value>
const Value* find(const std::map<std::string, std::map<std::string, Value>>& levels, const std::string& outer,
	const std::string& inner)
{
	auto found = levels.find(outer);
	if (found == levels.end())
		return nullptr;
	auto leaf = found->second.find(inner);
	// The pointer is valid only until the map is next changed.
	return leaf == found->second.end() ? nullptr : &leaf->second;
}

template <class Value>
cJSON* levelsToJson(const std::map<std::string, std::map<std::string, Value>>& levels)
{
	cJSON* object = cJSON_CreateObject();
	for (const auto& outer : levels)
	{
		cJSON* inner = cJSON_AddObjectToObject(object, outer.first.c_str());
		for (const auto& leaf : outer.second)
			cJSON_AddNumberToObject(inner, leaf.first.c_str(), static_cast<double>(leaf.second));
	}
	return object;
}

} // namespace

lang::Ptr<GameCenterService> GameCenterService::createDefault()
{
	// The same player on every start on this machine, without revealing
	// anything of the machine.
	lang::Ptr<DeviceID> device = new DeviceID();
	// Example: the player ID is "G:" followed by the first 16 characters of the device hash, or
	// the whole hash if it is shorter.
	return new LocalGameCenterService("G:" + device->getDeviceIDHash().substr(0, 16), loginName());
}

LocalGameCenterService::LocalGameCenterService(const std::string& playerID, const std::string& alias) :
	m_playerID(playerID), m_alias(alias), m_authenticated(false), m_settings(new AppSettings)
{
	// Loading happens before any setDefinitions call, so it reads only the stored numbers and not
	// the definitions.
	load();
}

GameCenterService::Error LocalGameCenterService::error(int code, const std::string& description)
{
	Error e;
	e.domain = ERROR_DOMAIN;
	e.code = code;
	e.description = description;
	return e;
}

GameCenterService::Error LocalGameCenterService::notSignedIn()
{
	return error(ERROR_NOT_AUTHENTICATED, "The player is not signed in.");
}

void LocalGameCenterService::postOutcome(const Completion& completion, const Error& failure)
{
	// The failure is captured by value, so the pointer handed to the completion refers to a copy
	// that lives as long as the posted call.
	if (failure.code == 0)
		post([completion]() { completion(nullptr); });
	else
		post([completion, failure]() { completion(&failure); });
}

void LocalGameCenterService::load()
{
	// Saving over a damaged store would lose every score in it for good.
	cJSON* root = nullptr;
	// The validator returns an empty string to accept the store, or a reason to reject it. On
	// rejection it clears whatever parseLevels filled before it stopped.
	AppDataFile::readJson(STORE_NAME, root, [this](const cJSON* json) {
		if (parse(json, m_scores, m_progress))
			return std::string();
		m_scores.clear();
		m_progress.clear();
		return std::string("it holds no scores and achievements");
	}, m_kept);
	// cJSON_Delete accepts null, so this also holds when nothing was read.
	cJSON_Delete(root);
}

bool LocalGameCenterService::parse(const cJSON* root, Scores& scores, Progress& progress)
{
	return cJSON_IsObject(root)
		&& parseLevels(cJSON_GetObjectItemCaseSensitive(root, "scores"), scores,
			[](double v) { return lang::Math::toInt64(v); })
		&& parseLevels(cJSON_GetObjectItemCaseSensitive(root, "achievements"), progress,
			[](double v) { return v; });
}

bool LocalGameCenterService::save(const Scores& scores, const Progress& progress) const
{
	// When the store failed to load, m_kept refuses here, so the file is not overwritten and every
	// report that needs a save fails.
	if (m_kept.refuses(STORE_NAME, "The Game Center store is not saved", "pf"))
		return false;
	cJSON* root = cJSON_CreateObject();
	cJSON_AddItemToObject(root, "scores", levelsToJson(scores));
	cJSON_AddItemToObject(root, "achievements", levelsToJson(progress));
	// The whole store is rewritten each time, scores and achievements together.
	const bool written = AppDataFile::writeJson(STORE_NAME, root);
	cJSON_Delete(root);
	return written;
}

bool LocalGameCenterService::hasLocalPlayer() const
{
	return true;
}

bool LocalGameCenterService::isAuthenticated() const
{
	return m_authenticated;
}

std::string LocalGameCenterService::getPlayerID() const
{
	return m_playerID;
}

std::string LocalGameCenterService::getAlias() const
{
	return m_alias;
}

void LocalGameCenterService::authenticate(Completion completion)
{
	// Only an explicit false signs the player out; an unset or non-boolean setting counts as
	// signed in.
	const bool signedIn = !m_settings->isBoolean(SIGNED_IN_SETTING) || m_settings->getBoolean(SIGNED_IN_SETTING);
	if (signedIn != m_authenticated)
	{
		m_authenticated = signedIn;
		// Listeners hear only of real changes; repeated calls with the same setting post nothing
		// extra.
		postAuthenticationChange();
	}
	if (signedIn)
		post([completion]() { completion(nullptr); });
	else
		post([completion]() {
			// error is static, so it can be built inside the lambda without capturing this.
			Error e = error(ERROR_NOT_AUTHENTICATED, "The player is signed out of Game Center.");
			completion(&e);
		});
}

void LocalGameCenterService::loadCategories(CategoriesCompletion completion)
{
	if (!m_authenticated)
	{
		post([completion]() {
			Error e = notSignedIn();
			completion({}, {}, &e);
		});
		return;
	}
	std::vector<std::string> ids;
	std::vector<std::string> titles;
	for (const Category& c : m_categories)
	{
		ids.push_back(c.identifier);
		titles.push_back(c.title);
	}
	// The lists are captured by value, so a setDefinitions call before the post runs does not
	// change this result.
	post([completion, ids, titles]() { completion(ids, titles, nullptr); });
}

void LocalGameCenterService::loadAchievementDescriptions(DescriptionsCompletion completion)
{
	if (!m_authenticated)
	{
		post([completion]() {
			Error e = notSignedIn();
			completion(nullptr, &e);
		});
		return;
	}
	std::vector<AchievementDescription> descriptions = m_descriptions;
	post([completion, descriptions]() { completion(&descriptions, nullptr); });
}

void LocalGameCenterService::loadAchievements(AchievementsCompletion completion)
{
	if (!m_authenticated)
	{
		post([completion]() {
			Error e = notSignedIn();
			completion(nullptr, &e);
		});
		return;
	}
	std::vector<Achievement> achievements;
	// Only this player's progress is listed; other player IDs in the store are ignored.
	auto mine = m_progress.find(m_playerID);
	if (mine != m_progress.end())
	{
		for (const auto& entry : mine->second)
		{
			Achievement a;
			a.identifier = entry.first;
			a.percentComplete = entry.second;
			// Progress is clamped to at most 100 when reported, so completed means exactly 100
			// here.
			a.completed = entry.second >= 100.0;
			// The last matching description decides. An identifier with no description keeps
			// whatever hidden value Achievement starts with.
			for (const AchievementDescription& d : m_descriptions)
				if (d.identifier == a.identifier)
					a.hidden = d.hidden;
			achievements.push_back(a);
		}
	}
	// A player without progress gets no list, as from the platform service.
	if (achievements.empty())
		post([completion]() { completion(nullptr, nullptr); });
	else
		post([completion, achievements]() { completion(&achievements, nullptr); });
}

void LocalGameCenterService::reportScore(const std::string& category, int64_t value, Completion completion)
{
	Error failure;
	if (!m_authenticated)
		failure = notSignedIn();
	else if (category.empty())
		failure = error(ERROR_INVALID_PARAMETER, "A score needs a leaderboard.");
	else
	{
		const int64_t* best = find(m_scores, category, m_playerID);
		// Only a strictly higher score is stored. Example: with a best of 500, reporting 500 or
		// 300 writes nothing and still succeeds.
		if (!best || *best < value)
		{
			Scores changed = m_scores;
			changed[category][m_playerID] = value;
			if (save(changed, m_progress))
				m_scores.swap(changed);
			else
				failure = error(ERROR_COMMUNICATIONS_FAILURE, "The score could not be saved.");
		}
	}
	postOutcome(completion, failure);
}

void LocalGameCenterService::reportAchievement(const std::string& identifier, double percentComplete,
	Completion completion)
{
	Error failure;
	if (!m_authenticated)
		failure = notSignedIn();
	else if (identifier.empty())
		failure = error(ERROR_INVALID_PARAMETER, "An achievement needs an identifier.");
	else
	{
		// NaN becomes 0, and other values are clamped to [0, 100]. Example: 150 gives 100, -5
		// gives 0.
		const double percent = std::isnan(percentComplete) ? 0.0 : std::min(100.0, std::max(0.0, percentComplete));
		const double* known = find(m_progress, m_playerID, identifier);
		// Lower progress than already known is ignored and still reports success.
		if (!known || *known < percent)
		{
			Progress changed = m_progress;
			changed[m_playerID][identifier] = percent;
			if (save(m_scores, changed))
				m_progress.swap(changed);
			else
				failure = error(ERROR_COMMUNICATIONS_FAILURE, "The achievement could not be saved.");
		}
	}
	postOutcome(completion, failure);
}

void LocalGameCenterService::loadScores(const ScoreRequest& request, ScoresCompletion completion)
{
	Error failure;
	if (!m_authenticated)
		failure = notSignedIn();
	else if (request.location < 1 || request.length < 1 || request.category.empty())
		failure = error(ERROR_INVALID_PARAMETER, "A score range starts at place 1 or later and has a length.");
	if (failure.code != 0)
	{
		post([completion, failure]() { completion(nullptr, 0, nullptr, &failure); });
		return;
	}

	// This machine has one player and keeps the best score of all time, so
	// every scope gives the same places.
	std::vector<Score> places;
	auto board = m_scores.find(request.category);
	if (board != m_scores.end())
	{
		for (const auto& entry : board->second)
		{
			Score s;
			s.playerID = entry.first;
			s.value = entry.second;
			places.push_back(s);
		}
	}
	// The sort is stable and descending, so equal scores keep the map's order, ascending by player
	// ID.
	std::stable_sort(places.begin(), places.end(), [](const Score& a, const Score& b) { return a.value > b.value; });
	bool hasMine = false;
	Score mine;
	for (size_t i = 0; i < places.size(); ++i)
	{
		// Ranks are positions: equal scores still get different ranks.
		places[i].rank = static_cast<int>(i) + 1;
		if (places[i].playerID == m_playerID)
		{
			hasMine = true;
			mine = places[i];
		}
	}

	const size_t first = static_cast<size_t>(request.location) - 1;
	std::vector<Score> range;
	// Example: three places with location 2 and length 5 give indices 1 and 2. A location past the
	// end gives an empty range, which is posted as null.
	for (size_t i = first; i < places.size() && i - first < static_cast<size_t>(request.length); ++i)
		range.push_back(places[i]);
	// The total number of places, not the size of the returned range.
	const int maxRange = static_cast<int>(places.size());
	post([completion, range, maxRange, hasMine, mine]() {
		completion(range.empty() ? nullptr : &range, maxRange, hasMine ? &mine : nullptr, nullptr);
	});
}

// The definitions are replaced whole and need no sign-in.
void LocalGameCenterService::setDefinitions(const std::vector<Category>& categories,
	const std::vector<AchievementDescription>& achievements)
{
	m_categories = categories;
	m_descriptions = achievements;
}

} // pf
