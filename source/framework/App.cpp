/*
 * Holds the application's shared state: a pointer to the current App, pressed keys, active
 * touches, the quit request, and a data path resolved under the OS default folder. Input handlers
 * update the key table and the touch list, and activate clears both.
 */
#include <framework/App.h>
#include <framework/OSInterface.h>
#include <algorithm>
#include <cassert>

namespace framework
{

// toString indexes this table by KeyType, so the entries follow the key values and there are
// KEY_COUNT names.
const char* const s_keysz[App::KEY_COUNT] = {
	"NONE",
	"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
	"N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z",
	"PAGEDOWN", "PAGEUP", "HOME", "END", "INSERT", "DELETE", "RETURN", "SHIFT", "CONTROL", "TAB", "SPACE",
	"BACKSPACE", "PAUSE", "ESCAPE",
	"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
	"LEFT", "RIGHT", "UP", "DOWN",
	"LBUTTON", "MBUTTON", "RBUTTON",
	"0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
	"MULTIPLY", "ADD", "SUBTRACT", "DIVIDE", "LEFTSOFT", "RIGHTSOFT", "MIDDLE", "ASTERISK", "HASH", "CLEAR",
	"EDIT", "SEND",
	"VOLUME_UP", "VOLUME_DOWN", "KEY_GAMING_A", "KEY_GAMING_B", "KEY_BACK", "KEY_MENU", "KEY_ALT", "DASH",
	"KEY_ZOOM",
};

App* App::sm_app = nullptr;

App::App(OSInterface* os) : m_os(os), m_quit(false), m_quitCode(0)
{
	// Each App that is constructed becomes the one sm_app points to. The destructor sets it back
	// to null, so a later deleteApp deletes nothing.
	sm_app = this;
	std::fill(m_keys, m_keys + KEY_COUNT, false);
}

App::~App()
{
	sm_app = nullptr;
}

void App::deleteApp()
{
	delete sm_app; // its destructor clears sm_app
}

const char* App::toString(KeyType key)
{
	assert(key >= 0 && key < KEY_COUNT);
	return s_keysz[key];
}

void App::setDataPath(const std::string& path)
{
	m_dataPath = io::PathName(path);
}

std::string App::path(const std::string& name) const
{
	// With no OSInterface the base is empty; otherwise the OS default data folder is joined with
	// the set data path, and the name is joined under that result.
	std::string dataFolder = io::PathName(m_os ? m_os->getDefaultDataPath() : std::string(),
		m_dataPath.toString()).toString();
	std::string file = io::PathName(name).toString();
	return io::PathName(dataFolder, file).toString();
}

void App::setKeyDown(KeyType key, bool down)
{
	m_keys[key] = down;
}

bool App::isKeyDown(KeyType key) const
{
	return m_keys[key];
}

void App::quit(int code)
{
	m_quit = true;
	m_quitCode = code;
}

void App::touchBegan(const TouchEvent& event)
{
	m_touches.push_back(event);
}

void App::touchMoved(const TouchEvent& event)
{
	// A move whose id matches no touch is ignored.
	for (TouchEvent& touch : m_touches)
	{
		if (touch.id == event.id)
		{
			touch.x = event.x;
			touch.y = event.y;
			return;
		}
	}
}

void App::touchEnded(const TouchEvent& event)
{
	// Removes every touch that carries the ended id, not only the first.
	m_touches.erase(std::remove_if(m_touches.begin(), m_touches.end(),
		[&](const TouchEvent& touch) { return touch.id == event.id; }), m_touches.end());
}

void App::touchCancel()
{
	m_touches.clear();
}

void App::activate(bool)
{
	// Any activation change releases all keys and touches, so nothing stays held across it.
	std::fill(m_keys, m_keys + KEY_COUNT, false);
	touchCancel();
}

} // framework
