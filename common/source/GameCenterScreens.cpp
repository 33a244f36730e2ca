/*
 * Draws the Game Center leaderboard and achievement screens as a 2D overlay of the game's own and
 * takes their input. present resets the state and fills the rows from the service's answers:
 * leaderboards list each category with the player's own score, achievements join the descriptions
 * with the player's progress. Layout is rebuilt from the context's size, the row count and the
 * scroll each time it is needed, so drawing, hit tests and scrolling all use the current
 * resolution. Callbacks go through forThisScreen, which drops an answer once this object is
 * destroyed or once the screen it was asked for has been dismissed or replaced. While a screen
 * shows, the input handlers return true for what they take.
 */
#include "GameCenterScreens.h"
#include <game/Anchor.h>
#include <game/SystemFont.h>
#include <gr/Context.h>
#include <gr/RenderState2D.h>
#include <lang/Debug.h>
#include <lang/Exception.h>
#include <lang/log.h>
#include <algorithm>
#include <cmath>
#include <map>

const char* const GameCenterScreens::FONT = "DejaVuSans";
const char* const GameCenterScreens::LOADING = "\xE2\x80\xA6";       // …
const char* const GameCenterScreens::NONE = "\xE2\x80\x94";          // —
const char* const GameCenterScreens::COMPLETE = "\xE2\x9C\x93";      // ✓

namespace
{

// Fills are packed alpha first: 0xAARRGGBB.
const uint32_t DIM = 0xB0000000u;
const uint32_t PANEL = 0xFF1E2533u;
const uint32_t HEADER = 0xFF2E3A52u;
const uint32_t ROW_EVEN = 0xFF252D3Eu;
const uint32_t ROW_ODD = 0xFF2B3447u;
const uint32_t CLOSE_BUTTON = 0xFF4A5670u;
const uint32_t CLOSE_CROSS = 0xFFFFFFFFu;
const uint32_t SCROLL_TRACK = HEADER;
const uint32_t SCROLL_THUMB = 0xFF7A88A8u;

// Half-open: the right and bottom edges lie outside.
bool inside(const gr::Rect& r, int x, int y)
{
	return x >= r.left() && x < r.right() && y >= r.top() && y < r.bottom();
}

game::Anchor anchor(int vertical, int horizontal)
{
	game::Anchor a;
	a.vertical = vertical;
	a.horizontal = horizontal;
	return a;
}

// Whole percents, never rounded up: 99.6 is not done.
std::string percentText(double percent)
{
	if (!(percent > 0.0))
		percent = 0.0;
	return std::to_string(static_cast<int>(std::floor(std::min(percent, 100.0)))) + "%";
}

} // namespace

// --- layout ---

GameCenterScreens::Layout::Layout(int w, int h, size_t count, int offset) : width(w), height(h), rows(count)
{
	// At 1024x768: margin 48, panel (128,48)-(896,720), header 76 high, close button 45 with pad
	// 15, list (143,139)-(881,705), 566 high, title size 32, row size 24.
	const int margin = h / 16;
	panel = gr::Rect(w / 8, margin, w - w / 8, h - margin);
	const int headerHeight = h / 10;
	header = gr::Rect(panel.left(), panel.top(), panel.right(), panel.top() + headerHeight);
	const int closeSize = headerHeight * 3 / 5;
	const int pad = (headerHeight - closeSize) / 2;
	closeButton = gr::Rect(header.right() - pad - closeSize, header.top() + pad, header.right() - pad,
		header.top() + pad + closeSize);
	list = gr::Rect(panel.left() + pad, header.bottom() + pad, panel.right() - pad, panel.bottom() - pad);
	// The bar takes the middle third of the margin right of the list.
	scrollTrack = gr::Rect(list.right() + pad / 3, list.top(), panel.right() - pad / 3, list.bottom());
	titleSize = std::max(1, h / 24);
	rowSize = std::max(1, h / 32);
	// Rows share the list's height, but never get lower than their text.
	rowHeight = h / 14;
	// At 768 high the row height starts at 54. Five rows keep 54, since 566/5 is 113. Twenty rows
	// get 28, which the next line raises to 36, the text's 24 times 3/2.
	if (rows > 0)
		rowHeight = std::min(rowHeight, list.height() / static_cast<int>(rows));
	rowHeight = std::max(rowHeight, rowSize * 3 / 2);
	// A scroll out of range is clamped: with twenty rows of 36, maxScroll is 20*36-566 = 154.
	scroll = std::min(std::max(offset, 0), maxScroll());
}

