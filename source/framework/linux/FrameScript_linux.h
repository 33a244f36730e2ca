#ifndef FRAMEWORK_LINUX_FRAMESCRIPT_H
#define FRAMEWORK_LINUX_FRAMESCRIPT_H

#include <framework/App.h>
#include <cstdint>
#include <string>
#include <vector>

namespace framework
{

/**
 * Input for runs without a person: one event a line, "REFRESH COMMAND ARGS",
 * applied just before the display refresh of that number (counted from 1;
 * with the loop running at 60 frames a second it is the frame number).
 * Blank lines and lines starting with "#" are skipped. Commands:
 *   touch-began|touch-moved|touch-ended|touch-cancelled FINGER X Y  (view points)
 *   mouse-down|mouse-move|mouse-up X Y                              (left button)
 *   key-down|key-up NAME                                            (App key names)
 *   wheel STEPS       mouse wheel, positive away from the player (non-zero integer)
 *   rotate N          device orientation 1..4
 *   resign | activate
 *   notification EVENT | remote-notification JSON | url URL
 *   close             the window is closed
 */
class FrameScript
{
public:
	enum Command
	{
		TOUCH_BEGAN, TOUCH_MOVED, TOUCH_ENDED, TOUCH_CANCELLED,
		MOUSE_DOWN, MOUSE_MOVE, MOUSE_UP,
		KEY_DOWN, KEY_UP,
		WHEEL,
		ROTATE, RESIGN, ACTIVATE,
		NOTIFICATION, REMOTE_NOTIFICATION, URL,
		CLOSE
	};

	struct Event
	{
		int64_t refresh = 0;
		Command command = CLOSE;
		int finger = 0;
		float x = 0;
		float y = 0;
		App::KeyType key = App::KEY_NONE;
		int wheel = 0;
		int orientation = 0;
		std::string text;
	};

	/** Longest line load() takes, line feed not counted. */
	static constexpr size_t MAX_LINE_LENGTH = 64 * 1024;

	/** Throws lang::Exception "Script line N: ..." on a malformed line. */
	static FrameScript parse(const std::string& text);
	/**
	 * Reads a regular file a line at a time and parses it; a longer line is
	 * malformed. io::IOException when the file cannot be read or is not a
	 * regular file (a folder, a device, a FIFO).
	 */
	static FrameScript load(const std::string& fileName);

	/** The events of refreshes up to and including this one not taken yet, in script order. */
	std::vector<Event> take(int64_t refresh);
	bool done() const { return m_next >= m_events.size(); }
	const std::vector<Event>& events() const { return m_events; }

private:
	std::vector<Event> m_events;
	size_t m_next = 0;

	void addLine(const std::string& line, int number);
	void sortEvents();
};

} // framework

#endif
