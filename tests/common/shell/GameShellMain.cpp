// The game core inside the real desktop shell (SDL host, display link,
// video player, notifications), for the end-to-end tests: the application
// owns a GameLua and runs the plain Lua script SCRIPT from the bundle root
// in its table, as the game-logic script runs. It logs under the tag
// "GameShell" what the shell does to it, with the steady clock's
// milliseconds, and ends the run when the script asks to (requestExit).

#include "GameLua.h"
#include "framework/linux/DesktopMain_linux.h"
#include "framework/linux/GLContextFactory_linux.h"
#include <framework/App.h>
#include <framework/StdoutLogger.h>
#include <game/Resources.h>
#include <io/BundleInputStream.h>
#include <lang/log.h>
#include <lua/LuaState.h>
#include <SDL.h>
#include <chrono>
#include <cstdio>
#include <memory>

namespace
{

const char* const SCRIPT = "shelltest.lua";

long long millis()
{
	using namespace std::chrono;
	return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

#define SHELL_LOG(format, ...) \
	lang::log::log("GameShell", __FILE__, __func__, __LINE__, lang::log::INFO, "%lld " format, millis(), ##__VA_ARGS__)

class ScriptedGame : public framework::App
{
public:
	ScriptedGame(framework::OSInterface* os, gr::Context* context) :
		framework::App(os),
		m_lua(new lua::LuaState),
		m_resources(new game::Resources(context)),
		m_game(new GameLua(this, m_resources.get(), m_lua.ptr(), context))
	{
		io::BundleInputStream script(SCRIPT);
		m_lua->compile(script, SCRIPT, m_game.get());
		SHELL_LOG("init");
	}

	~ScriptedGame() override
	{
		SHELL_LOG("terminate after %d frames", m_frame);
		m_game.reset();
	}

	void update(float step, gr::Context* context, int) override
	{
		++m_frame;
		SHELL_LOG("frame %d", m_frame);
		m_game->update(step);
		context->clear(0xFF000000, true, false, false);
		context->present();
		if (quitRequested() && !m_quitSent)
		{
			// The shell ends its loop on the window system's quit.
			SHELL_LOG("exit requested");
			SDL_Event quit = {};
			quit.type = SDL_QUIT;
			SDL_PushEvent(&quit);
			m_quitSent = true;
		}
	}

	void activate(bool active) override
	{
		App::activate(active);
		SHELL_LOG("activate %d", int(active));
	}

	bool activateAudio(bool active) override
	{
		SHELL_LOG("activateAudio %d", int(active));
		return true;
	}

private:
	lang::Ptr<lua::LuaState> m_lua;
	std::unique_ptr<game::Resources> m_resources;
	std::unique_ptr<GameLua> m_game;
	int m_frame = 0;
	bool m_quitSent = false;
};

void configure(framework::App::Configuration& config, framework::OSInterface&)
{
	config.autoOrientations.push_back(gr::Context::ORIENTATION_LANDSCAPE_LEFT);
	config.autoOrientations.push_back(gr::Context::ORIENTATION_LANDSCAPE_RIGHT);
	config.width = 768;
	config.height = 1024;
	config.renderer.push_back(gr::Context::PLATFORM_GLES2);
}

framework::App* init(framework::OSInterface* os, gr::Context* context)
{
	return new ScriptedGame(os, context);
}

} // namespace

int main(int argc, char** argv)
{
	setvbuf(stdout, nullptr, _IOLBF, 0);
	framework::StdoutLogger logger;
	framework::AppController::Hooks hooks{configure, init};
	return framework::runDesktop(argc, argv, hooks, framework::createGLContext);
}