gr::Rect GameCenterScreens::Layout::row(size_t index) const
{
	// Scroll moves rows up, so rows above or below the list get rectangles outside it; draw clips
	// them.
	const int top = list.top() + static_cast<int>(index) * rowHeight - scroll;
	return gr::Rect(list.left(), top, list.right(), top + rowHeight);
}

int GameCenterScreens::Layout::maxScroll() const
{
	return std::max(0, static_cast<int>(rows) * rowHeight - list.height());
}

gr::Rect GameCenterScreens::Layout::scrollThumb() const
{
	const int range = maxScroll();
	if (range == 0)
		return gr::Rect();
	// As long as the share of the rows shown, but never shorter than it is wide.
	const int track = scrollTrack.height();
	// With a 566 track, 566 list and 154 range, the thumb is 566*566/720 = 444 long. Its top runs
	// from 139 at scroll 0 to 139+122 = 261 at scroll 154, so its bottom then meets the track's.
	const int length = std::max(scrollTrack.width() * 2, track * list.height() / (list.height() + range));
	const int top = scrollTrack.top() + (track - length) * scroll / range;
	return gr::Rect(scrollTrack.left(), top, scrollTrack.right(), top + length);
}

gr::Rect GameCenterScreens::Layout::markCell(size_t index) const
{
	const gr::Rect r = row(index);
	// A square rowHeight wide at the row's right end, where the completion mark goes.
	return gr::Rect(r.right() - rowHeight, r.top(), r.right(), r.bottom());
}

gr::Rect GameCenterScreens::Layout::valueCell(size_t index) const
{
	const gr::Rect r = row(index);
	const int right = markCell(index).left();
	// A third of the row's width, ending where the mark cell begins; values are right-aligned to
	// its right edge.
	return gr::Rect(right - r.width() / 3, r.top(), right, r.bottom());
}

// --- the screens ---

GameCenterScreens::GameCenterScreens(lang::Ptr<pf::GameCenterService> service, gr::Context* context) :
	m_service(service),
	m_context(context),
	m_alive(std::make_shared<int>(0))
{
}

GameCenterScreens::~GameCenterScreens()
{
}

GameCenterScreens::Layout GameCenterScreens::layout() const
{
	// Without a context the layout is zero-sized and no scroll survives the clamp.
	return Layout(m_context ? m_context->width() : 0, m_context ? m_context->height() : 0, m_rows.size(), m_scroll);
}

void GameCenterScreens::scrollTo(int scroll)
{
	m_scroll = scroll;
	// The value is stored first because layout() reads m_scroll, then replaced with the layout's
	// clamped value.
	m_scroll = layout().scroll;
}

