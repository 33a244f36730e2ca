// What the game core's network workers get back from servers, from the
// fuzzer's bytes. The first byte chooses the job; the rest, split at the
// first zero byte, is what the server answers first and what it answers to
// every later request (the advertisement's image):
//   0  the main-menu advertisement's description, then its image, handed
//      over to the frame as a sprite;
//   1  a fetched page handed to the scripts;
//   2  the list of installed games, fetched and handed over;
//   3  the same list as the scripts give it without the network.
// Everything is served by a loopback server that is also every request's
// proxy, so nothing leaves the machine whatever URL the answers name.
#include "GameCoreHarness.h"
#include "LoopbackHttp.h"
#include "common/GameLuaInspector.h"
#include "game/FakeGraphics.h"
#include <io/ByteArrayInputStream.h>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>

namespace
{

// Images are made, so that the advertisement's picture is decoded and
// copied as on a screen.
class ImageContext : public grtest::FakeContext
{
public:
	lang::Ptr<gr::Image> createImage(int width, int height, int, const gr::SurfaceFormat&, UsageFlags) override
	{
		return new gametest::FakeImage("ad", width, height, width, height);
	}
};

struct Answers
{
	std::mutex lock;
	std::string first;
	std::string later;
	bool firstGiven = false;
};

Answers& answers()
{
	static Answers* a = new Answers;
	return *a;
}

struct Harness
{
	ImageContext images;
	fuzzsupport::GameCoreHarness core{&images};
	fuzzsupport::LoopbackHttp server{[](const std::string&) {
		Answers& a = answers();
		std::lock_guard<std::mutex> guard(a.lock);
		const bool first = !a.firstGiven;
		a.firstGiven = true;
		return first ? a.first : a.later;
	}};

	Harness()
	{
		// The scripts' side of the hand-overs.
		const std::string code = "function nativecallback_urlResponse(url, body) lastBody = body end\n"
								 "function setInstalledApps(names, ttl, response) lastNames = names end\n"
								 "function setInstalledAppsOffline(names) lastNames = names end\n";
		io::ByteArrayInputStream in(code.data(), static_cast<int>(code.size()));
		fuzzsupport::limitedLuaState().compile(in, "harness", core.game);
	}
};

Harness& harness()
{
	static Harness* h = new Harness;
	return *h;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size < 1 || size > (1 << 20))
		return 0;
	Harness& h = harness();
	GameLua& game = *h.core.game;
	GameLuaInspector inspect(game);
	const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
	const size_t cut = rest.find('\0');
	{
		Answers& a = answers();
		std::lock_guard<std::mutex> guard(a.lock);
		a.first = rest.substr(0, cut);
		a.later = cut == std::string::npos ? std::string() : rest.substr(cut + 1);
		a.firstGiven = false;
	}
	const std::string url = h.server.url("/answer");
	switch (data[0] % 4)
	{
	case 0:
		inspect.checkMainMenuAdProc(url);
		game.createMainMenuAdImage();
		// A link handed to the scripts is a web link, in one piece.
		if (game.isString("mainMenuAdUrl"))
		{
			const std::string link = game.getString("mainMenuAdUrl");
			for (unsigned char c : link)
				if (c <= 0x20 || c == 0x7f)
					std::abort();
			if (!link.empty() && link.find("://") == std::string::npos)
				std::abort();
		}
		break;
	case 1:
		inspect.checkForURLProc(url);
		game.checkURLCallbacks();
		break;
	case 2:
		inspect.getPossibleInstalledAppsProc(url);
		game.checkInstalledAppsResponse();
		break;
	default:
		game.checkInstalledAppsOffline(rest);
		break;
	}
	lua_gc(game.getState()->getLuaState(), LUA_GCCOLLECT, 0);
	return 0;
}
