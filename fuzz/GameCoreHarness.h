#ifndef FUZZ_GAMECORE_HARNESS_H
#define FUZZ_GAMECORE_HARNESS_H

// One game core for a whole fuzz run, headless, over bundle and app-data
// folders of its own that are removed at exit; the bundle's data folder is
// "data". Kept on the heap, like the interpreter it runs on.
#include "GameLua.h"
#include "LimitedLuaState.h"
#include "ScratchFiles.h"
#include "gr/FakeContext.h"
#include "support/BareApp.h"
#include "support/NullOS.h"
#include <game/Resources.h>
#include <io/detail/Roots.h>
#include <filesystem>
#include <string>

namespace fuzzsupport
{

struct GameCoreHarness
{
	std::string bundle = scratchFolder("/tmp/quarry-fuzz-core-bundle-XXXXXX");
	std::string appData = scratchFolder("/tmp/quarry-fuzz-core-appdata-XXXXXX");
	grtest::FakeContext context;
	testsupport::NullOS os;
	testsupport::BareApp app{&os};
	game::Resources resources{&context};
	GameLua* game = nullptr;

	explicit GameCoreHarness(gr::Context* gameContext = nullptr)
	{
		io::detail::setBundlePath(bundle);
		io::detail::setAppdataPath(appData);
		app.setDataPath("data");
		std::filesystem::create_directories(bundle + "/data");
		game = new GameLua(&app, &resources, &limitedLuaState(), gameContext ? gameContext : &context);
	}
};

} // fuzzsupport

#endif