bool GameCenterScreens::makeFonts()
{
	const Layout l = layout();
	// All font sizes depend only on the height, so the fonts are rebuilt only when the height
	// changes.
	if (m_titleFont && m_fontsHeight == l.height)
		return true;
	try
	{
		m_titleFont.reset(new game::SystemFont(m_context, FONT, l.titleSize, TEXT_COLOUR, 0));
		m_textFont.reset(new game::SystemFont(m_context, FONT, l.rowSize, TEXT_COLOUR, 0));
		m_valueFont.reset(new game::SystemFont(m_context, FONT, l.rowSize, VALUE_COLOUR, 0));
		m_markFont.reset(new game::SystemFont(m_context, FONT, l.rowSize, MARK_COLOUR, 0));
		m_fontsHeight = l.height;
		return true;
	}
	catch (const lang::Exception& e)
	{
		// A missing title font is the failure mark that makeFonts and draw check; the other fonts
		// are left as they are.
		m_titleFont.reset();
		lang::log::log("GameCenter", __FILE__, __func__, __LINE__, lang::log::ERROR,
			"No Game Center screen without its font: %s", e.what());
		return false;
	}
}

bool GameCenterScreens::create(pf::GameCenterDelegate::Screen&)
{
	// Refuses a second screen while one shows, and any screen without context, service or fonts.
	return !m_showing && m_context && m_service && makeFonts();
}

template <class F>
auto GameCenterScreens::forThisScreen(F f)
{
	std::weak_ptr<int> alive = m_alive;
	// The generation at wrapping time is kept. The alive check comes first, so m_generation is
	// only read while this object exists.
	const unsigned generation = m_generation;
	return [this, alive, generation, f](auto&&... args) {
		if (!alive.expired() && generation == m_generation)
			f(args...);
	};
}

void GameCenterScreens::present(pf::GameCenterDelegate::Screen& screen)
{
	m_screen = &screen;
	m_showing = true;
	m_leaderboard = screen.leaderboard;
	m_loading = true;
	m_rows.clear();
	m_pressed = false;
	m_dragging = false;
	m_scroll = 0;
	// Answers still due for an earlier screen now fail the generation check and cannot touch the
	// new rows.
	++m_generation;
	lang::Debug::printf("GameCenter screen shown: %s\n", m_leaderboard ? "leaderboard" : "achievements");
	if (m_leaderboard)
		loadLeaderboards();
	else
		loadAchievements();
}

void GameCenterScreens::dismiss(pf::GameCenterDelegate::Screen&)
{
	if (!m_showing)
		return;
	m_showing = false;
	m_screen = nullptr;
	// Loads still under way for the closed screen are dropped when they answer.
	++m_generation;
	lang::Debug::printf("GameCenter screen closed: %s\n", m_leaderboard ? "leaderboard" : "achievements");
}

void GameCenterScreens::close()
{
	if (!m_showing)
		return;
	pf::GameCenterDelegate::Screen& screen = *m_screen;
	// Without a delegate the screen dismisses itself; otherwise the delegate is told which kind of
	// screen finished.
	if (!m_delegate)
		dismiss(screen);
	else if (m_leaderboard)
		m_delegate->leaderboardViewControllerDidFinish(screen);
	else
		m_delegate->achievementViewControllerDidFinish(screen);
}

void GameCenterScreens::loadLeaderboards()
{
	m_service->loadCategories(forThisScreen([this](const std::vector<std::string>& ids,
												const std::vector<std::string>& titles, const pf::GameCenterService::Error* error) {
		// Loading ends even on an error, which leaves an empty list.
		m_loading = false;
		if (error)
			return;
		for (size_t i = 0; i < ids.size(); ++i)
		{
			Row row;
			// An empty or missing title shows the category's identifier.
			row.title = i < titles.size() && !titles[i].empty() ? titles[i] : ids[i];
			row.value = LOADING;
			m_rows.push_back(row);
		}
		// The player's own place comes with any range: the first place is the cheapest.
		for (size_t i = 0; i < ids.size(); ++i)
		{
			pf::GameCenterService::ScoreRequest request;
			request.category = ids[i];
			m_service->loadScores(request,
				forThisScreen([this, i](const std::vector<pf::GameCenterService::Score>*, int,
								  const pf::GameCenterService::Score* mine, const pf::GameCenterService::Error* e) {
					// The index i is valid because the rows were filled before any score request,
					// and a later screen's answers are filtered out. No own score, or an error,
					// shows NONE.
					m_rows[i].value = !e && mine ? std::to_string(mine->value) : NONE;
				}));
		}
	}));
}

