#ifndef FRAMEWORK_APP_H
#define FRAMEWORK_APP_H

#include <framework/TouchEvent.h>
#include <gr/Context.h>
#include <io/PathName.h>
#include <string>
#include <vector>

namespace framework
{

class OSInterface;

/**
 * Base of the one application object of the process. The shell drives it
 * through the virtual operations: one update per frame, keys, touches,
 * activation, orientation and resolution changes. Main thread only.
 */
class App
{
public:
	enum KeyType
	{
		KEY_NONE = 0,
		KEY_A = 1, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I, KEY_J, KEY_K, KEY_L, KEY_M,
		KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R, KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z,
		KEY_PAGEDOWN = 27, KEY_PAGEUP, KEY_HOME, KEY_END, KEY_INSERT, KEY_DELETE, KEY_RETURN, KEY_SHIFT,
		KEY_CONTROL, KEY_TAB, KEY_SPACE, KEY_BACKSPACE, KEY_PAUSE, KEY_ESCAPE,
		KEY_F1 = 41, KEY_F2, KEY_F3, KEY_F4, KEY_F5, KEY_F6, KEY_F7, KEY_F8, KEY_F9, KEY_F10, KEY_F11,
		KEY_F12,
		KEY_LEFT = 53, KEY_RIGHT, KEY_UP, KEY_DOWN,
		KEY_LBUTTON = 57, KEY_MBUTTON, KEY_RBUTTON,
		KEY_0 = 60, KEY_1, KEY_2, KEY_3, KEY_4, KEY_5, KEY_6, KEY_7, KEY_8, KEY_9,
		KEY_MULTIPLY = 70, KEY_ADD, KEY_SUBTRACT, KEY_DIVIDE, KEY_LEFTSOFT, KEY_RIGHTSOFT, KEY_MIDDLE,
		KEY_ASTERISK, KEY_HASH, KEY_CLEAR, KEY_EDIT, KEY_SEND,
		KEY_VOLUME_UP = 82, KEY_VOLUME_DOWN, KEY_GAMING_A, KEY_GAMING_B, KEY_BACK, KEY_MENU, KEY_ALT,
		KEY_DASH, KEY_ZOOM,
		KEY_COUNT
	};

	/** Start-up values: the shell fills some, the game's configure hook the rest. */
	struct Configuration
	{
		std::string name;
		int width = 0;
		int height = 0;
		/** 32: 8-bit RGBA on-screen buffer; anything else RGB 5-6-5. */
		int bits = 16;
		bool fullscreen = true;
		bool showCursor = true;
		bool depthbuffer = false;
		bool stencilbuffer = false;
		bool captureMouse = false;
		int iconResourceID = 0;
		bool debugMemoryAllocs = false;
		gr::Context::OrientationType orientation = gr::Context::ORIENTATION_PORTRAIT;
		std::vector<gr::Context::OrientationType> autoOrientations;
		/** Frames per second; the loop runs every 60 / framerate refreshes. */
		int framerate = 60;
		std::string publisher;
		std::string product;
		std::string dllPath;
		/** Renderers to try, in order of preference. */
		std::vector<gr::Context::PlatformType> renderer;
		bool singleton = false;
	};

	explicit App(OSInterface* os);
	virtual ~App();

	App(const App&) = delete;
	App& operator=(const App&) = delete;

	static App* get() { return sm_app; }
	static bool initialized() { return sm_app != nullptr; }
	/** Deletes the application, if any, and forgets it. */
	static void deleteApp();
	/** The key's name; the code must lie in 0..90. */
	static const char* toString(KeyType key);

	void setDataPath(const std::string& path);
	/** name under the default data path and the data path. */
	std::string path(const std::string& name) const;
	void setKeyDown(KeyType key, bool down);
	bool isKeyDown(KeyType key) const;
	void quit(int code);
	bool quitRequested() const { return m_quit; }
	int quitCode() const { return m_quitCode; }
	const std::vector<TouchEvent>& touches() const { return m_touches; }
	OSInterface* getOSInterface() const { return m_os; }

	virtual void update(float step, gr::Context* context, int flags) = 0;
	virtual void keyDown(KeyType) {}
	virtual void keyUp(KeyType) {}
	virtual void orientationChanged() {}
	virtual void resolutionChanged() {}
	virtual void mouseMove(int /*x*/, int /*y*/) {}
	virtual void motion(double, double) {}
	virtual bool setControlsPresent(bool) { return true; }
	virtual void mouseWheel(int) {}
	/**
	 * Lists the touch. An application that keeps a touch for itself does
	 * not pass it on here: the shell then makes it neither the mouse nor
	 * the left button.
	 */
	virtual void touchBegan(const TouchEvent& event);
	virtual void touchMoved(const TouchEvent& event);
	virtual void touchEnded(const TouchEvent& event);
	virtual void touchCancel();
	/** Clears every key and touch, whichever way activation goes. */
	virtual void activate(bool active);
	virtual void loadFromUrl(const std::string& /*url*/) {}
	virtual bool activateAudio(bool) { return true; }
	virtual bool safeToQuit() const { return true; }
	virtual void softQuit() {}
	virtual void setMouseAvailable(bool) {}

private:
	OSInterface* m_os;
	io::PathName m_dataPath;
	bool m_keys[KEY_COUNT];
	bool m_quit;
	int m_quitCode;
	std::vector<TouchEvent> m_touches;

	static App* sm_app;
};

/** The key names, indexed by App::KeyType. */
extern const char* const s_keysz[App::KEY_COUNT];

// Defined by the game: configure fills the start-up configuration, init
// creates the application once the graphics context exists.
void configure(App::Configuration& config, OSInterface& os);
App* init(OSInterface* os, gr::Context* context);

} // framework

#endif
