/*
 * Connects the game core to a Game Center service. At construction it hands the service the game's
 * leaderboard and achievement definitions, sorted by readingOrder with repeated identifiers
 * dropped, and listens for sign-in changes. Each request (sign-in, loads, posts, screens) first
 * checks signedIn, then gives the service a callback wrapped by whileAlive, so an answer arriving
 * after this object is gone does nothing. Answers run inside the service's dispatch, called from
 * checkForCallbacks, and reach GameCenterBridge converted into its plain types. Two flags track
 * the visible screen: m_leaderboardNext, set when a screen is requested, tells
 * gameCenterScreenWillShow which flag to raise, and gameCenterScreenDismissed clears both.
 */
#include "GameCenter.h"
#include "GameCenterBridge.h"
#include "GameCenterScreens.h"
#include <lang/Debug.h>
#include <pf/AlertView.h>
#include <lang/Math.h>
#include <algorithm>
#include <cctype>
#include <string>
#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace
{

// The scripts' names in the order a player reads them: runs of digits by
// their value, so "level2" comes before "level10".
bool readingOrder(const std::string& a, const std::string& b)
{
	const auto isDigit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
	size_t i = 0, j = 0;
	while (i < a.size() && j < b.size())
	{
		// A non-digit on either side compares the two bytes; only two digits at the same place
		// start a numeric comparison.
		if (!isDigit(a[i]) || !isDigit(b[j]))
		{
			if (a[i] != b[j])
				return a[i] < b[j];
			++i, ++j;
			continue;
		}
		// Two numbers: without leading zeros, the shorter is the smaller.
		while (i + 1 < a.size() && a[i] == '0' && isDigit(a[i + 1]))
			++i;
		while (j + 1 < b.size() && b[j] == '0' && isDigit(b[j + 1]))
			++j;
		// After the skips, "007" and "7" both compare as "7". A lone "0" keeps its digit, because
		// a zero is skipped only when another digit follows it.
		size_t endA = i, endB = j;
		while (endA < a.size() && isDigit(a[endA]))
			++endA;
		while (endB < b.size() && isDigit(b[endB]))
			++endB;
		const std::string numberA = a.substr(i, endA - i), numberB = b.substr(j, endB - j);
		// Equal lengths without leading zeros: byte order is numeric order. For "level2" against
		// "level10", the numbers "2" and "10" differ in length, so "level2" comes first.
		if (numberA.size() != numberB.size())
			return numberA.size() < numberB.size();
		if (numberA != numberB)
			return numberA < numberB;
		i = endA, j = endB;
	}
	// One name ran out while the other goes on. The shorter one is a prefix in reading order and
	// comes first, e.g. "level" before "level1".
	if (i < a.size() || j < b.size())
		return j < b.size();
	// The same in reading order ("a01", "a1"): the bytes decide, so the order is total.
	return a < b;
}

// The platform's one-button alert over the game window (logged when there is no window).
class PlatformAlerts : public GameCenter::Alerts
{
public:
	void showAlert(const std::string& title, const std::string& cancelButton) override
	{
		pf::AlertView::show(title, "", {cancelButton});
	}
};

// The platform hands scores over as 64-bit values; the scripts get 32.
int32_t low32(int64_t value)
{
	// Goes through unsigned types so only the low 32 bits are kept. 2^32 + 5 gives 5.
	return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

} // namespace

GameCenter* GameCenter::s_instance = nullptr;

// The delegated constructor gets no presenter. Once the own screens exist they become m_screens'
// presenter, and m_screens becomes their delegate, so a screen the player closes is reported back
// through m_screens.
GameCenter::GameCenter(GameApp* app, GameCenterBridge* game, gr::Context* context) :
	GameCenter(app, game, context, pf::GameCenterService::createDefault())
{
	m_ownScreens.reset(new GameCenterScreens(m_service, context));
	m_ownScreens->setDelegate(&m_screens);
	m_screens.setPresenter(m_ownScreens.get());
}

GameCenter::GameCenter(GameApp* app, GameCenterBridge* game, gr::Context* context,
	lang::Ptr<pf::GameCenterService> service, Alerts* alerts, pf::GameCenterDelegate::Presenter* screens) :
	m_app(app),
	m_game(game),
	m_context(context),
	m_service(service),
	m_alerts(alerts),
	m_screens(this, screens),
	m_alive(std::make_shared<int>(0))
{
	// A null alerts is replaced by PlatformAlerts owned here, so m_alerts always has a target.
	if (!m_alerts)
	{
		m_defaultAlerts.reset(new PlatformAlerts);
		m_alerts = m_defaultAlerts.get();
	}
	// Without a service nothing is defined and no sign-in is heard; startUp then reports Game
	// Center as unsupported.
	if (m_service)
	{
		defineLeaderboardsAndAchievements();
		if (isGameCenterAvailable())
		{
			m_service->addAuthenticationListener(this);
			m_listening = true;
		}
	}
	s_instance = this;
}

GameCenter::~GameCenter()
{
	if (m_service)
		m_service->removeAuthenticationListener(this);
	// Clears the pointer only if no GameCenter constructed later has taken it.
	if (s_instance == this)
		s_instance = nullptr;
}

GameCenter* GameCenter::instance()
{
	return s_instance;
}

bool GameCenter::isGameCenterAvailable()
{
	return true;
}

std::string GameCenter::leaderboardsFile(bool liteEdition)
{
	return liteEdition ? "/gamecenter/ipad_free/leaderboards.lua" : "/gamecenter/ipad/leaderboards.lua";
}

std::string GameCenter::achievementsFile(bool liteEdition)
{
	return liteEdition ? "/gamecenter/ipad_free/achievements.lua" : "/gamecenter/ipad/achievements.lua";
}

void GameCenter::startUp()
{
	if (isGameCenterAvailable() && m_service)
	{
		m_game->setGameCenterSupported(true);
		firstInit();
	}
	else
	{
		lang::Debug::printf("GameCenter support not available.");
		m_game->setGameCenterSupported(false);
	}
}

void GameCenter::checkForCallbacks()
{
	// The service's waiting answers run here, on the caller's thread; a callback's exception
	// leaves through this call.
	if (m_service)
		m_service->dispatch();
}

template <class F>
auto GameCenter::whileAlive(F f)
{
	// Only a weak reference to m_alive is captured. Destroying this object frees m_alive, the
	// reference expires, and the wrapped callback skips f. The arguments reach f as lvalues.
	std::weak_ptr<int> alive = m_alive;
	return [alive, f](auto&&... args) {
		if (!alive.expired())
			f(args...);
	};
}

void GameCenter::defineLeaderboardsAndAchievements()
{
	// The definition tables come in Lua's table order; sorted by the
	// scripts' names, the service lists them the same way on every start.
	std::vector<std::pair<std::string, std::string>> boards = m_game->getLeaderboardDefinitions();
	std::sort(boards.begin(), boards.end(),
		[](const std::pair<std::string, std::string>& a, const std::pair<std::string, std::string>& b) {
			// Equal names fall back to the identifier, so the order does not depend on Lua's table
			// order.
			return readingOrder(a.first, b.first) || (a.first == b.first && a.second < b.second);
		});
	std::vector<pf::GameCenterService::Category> categories;
	std::set<std::string> seen;
	for (const auto& board : boards)
	{
		// After the sort, the first name for an identifier wins. Two names for "c1" give one
		// category, titled with the name that comes first in reading order.
		if (!seen.insert(board.second).second)
			continue;
		pf::GameCenterService::Category category;
		category.identifier = board.second;
		category.title = board.first;
		categories.push_back(category);
	}

	std::vector<std::pair<std::string, lua::LuaTable>> definitions = m_game->getAchievementDefinitions();
	std::sort(definitions.begin(), definitions.end(),
		[](const std::pair<std::string, lua::LuaTable>& a, const std::pair<std::string, lua::LuaTable>& b) {
			return readingOrder(a.first, b.first);
		});
	std::vector<pf::GameCenterService::AchievementDescription> achievements;
	seen.clear();
	for (const auto& definition : definitions)
	{
		// A definition without a string "id" gives the service nothing.
		if (!definition.second.isString("id"))
			continue;
		pf::GameCenterService::AchievementDescription description;
		description.identifier = definition.second.getString("id");
		description.title = definition.first;
		// Only a boolean true hides an achievement; a missing or non-boolean "hidden" leaves it
		// visible.
		description.hidden = definition.second.isBoolean("hidden") && definition.second.getBoolean("hidden");
		// A repeated identifier is dropped, keeping the definition first in reading order.
		if (seen.insert(description.identifier).second)
			achievements.push_back(description);
	}
	m_service->setDefinitions(categories, achievements);
}

bool GameCenter::signedIn() const
{
	return m_service && m_service->hasLocalPlayer() && m_service->isAuthenticated();
}

void GameCenter::firstInit()
{
	authenticate(false);
}

void GameCenter::init()
{
	authenticate(true);
}

void GameCenter::authenticate(bool alertOnFailure)
{
	// Without a local player nothing is requested, so neither an alert nor a callback follows.
	if (!m_service || !m_service->hasLocalPlayer())
		return;
	// firstInit passes false and init passes true: a failure always takes the error policy, but
	// the alert shows only for init.
	m_service->authenticate(whileAlive([this, alertOnFailure](const pf::GameCenterService::Error* error) {
		if (error)
		{
			showAlert(*error, alertOnFailure);
			lang::Debug::printf("authenticateWithCompletionHandler failed!\n");
		}
		else
		{
			lang::Debug::printf("authenticateWithCompletionHandler succeeded!\n");
		}
	}));
}

void GameCenter::authenticationChanged()
{
	// Called by the service as the authentication listener. The player is handed over only when
	// signedIn holds.
	if (signedIn())
	{
		lang::Debug::printf("authentication changed to enabled!\n");
		enableGameCenter();
	}
	else
	{
		lang::Debug::printf("authentication changed to disabled!\n");
		// Signed out: the game drops its Game Center state and its loading indicator.
		m_game->removeGameCenter();
		m_game->hideLoadingInitGameCenter();
	}
}

void GameCenter::enableGameCenter()
{
	if (!signedIn())
		return;
	m_game->prepareGameCenter(this, m_service->getPlayerID(), m_service->getAlias());
	m_game->hideLoadingInitGameCenter();
}

void GameCenter::showAlert(const pf::GameCenterService::Error& error, bool alert)
{
	// Errors from the service's own domain can be handled quietly. Errors from any other domain go
	// straight to the alert check.
	if (error.domain == pf::GameCenterService::ERROR_DOMAIN)
	{
		switch (error.code)
		{
		// This happens regardless of alert, so even the quiet start-up sign-in removes support.
		case pf::GameCenterService::ERROR_NOT_SUPPORTED:
			// Said once: nothing will change, so sign-ins are no longer heard.
			if (m_listening)
			{
				m_service->removeAuthenticationListener(this);
				m_listening = false;
			}
			m_game->removeSupport();
			return;
		case pf::GameCenterService::ERROR_CANCELLED:
		case pf::GameCenterService::ERROR_AUTHENTICATION_IN_PROGRESS:
			return;
		default:
			break;
		}
	}
	// Every other error is shown only when alert is true, with the service's description as the
	// title.
	if (alert)
		m_alerts->showAlert(error.description, "OK");
}

void GameCenter::loadLeaderboardCategories()
{
	if (!signedIn())
		return;
	m_service->loadCategories(whileAlive([this](const std::vector<std::string>& ids,
											 const std::vector<std::string>& titles,
											 const pf::GameCenterService::Error* error) {
		if (error)
		{
			lang::Debug::printf("Error in loading leaderboardCategories.\n");
			return;
		}
		// Titles pair with identifiers by index, and a missing title becomes empty. A repeated
		// identifier keeps its first title, because map insert does not overwrite.
		std::map<std::string, std::string> categories;
		for (size_t i = 0; i < ids.size(); ++i)
			categories.insert(std::make_pair(ids[i], i < titles.size() ? titles[i] : std::string()));
		m_game->setLeaderboardCategories(categories);
	}));
}

void GameCenter::loadAchievementMetaData()
{
	if (!signedIn())
		return;
	m_service->loadAchievementDescriptions(
		whileAlive([this](const std::vector<pf::GameCenterService::AchievementDescription>* descriptions,
					   const pf::GameCenterService::Error*) {
			// No descriptions: the game is told nothing, with or without an error.
			if (!descriptions)
				return;
			std::vector<AchievementData> achievements;
			for (const pf::GameCenterService::AchievementDescription& d : *descriptions)
			{
				AchievementData a;
				a.id = d.identifier;
				a.title = d.title;
				a.achievedText = d.achievedDescription;
				achievements.push_back(a);
			}
			m_game->setAchievementMetaData(achievements);
		}));
}

void GameCenter::loadAchievements()
{
	if (!signedIn())
		return;
	m_service->loadAchievements(whileAlive([this](const std::vector<pf::GameCenterService::Achievement>* progress,
											   const pf::GameCenterService::Error* error) {
		if (!progress)
		{
			// No progress yet is no failure: the loading is over.
			if (!error)
				m_game->setAchievementsLoading(false);
			return;
		}
		std::vector<AchievementData> achievements;
		for (const pf::GameCenterService::Achievement& p : *progress)
		{
			AchievementData a;
			a.id = p.identifier;
			a.completed = p.completed;
			// The service's double progress is narrowed to the float AchievementData holds.
			a.percentComplete = static_cast<float>(p.percentComplete);
			a.hidden = p.hidden;
			achievements.push_back(a);
		}
		m_game->setAchievements(achievements);
	}));
}

void GameCenter::postHighscore(const std::string& category, double value)
{
	if (!signedIn())
		return;
	lang::Debug::printf("GameCenter : postHighscore: %s, value: %f\n", category.c_str(), value);
	// The score goes to the service as a 64-bit integer through lang::Math::toInt64.
	m_service->reportScore(category, lang::Math::toInt64(value),
		whileAlive([this, category](const pf::GameCenterService::Error* error) {
			if (error)
			{
				lang::Debug::printf("reportScoreWithCompletionHandler failed for %s!\n", category.c_str());
				return;
			}
			lang::Debug::printf("reportScoreWithCompletionHandler succeeded for %s!\n", category.c_str());
			m_game->highScoresPosted(category);
		}));
}

void GameCenter::unlockAchievement(const std::string& id, float percent)
{
	if (!signedIn())
		return;
	lang::Debug::printf("unlockAchievement: %s\n", id.c_str());
	m_service->reportAchievement(id, static_cast<double>(percent),
		whileAlive([this, id](const pf::GameCenterService::Error* error) {
			if (error)
			{
				lang::Debug::printf("reportAchievementWithCompletionHandler failed for %s!\n", id.c_str());
				return;
			}
			lang::Debug::printf("reportAchievementWithCompletionHandler succeeded for %s!\n", id.c_str());
			m_game->achievementRegistered(id);
		}));
}

void GameCenter::getLeaderboardScoresForRange(const std::string& category, int location, int length)
{
	if (!signedIn())
		return;
	pf::GameCenterService::ScoreRequest request;
	// Always global and all-time; only the range and the category come from the caller.
	request.playerScope = pf::GameCenterService::PLAYER_SCOPE_GLOBAL;
	request.timeScope = pf::GameCenterService::TIME_SCOPE_ALL_TIME;
	request.location = location;
	request.length = length;
	request.category = category;
	m_service->loadScores(request, whileAlive([this, category](const std::vector<pf::GameCenterService::Score>* scores,
											   int maxRange, const pf::GameCenterService::Score* mine,
											   const pf::GameCenterService::Error* error) {
		// An error or an empty range tells the game nothing, not even the player's own place.
		if (error || !scores || scores->empty())
			return;
		std::vector<ScoreData> entries;
		for (const pf::GameCenterService::Score& s : *scores)
		{
			ScoreData entry;
			entry.playerID = s.playerID;
			entry.score = low32(s.value);
			entry.rank = s.rank;
			entries.push_back(entry);
		}
		// Without a score of the player's own, the rank and score passed are 0.
		m_game->setLeaderboardScores(entries, category, maxRange, mine ? mine->rank : 0,
			mine ? low32(mine->value) : 0);
	}));
}

void GameCenter::showLeaderboards()
{
	showScreen("leaderboard", true);
}

void GameCenter::showAchievement()
{
	showScreen("achievement", false);
}

void GameCenter::showScreen(const std::string& which, bool leaderboard)
{
	if (!signedIn())
		return;
	// Asks the service first, so that a player who cannot reach it gets an
	// alert instead of an empty screen.
	m_service->loadCategories(whileAlive([this, which, leaderboard](const std::vector<std::string>&,
											 const std::vector<std::string>&, const pf::GameCenterService::Error* error) {
		// The menu animation stops whether the service answered with an error or not.
		m_game->stopMainMenuAnimation(which);
		if (error)
			showAlert(*error, true);
		else
		{
			// Set before the delegate is asked, so the next gameCenterScreenWillShow raises the
			// matching flag.
			m_leaderboardNext = leaderboard;
			if (leaderboard)
				m_screens.showLeaderboard();
			else
				m_screens.showAchievements();
		}
	}));
}

void GameCenter::gameCenterScreenWillShow()
{
	if (m_leaderboardNext)
		m_showingLeaderboard = true;
	else
		m_showingAchievements = true;
}

void GameCenter::gameCenterScreenDismissed()
{
	// One screen at a time: the delegate keeps one.
	m_showingLeaderboard = false;
	m_showingAchievements = false;
}