void GameCenterScreens::loadAchievements()
{
	typedef pf::GameCenterService Service;
	m_service->loadAchievementDescriptions(
		forThisScreen([this](const std::vector<Service::AchievementDescription>* found, const Service::Error*) {
			if (!found)
			{
				m_loading = false;
				return;
			}
			// Kept by value in the second callback, which runs on a later dispatch.
			const std::vector<Service::AchievementDescription> descriptions = *found;
			m_service->loadAchievements(forThisScreen([this, descriptions](
														  const std::vector<Service::Achievement>* progress,
														  const Service::Error* error) {
				m_loading = false;
				std::map<std::string, Service::Achievement> byId;
				if (progress)
					for (const Service::Achievement& a : *progress)
						byId[a.identifier] = a;
				for (const Service::AchievementDescription& d : descriptions)
				{
					auto p = byId.find(d.identifier);
					const bool known = p != byId.end();
					Row row;
					row.title = d.title.empty() ? d.identifier : d.title;
					// Progress missing for an identifier counts as not completed.
					row.completed = known && p->second.completed;
					// Not earned yet, a hidden one is not even named.
					if ((d.hidden || (known && p->second.hidden)) && !row.completed)
						continue;
					// Without an answer the progress is unknown; without progress it is none.
					row.value = error ? NONE : percentText(known ? p->second.percentComplete : 0.0);
					m_rows.push_back(row);
				}
			}));
		}));
}

// --- drawing ---

void GameCenterScreens::draw(gr::Context* context)
{
	// Nothing is drawn while hidden, without a context or after the fonts failed.
	if (!m_showing || !context || !m_titleFont)
		return;
	// The game leaves its camera and alpha in the 2D state; the screen is
	// drawn in plain screen pixels, after what the game queued.
	context->flush();
	const gr::RenderState2D saved = context->getRenderState2D();
	context->getRenderState2D() = gr::RenderState2D();

	const Layout l = layout();
	// Dims the whole game before the panel.
	context->fillRect2D(DIM, 0, 0, l.width, l.height);
	context->fillRect2D(PANEL, l.panel.left(), l.panel.top(), l.panel.width(), l.panel.height());
	context->fillRect2D(HEADER, l.header.left(), l.header.top(), l.header.width(), l.header.height());
	m_titleFont->drawString(context, m_leaderboard ? "Leaderboards" : "Achievements",
		float(l.header.left() + l.header.width() / 2), float(l.header.top() + l.header.height() / 2),
		anchor(game::Anchor::VCENTER, game::Anchor::HCENTER));

	const gr::Rect& c = l.closeButton;
	context->fillRect2D(CLOSE_BUTTON, c.left(), c.top(), c.width(), c.height());
	const int inset = c.width() / 4;
	// As thick for the size of the screen as the rest: 3 pixels at 768.
	const int stroke = std::max(1, l.height / 256);
	context->drawLine2D(CLOSE_CROSS, c.left() + inset, c.top() + inset, c.right() - inset, c.bottom() - inset, stroke);
	context->drawLine2D(CLOSE_CROSS, c.left() + inset, c.bottom() - inset, c.right() - inset, c.top() + inset, stroke);

	// A row scrolled partly out is cut at the list's edges, off the title bar and the panel's margin.
	context->getRenderState2D().clipRect = l.list;
	if (m_loading)
		m_textFont->drawString(context, LOADING, float(l.list.left() + l.list.width() / 2),
			float(l.list.top() + l.rowHeight / 2), anchor(game::Anchor::VCENTER, game::Anchor::HCENTER));

	// Only the rows the list can show are drawn. At scroll 100, rows 36 high and a 566 list: first
	// is 2 and end is (100+566+35)/36 = 19.
	const size_t first = static_cast<size_t>(l.scroll / l.rowHeight);
	const size_t end = std::min(m_rows.size(),
		static_cast<size_t>((l.scroll + l.list.height() + l.rowHeight - 1) / l.rowHeight));
	for (size_t i = first; i < end; ++i)
	{
		const Row& row = m_rows[i];
		const gr::Rect r = l.row(i);
		context->fillRect2D(i % 2 ? ROW_ODD : ROW_EVEN, r.left(), r.top(), r.width(), r.height());
		const float middle = float(r.top() + r.height() / 2);
		m_textFont->drawString(context, row.title, float(r.left() + l.rowSize / 2), middle,
			anchor(game::Anchor::VCENTER, game::Anchor::LEFT));
		m_valueFont->drawString(context, row.value, float(l.valueCell(i).right()), middle,
			anchor(game::Anchor::VCENTER, game::Anchor::RIGHT));
		if (row.completed)
		{
			const gr::Rect m = l.markCell(i);
			m_markFont->drawString(context, COMPLETE, float(m.left() + m.width() / 2), middle,
				anchor(game::Anchor::VCENTER, game::Anchor::HCENTER));
		}
	}
	// Back to the default clip before the scroll bar, which lies right of the list.
	context->getRenderState2D().clipRect = gr::RenderState2D().clipRect;

	if (l.maxScroll() > 0)
	{
		const gr::Rect thumb = l.scrollThumb();
		const gr::Rect& t = l.scrollTrack;
		context->fillRect2D(SCROLL_TRACK, t.left(), t.top(), t.width(), t.height());
		context->fillRect2D(SCROLL_THUMB, thumb.left(), thumb.top(), thumb.width(), thumb.height());
	}

	context->flush();
	// The game's camera and alpha come back after this screen's work is flushed.
	context->getRenderState2D() = saved;
}

