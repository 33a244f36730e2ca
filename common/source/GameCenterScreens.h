#ifndef GAMECENTERSCREENS_H
#define GAMECENTERSCREENS_H

#include <framework/App.h>
#include <framework/TouchEvent.h>
#include <gr/Rect.h>
#include <lang/Ptr.h>
#include <pf/GameCenterService.h>
#include <pf/linux/GameCenterDelegate_linux.h>
#include <memory>
#include <string>
#include <vector>

namespace game
{
class SystemFont;
}
namespace gr
{
class Context;
}

/**
 * The leaderboard and achievement screens of the Game Center service, which
 * the platform does not have: the game draws them over its own frame, with
 * the engine's 2D drawing and system-font labels. A leaderboard screen
 * lists every leaderboard of the game with its title and the local
 * player's best score; an achievement screen every achievement with its
 * title, the percent done and a mark when it is complete, a hidden one
 * only once it is complete. What a screen lists comes from the service
 * once it is shown; until the answers arrive (GameCenterService::dispatch)
 * it says so.
 *
 * A list longer than its area scrolls, with the wheel and with a drag
 * that starts in it, between the first row at the top and the last row at
 * the bottom; a bar beside it shows that there is more and where the rows
 * shown lie. A screen shown again starts at its top.
 *
 * A screen is modal: while it shows, the touches that begin, the keys that
 * go down and the wheel are its own (the application hands them over
 * first, see GameApp). Its close button and Escape close it: it then tells
 * its delegate that it finished, as a platform screen does, and the
 * delegate dismisses it. One screen at a time: another cannot be made
 * while one shows. Main thread only.
 */
class GameCenterScreens : public pf::GameCenterDelegate::Presenter
{
public:
	/** The system font of every label (Debian's fonts-dejavu-core). */
	static const char* const FONT;
	// Label colours, packed as game::SystemFont takes them: red in the high byte, alpha in the low one.
	static const int TEXT_COLOUR = static_cast<int>(0xFFFFFFFFu);
	static const int VALUE_COLOUR = static_cast<int>(0xFFD24AFFu);
	static const int MARK_COLOUR = static_cast<int>(0x6CD96CFFu);
	/** Shown for a value still loading and for one that does not exist. */
	static const char* const LOADING;
	static const char* const NONE;
	/** The mark of a complete achievement. */
	static const char* const COMPLETE;

	/** One line of a screen, as shown. */
	struct Row
	{
		std::string title;
		/** The best score, or the percent done. */
		std::string value;
		/** An achievement that is complete. */
		bool completed = false;

		bool operator==(const Row& other) const
		{
			return title == other.title && value == other.value && completed == other.completed;
		}
	};

	/** Rows that one step of the wheel scrolls. */
	static const int WHEEL_ROWS = 3;

	/** Where the parts of a screen go on a screen of the given pixel size. */
	struct Layout
	{
		int width = 0;
		int height = 0;
		gr::Rect panel;
		gr::Rect header;
		gr::Rect closeButton;
		/** The rows' area; nothing of a row is drawn outside it. */
		gr::Rect list;
		/** Beside the list, where the scroll bar goes when the rows do not fit. */
		gr::Rect scrollTrack;
		int rowHeight = 0;
		int titleSize = 0;
		int rowSize = 0;
		size_t rows = 0;
		/** How many pixels of the rows lie above the list's top, within 0..maxScroll(). */
		int scroll = 0;

		Layout(int width, int height, size_t rows, int scroll = 0);
		/** Where a row is, scrolled; it may lie outside the list. */
		gr::Rect row(size_t index) const;
		/** Where a row's value is drawn, right-aligned and centred vertically. */
		gr::Rect valueCell(size_t index) const;
		/** Where a row's mark is drawn, centred. */
		gr::Rect markCell(size_t index) const;
		/** The scroll that puts the last row at the list's bottom; 0 when every row fits. */
		int maxScroll() const;
		/** The scroll bar's thumb; empty when every row fits. */
		gr::Rect scrollThumb() const;
	};

	/** The screens over the service; context gives the screen's size. Neither is owned. */
	GameCenterScreens(lang::Ptr<pf::GameCenterService> service, gr::Context* context);
	~GameCenterScreens() override;

	GameCenterScreens(const GameCenterScreens&) = delete;
	GameCenterScreens& operator=(const GameCenterScreens&) = delete;

	/** Who hears that the player closed a screen; not owned. */
	void setDelegate(pf::GameCenterDelegate* delegate) { m_delegate = delegate; }

	// pf::GameCenterDelegate::Presenter
	/** False while a screen shows, or when the font cannot be had. */
	bool create(pf::GameCenterDelegate::Screen& screen) override;
	void present(pf::GameCenterDelegate::Screen& screen) override;
	void dismiss(pf::GameCenterDelegate::Screen& screen) override;

	bool isShowing() const { return m_showing; }
	bool isShowingLeaderboard() const { return m_showing && m_leaderboard; }
	/** What the screen lists so far. */
	const std::vector<Row>& rows() const { return m_rows; }
	/** Whether the service has not answered yet. */
	bool isLoading() const { return m_loading; }
	/** Where everything goes on the context's screen now. */
	Layout layout() const;

	/** Draws the screen, if one shows, over what the frame drew. */
	void draw(gr::Context* context);

	/** A touch that begins while a screen shows is the screen's: true then. */
	bool touchBegan(const framework::TouchEvent& event);
	/** True for the screen's own touch. */
	bool touchMoved(const framework::TouchEvent& event);
	/** True for the screen's own touch; lifted on the close button, it closes the screen. */
	bool touchEnded(const framework::TouchEvent& event);
	/** A key that goes down while a screen shows is the screen's: true then. Escape closes it. */
	bool keyDown(framework::App::KeyType key);
	/** The wheel while a screen shows is the screen's: true then. Positive steps go up the list. */
	bool mouseWheel(int steps);

	/** Closes the screen as the player does; nothing when none shows. */
	void close();

private:
	lang::Ptr<pf::GameCenterService> m_service;
	gr::Context* m_context;
	pf::GameCenterDelegate* m_delegate = nullptr;
	pf::GameCenterDelegate::Screen* m_screen = nullptr;
	bool m_showing = false;
	bool m_leaderboard = false;
	bool m_loading = false;
	std::vector<Row> m_rows;
	/** Counts the screens shown: an answer for an earlier one is dropped. */
	unsigned m_generation = 0;
	/** Answers check it: one that outlives this object is dropped. */
	std::shared_ptr<int> m_alive;
	/** The touch that went down on the screen, and whether it went down on the close button. */
	const void* m_pressId = nullptr;
	bool m_pressed = false;
	bool m_pressedOnClose = false;
	/** A press in the list drags it: where the touch and the scroll were when it went down. */
	bool m_dragging = false;
	int m_dragStartY = 0;
	int m_dragStartScroll = 0;
	/** Kept within the layout's limits whenever it changes. */
	int m_scroll = 0;
	/** Made for the screen height they are made for. */
	int m_fontsHeight = 0;
	std::unique_ptr<game::SystemFont> m_titleFont;
	std::unique_ptr<game::SystemFont> m_textFont;
	std::unique_ptr<game::SystemFont> m_valueFont;
	std::unique_ptr<game::SystemFont> m_markFont;

	bool makeFonts();
	void scrollTo(int scroll);
	void loadLeaderboards();
	void loadAchievements();
	template <class F>
	auto forThisScreen(F f);
};

#endif