// --- input ---

bool GameCenterScreens::touchBegan(const framework::TouchEvent& event)
{
	if (!m_showing)
		return false;
	const Layout l = layout();
	// Every touch is taken while a screen shows, even outside the panel. Only the last touch that
	// began is followed.
	m_pressId = event.id;
	m_pressed = true;
	m_pressedOnClose = inside(l.closeButton, event.x, event.y);
	m_dragging = inside(l.list, event.x, event.y);
	m_dragStartY = event.y;
	m_dragStartScroll = l.scroll;
	return true;
}

bool GameCenterScreens::touchMoved(const framework::TouchEvent& event)
{
	if (!m_pressed || event.id != m_pressId)
		return false;
	// The rows go with the finger.
	if (m_dragging && m_showing)
		scrollTo(m_dragStartScroll - (event.y - m_dragStartY));
	return true;
}

bool GameCenterScreens::touchEnded(const framework::TouchEvent& event)
{
	if (!m_pressed || event.id != m_pressId)
		return false;
	if (m_dragging && m_showing)
		scrollTo(m_dragStartScroll - (event.y - m_dragStartY));
	m_pressed = false;
	m_dragging = false;
	// Closes only when the press both began and ended on the close button.
	if (m_pressedOnClose && inside(layout().closeButton, event.x, event.y))
		close();
	return true;
}

bool GameCenterScreens::keyDown(framework::App::KeyType key)
{
	if (!m_showing)
		return false;
	// Every key is taken while a screen shows; only Escape closes it.
	if (key == framework::App::KEY_ESCAPE)
		close();
	return true;
}

bool GameCenterScreens::mouseWheel(int steps)
{
	if (!m_showing)
		return false;
	const Layout l = layout();
	// Wide enough that no count of steps overflows; the layout clamps it.
	const long long to = l.scroll - static_cast<long long>(steps) * WHEEL_ROWS * l.rowHeight;
	scrollTo(static_cast<int>(std::min<long long>(std::max<long long>(to, 0), l.maxScroll())));
	return true;
}
