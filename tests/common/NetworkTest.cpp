// The network workers: fetched bodies, the main-menu advertisement and the
// installed-games check, against a loopback server the tests start, and
// shutting down while a transfer hangs.

#include <algorithm>
#include "GameLuaFixture.h"
#include "support/BoundedWait.h"
#include "support/CpuTime.h"
#include "game/FakeGraphics.h"
#include "pf/linux/LauncherImpl.h"
#include "support/Gate.h"
#include "support/JpegForge.h"
#include "support/LoopbackServer.h"
#include "support/PngForge.h"
#include "support/ResidentMemory.h"
#include <game/Sprite.h>
#include <game/SpriteSheet.h>
#include <gr/Image.h>
#include <gr/Texture.h>
#include <img/ImageReader.h>
#include <img/ImageWriter.h>
#include <io/ByteArrayOutputStream.h>
#include <pf/AppSettings.h>
#include <sys/stat.h>
#include <chrono>
#include <ctime>
#include <cstdint>
#include <iostream>
#include <jpeglib.h>
#include <map>
#include <mutex>
#include <thread>
#include <zlib.h>

namespace coretest
{
namespace
{

using nettest::Reply;
using nettest::Request;
typedef std::chrono::steady_clock Clock;

// --- images in memory, so that the advertisement's picture can be looked at ---

/** Keeps the pixels of its first level, rows packed. */
class MemoryImage : public gr::Image
{
public:
	std::vector<uint8_t> pixels;

	MemoryImage(int width, int height, gr::SurfaceFormat format) :
		m_texture(new gametest::FakeTexture(width, height, format))
	{
		pixels.resize(format.getMemoryUsage(width, height));
	}
	void draw(gr::Context*, float, float, int, int, int, int, float, float) override {}
	void draw(gr::Context*, float, float, float, float, const math::float2*) override {}
	void draw(gr::Context*, const math::float3*, const math::float2*, gr::Shader*) override {}
	void draw(gr::Context*, const math::float3*, const math::float2*, const math::float4*, gr::Shader*) override {}
	void blt(int x, int y, const void* data, int pitch, int mipLevel, int width, int height,
		const gr::SurfaceFormat& format) override
	{
		ASSERT_EQ(0, mipLevel);
		ASSERT_EQ(0, x);
		ASSERT_EQ(0, y);
		ASSERT_EQ(this->format().type(), format.type());
		const size_t row = format.getMemoryUsage(width, 1);
		for (int i = 0; i < height; ++i)
			std::copy_n(static_cast<const uint8_t*>(data) + size_t(i) * size_t(pitch), row, pixels.data() + i * row);
	}
	void clear() override {}
	int width() const override { return m_texture->width(); }
	int height() const override { return m_texture->height(); }
	gr::SurfaceFormat format() const override { return m_texture->format(); }
	void getData(void** data, int* pitch) override
	{
		*data = pixels.data();
		*pitch = static_cast<int>(format().getMemoryUsage(width(), 1));
	}
	gr::Texture* getTexture() const override { return m_texture; }

private:
	lang::Ptr<gametest::FakeTexture> m_texture;
};

class ImageContext : public grtest::FakeContext
{
public:
	/** The sizes of the images made, "WxH". */
	std::vector<std::string> made;

	lang::Ptr<gr::Image> createImage(int width, int height, int mipLevels, const gr::SurfaceFormat& format,
		UsageFlags) override
	{
		EXPECT_EQ(0, mipLevels);
		made.push_back(std::to_string(width) + "x" + std::to_string(height));
		return new MemoryImage(width, height, format);
	}
};

/** A 6 x 4 picture of distinct colours as an image file of the kind. */
std::string pictureFile(io::FileFormat kind)
{
	std::vector<uint8_t> rgb;
	for (int i = 0; i < 6 * 4; ++i)
	{
		rgb.push_back(static_cast<uint8_t>(i * 10));
		rgb.push_back(static_cast<uint8_t>(255 - i * 10));
		rgb.push_back(static_cast<uint8_t>(i % 2 ? 200 : 20));
	}
	io::ByteArrayOutputStream out;
	img::ImageWriter::write(out, kind, rgb.data(), 6, 4, gr::SurfaceFormat::SURFACE_R8G8B8, gr::SurfaceFormat());
	return std::string(out.data().begin(), out.data().end());
}

/** The file decoded the way a game image of that format holds it. */
std::vector<uint8_t> decoded(const std::string& file, io::FileFormat kind, gr::SurfaceFormat format)
{
	img::ImageReader reader(new io::ByteArrayInputStream(file.data(), static_cast<int>(file.size())), kind);
	std::vector<uint8_t> pixels(format.getMemoryUsage(reader.surfaceWidth(), reader.surfaceHeight()));
	reader.readSurface(pixels.data(), static_cast<int>(format.getMemoryUsage(reader.surfaceWidth(), 1)),
		reader.surfaceWidth(), reader.surfaceHeight(), format, nullptr, gr::SurfaceFormat());
	return pixels;
}

Reply reply(int status, const std::string& body, const std::string& location = std::string())
{
	Reply r;
	r.status = status;
	r.reason = status < 300 ? "OK" : status < 400 ? "Found" : "Not Found";
	r.body = body;
	if (!location.empty())
		r.headers.push_back("Location: " + location);
	return r;
}

// An advertisement's description: one item of the type, link and image.
std::string adDescription(const std::string& type, const std::string& link = "https://example.org/game",
	const std::string& image = "{image}")
{
	return "{\"timestamp\": \"2024-05-01\", \"media\": {\"itemCount\": 1, \"item0\": {\"image\": \"" + image +
		"\", \"link\": \"" + link + "\", \"type\": \"" + type + "\"}}}";
}

// A game over images in memory and a loopback server whose answers the test
// sets; Lua callbacks record what reaches the scripts.
class NetworkTest : public GameLuaFixture
{
protected:
	ImageContext images;
	testsupport::Gate slowAnswer;
	std::mutex routesLock;
	std::map<std::string, Reply> routes;
	std::vector<std::string> served;
	int counted = 0;
	std::atomic<bool> slowAnswered{false};
	nettest::LoopbackServer server{[this](const Request& request) { return answer(request); }};
	RecordingListener log;

	void SetUp() override
	{
		resources.reset(new game::Resources(&images));
		game.reset(new GameLua(&app, resources.get(), &lua, &images));
		run("calls = {}\n"
			"function nativecallback_urlResponse(url, body) calls[#calls + 1] = 'url ' .. url .. ' ' .. body end\n"
			"function setInstalledApps(names, ttl, text) calls[#calls + 1] = 'online ' .. names .. ' ' .. ttl .. ' ' .. text end\n"
			"function setInstalledAppsOffline(names) calls[#calls + 1] = 'offline ' .. names end\n");
	}

	void TearDown() override
	{
		game.reset();
		resources.reset();
		slowAnswer.open();
	}

	Reply answer(const Request& request)
	{
		{
			std::lock_guard<std::mutex> lock(routesLock);
			served.push_back(request.target);
			if (request.target == "/count")
				return reply(200, std::to_string(++counted));
			auto route = routes.find(request.target);
			if (route != routes.end())
				return route->second;
		}
		if (request.target.compare(0, 5, "/slow") == 0)
		{
			slowAnswer.wait();
			slowAnswered = true;
			return reply(200, "slow");
		}
		return reply(404, "no such page");
	}

	void route(const std::string& path, const Reply& r)
	{
		std::lock_guard<std::mutex> lock(routesLock);
		routes[path] = r;
	}

	bool wasServed(const std::string& path)
	{
		std::lock_guard<std::mutex> lock(routesLock);
		return std::find(served.begin(), served.end(), path) != served.end();
	}

	std::string url(const std::string& path) const { return server.url(path); }

	/** Lua string literal of the text. */
	static std::string quoted(const std::string& text) { return "[==[" + text + "]==]"; }

	/** What the callbacks recorded since the last call, and forgets it. */
	std::vector<std::string> takeCalls()
	{
		std::vector<std::string> result;
		run("__n = #calls");
		const int n = static_cast<int>(game->getNumber("__n"));
		lua::LuaTable calls = game->getTable("calls");
		for (int i = 1; i <= n; ++i)
			result.push_back(calls.getString(i));
		run("calls = {}");
		return result;
	}

	/** Waits until done() holds, false when only a hang would take this long. */
	template <class F>
	bool waitFor(F done)
	{
		const Clock::time_point end = Clock::now() + testsupport::HANG_BOUND;
		while (!done())
		{
			if (Clock::now() > end)
				return false;
			std::this_thread::sleep_for(std::chrono::milliseconds(2));
		}
		return true;
	}

	/**
	 * Lets the URL worker finish everything asked of it so far: it works in
	 * order, so once a fetch posted now is delivered, the jobs before it are
	 * done. Gives what the scripts got meanwhile, without that fetch's body.
	 */
	std::vector<std::string> drainUrlWorker()
	{
		const std::string barrier = "url " + url("/count") + " ";
		run("native_startURLThread(" + quoted(url("/count")) + ")");
		std::vector<std::string> seen;
		bool done = false;
		EXPECT_TRUE(waitFor([&] {
			game->checkURLCallbacks();
			for (const std::string& c : takeCalls())
			{
				if (c.compare(0, barrier.size(), barrier) == 0)
					done = true;
				else
					seen.push_back(c);
			}
			return done;
		}));
		return seen;
	}

	/**
	 * Serves file as the image of a new advertisement of the given type at
	 * path (with ".img" and ".json" after it), with nothing of the last one
	 * left, and lets the game check it and take it in on its frame.
	 */
	void offerAd(const std::string& path, const std::string& file, const std::string& type)
	{
		route(path + ".img", reply(200, file));
		route(path + ".json", reply(200, adDescription(type, "https://example.org/game", url(path + ".img"))));
		resources->releaseSpriteSheet("MAIN_MENU_AD_SHEET");
		run("mainMenuAdReadyToBeShown = nil");
		images.made.clear();
		log.clear();

		run("checkMainMenuAd(" + quoted(url(path + ".json")) + ")");
		EXPECT_EQ(std::vector<std::string>(), drainUrlWorker());
		game->createMainMenuAdImage();
	}

	size_t logged(const std::string& message)
	{
		size_t n = 0;
		for (const lang::log::Event& e : log.eventsWithTag("GameLua"))
			n += e.message == message;
		return n;
	}

	std::vector<std::string> loggedStartingWith(const std::string& start)
	{
		std::vector<std::string> lines;
		for (const lang::log::Event& e : log.eventsWithTag("GameLua"))
			if (e.message.compare(0, start.size(), start) == 0)
				lines.push_back(e.message);
		return lines;
	}
};

TEST_F(NetworkTest, BodiesReachTheScriptOnceEachInUrlOrderCutAtTheirFirstZero)
{
	route("/z", reply(200, "last in order"));
	route("/a", reply(200, std::string("before\0after", 12)));
	route("/barrier", reply(404, "held until here"));
	// Fetched in this order (the worker takes one at a time), delivered by URL.
	for (const char* path : {"/z", "/count", "/a", "/count", "/barrier"})
		run("native_startURLThread(" + quoted(url(path)) + ")");
	// When the last request arrives, every fetch before it has been stored.
	ASSERT_TRUE(waitFor([&] { return wasServed("/barrier"); }));

	game->checkURLCallbacks();
	const std::vector<std::string> expected = {
		"url " + url("/a") + " before",
		"url " + url("/count") + " 2", // the later body of the same URL, once
		"url " + url("/z") + " last in order",
	};
	EXPECT_EQ(expected, takeCalls());
	game->checkURLCallbacks();
	EXPECT_EQ(std::vector<std::string>(), takeCalls());
}

TEST_F(NetworkTest, ErrorPagesAndRefusedUrlsDeliverNothing)
{
	route("/missing", reply(404, "not found page"));
	route("/broken", reply(500, "server error page"));
	route("/empty", reply(204, ""));
	route("/to-file", reply(302, "", "file:///etc/hostname"));
	route("/to-ftp", reply(302, "", "ftp://127.0.0.1:" + std::to_string(server.port()) + "/x"));
	route("/to-page", reply(302, "", "/page"));
	route("/page", reply(200, "followed"));
	for (const std::string& target : {url("/missing"), url("/broken"), url("/to-file"), url("/to-ftp"),
			 std::string("file:///etc/hostname"), std::string("/etc/hostname"), url("/empty"), url("/to-page")})
		run("native_startURLThread(" + quoted(target) + ")");
	// A redirection to another web page is followed; the body is the URL's as asked.
	const std::vector<std::string> expected = {"url " + url("/empty") + " ", "url " + url("/to-page") + " followed"};
	EXPECT_EQ(expected, drainUrlWorker());
}

TEST_F(NetworkTest, NoFrameWaitsForTheNetwork)
{
	run("native_startURLThread(" + quoted(url("/slow")) + ")");
	ASSERT_TRUE(waitFor([&] { return wasServed("/slow"); }));
	// Neither starting more work nor a frame's hand-over waits for the
	// hanging answer: had any of them waited, the answer would be in.
	route("/later", reply(200, "after the slow one"));
	run("native_startURLThread(" + quoted(url("/later")) + ")");
	run("checkMainMenuAd(" + quoted(url("/slow-ad")) + ")");
	run("checkInstalledAppsOnline(" + quoted(url("/slow-list")) + ")");
	game->checkURLCallbacks();
	game->checkInstalledAppsResponse();
	game->createMainMenuAdImage();
	EXPECT_FALSE(slowAnswered);
	EXPECT_EQ(std::vector<std::string>(), takeCalls());

	// Once the answer comes, the fetch queued behind it goes on. Whether the
	// two reach the same frame (then they come in URL order) or two frames
	// depends on timing, so only the bodies are compared.
	slowAnswer.open();
	std::vector<std::string> seen;
	ASSERT_TRUE(waitFor([&] {
		game->checkURLCallbacks();
		for (const std::string& c : takeCalls())
			seen.push_back(c);
		return seen.size() >= 2;
	}));
	std::vector<std::string> expected = {"url " + url("/slow") + " slow", "url " + url("/later") + " after the slow one"};
	std::sort(seen.begin(), seen.end());
	std::sort(expected.begin(), expected.end());
	EXPECT_EQ(expected, seen);
}

TEST_F(NetworkTest, ShuttingDownDuringHangingTransfersReturnsPromptly)
{
	route("/never", reply(200, "never asked for"));
	run("native_startURLThread(" + quoted(url("/slow-fetch")) + ")");
	run("native_startURLThread(" + quoted(url("/never")) + ")");
	run("checkInstalledAppsOnline(" + quoted(url("/slow-list")) + ")");
	ASSERT_TRUE(waitFor([&] { return wasServed("/slow-fetch") && wasServed("/slow-list"); }));

	const Clock::time_point start = Clock::now();
	game.reset();
	const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
	std::cout << "shutdown with two hanging transfers took " << millis << " ms\n";
	// Only against hanging, however busy the machine (the figure above is the
	// measurement): a transfer left to run waits 30 s for its stalled answer.
	// Both workers are joined once the destructor returns.
	EXPECT_LT(millis, 20000);
	EXPECT_FALSE(slowAnswered);
	// The fetch waiting behind the hanging one is dropped, not started.
	EXPECT_FALSE(wasServed("/never"));
}

// --- the main-menu advertisement ---

struct AdCase
{
	const char* what;
	std::string description;         // JSON of the description; "{image}" stands for the image's URL
	Reply image;                     // the answer for the image
	io::FileFormat decodedAs;        // UNKNOWN: not offered
	const char* workerFailure;       // the start of the worker's one failure line; nullptr: none
	bool imageFetched;
};

const char* const DESCRIPTION_FAILED = "Failed to load main menu ad JSON\n";
const char* const IMAGE_FAILED = "Failed to load main menu ad image: ";

TEST_F(NetworkTest, MainMenuAdBecomesASpriteOnlyFromAValidDescriptionAndImage)
{
	const std::string png = pictureFile(io::FileFormat::PNG);
	const std::string jpeg = pictureFile(io::FileFormat::JPG);
	const Reply pngFile = reply(200, png);
	const Reply jpegFile = reply(200, jpeg);
	const std::string port = std::to_string(server.port());
	const AdCase cases[] = {
		{"png", adDescription("image/png"), pngFile, io::FileFormat::PNG, nullptr, true},
		{"jpeg", adDescription("image/jpeg"), jpegFile, io::FileFormat::JPG, nullptr, true},
		{"type without a slash is read as PNG", adDescription("png"), pngFile, io::FileFormat::PNG, nullptr, true},
		// Refused by name, before the image is fetched.
		{"type of another kind", adDescription("image/bmp"), pngFile, io::FileFormat::UNKNOWN,
			"Failed to load main menu ad image: type image/bmp is not supported\n", false},
		{"GIF", adDescription("image/gif"), pngFile, io::FileFormat::UNKNOWN,
			"Failed to load main menu ad image: type image/gif is not supported\n", false},
		{"type that is not the file's", adDescription("image/jpeg"), pngFile, io::FileFormat::UNKNOWN, nullptr, true},
		{"no image at all", adDescription("image/png"), reply(200, "<html>hello</html>"), io::FileFormat::UNKNOWN, nullptr,
			true},
		// The image's failures are the image's, with the reason.
		{"image error page", adDescription("image/png"), reply(404, png), io::FileFormat::UNKNOWN,
			"Failed to load main menu ad image: HTTP status 404\n", true},
		{"image over 8 MiB", adDescription("image/png"), reply(200, png + std::string(8 << 20, '\0')),
			io::FileFormat::UNKNOWN,
			"Failed to load main menu ad image: Response body is larger than the limit of 8388608 bytes\n", true},
		{"image redirected to a file", adDescription("image/png"), reply(302, "", "file:///etc/hostname"),
			io::FileFormat::UNKNOWN, IMAGE_FAILED, true},
		{"image from a file", adDescription("image/png", "https://example.org/", "file:///etc/hostname"), pngFile,
			io::FileFormat::UNKNOWN, IMAGE_FAILED, false},
		{"script link", adDescription("image/png", "javascript:alert(1)"), pngFile, io::FileFormat::UNKNOWN,
			DESCRIPTION_FAILED, false},
		{"file link", adDescription("image/png", "file:///etc/passwd"), pngFile, io::FileFormat::UNKNOWN,
			DESCRIPTION_FAILED, false},
		{"link without host", adDescription("image/png", "http:///x"), pngFile, io::FileFormat::UNKNOWN,
			DESCRIPTION_FAILED, false},
		{"no item", "{\"timestamp\": \"t\", \"media\": {\"itemCount\": 0, \"item0\": {}}}", pngFile,
			io::FileFormat::UNKNOWN, nullptr, false},
		{"no media", "{\"timestamp\": \"t\"}", pngFile, io::FileFormat::UNKNOWN, nullptr, false},
		{"no timestamp", "{\"media\": {\"itemCount\": 1}}", pngFile, io::FileFormat::UNKNOWN, DESCRIPTION_FAILED,
			false},
		{"no type", "{\"timestamp\": \"t\", \"media\": {\"itemCount\": 1, \"item0\": {\"image\": \"{image}\", "
			"\"link\": \"http://example.org\"}}}", pngFile, io::FileFormat::UNKNOWN, DESCRIPTION_FAILED, false},
		{"not JSON", "<html>maintenance</html>", pngFile, io::FileFormat::UNKNOWN, DESCRIPTION_FAILED, false},
		{"description over 1 MiB", "{\"timestamp\": \"t\", \"pad\": \"" + std::string(1 << 20, 'x') + "\"}", pngFile,
			io::FileFormat::UNKNOWN, DESCRIPTION_FAILED, false},
	};
	int n = 0;
	for (const AdCase& c : cases)
	{
		SCOPED_TRACE(c.what);
		const std::string imagePath = "/ad" + std::to_string(++n) + ".img";
		std::string description = c.description;
		const size_t at = description.find("{image}");
		if (at != std::string::npos)
			description.replace(at, 7, url(imagePath));
		route("/ad" + std::to_string(n) + ".json", reply(200, description));
		route(imagePath, c.image);
		resources->releaseSpriteSheet("MAIN_MENU_AD_SHEET");
		run("mainMenuAdReadyToBeShown = nil mainMenuAdUrl = nil mainMenuAdTimeStamp = nil");
		log.clear();

		run("checkMainMenuAd(" + quoted(url("/ad" + std::to_string(n) + ".json")) + ")");
		EXPECT_EQ(std::vector<std::string>(), drainUrlWorker());
		game->createMainMenuAdImage();

		const std::vector<std::string> failures = loggedStartingWith("Failed to load main menu ad");
		if (c.workerFailure)
		{
			ASSERT_EQ(1u, failures.size());
			EXPECT_EQ(0u, failures[0].find(c.workerFailure)) << failures[0];
		}
		else
			EXPECT_EQ(std::vector<std::string>(), failures);
		EXPECT_EQ(c.imageFetched, wasServed(imagePath));
		game::SpriteSheet* sheet = resources->getSpriteSheet("MAIN_MENU_AD_SHEET");
		if (c.decodedAs == io::FileFormat::UNKNOWN)
		{
			EXPECT_EQ("nil", eval("mainMenuAdReadyToBeShown"));
			EXPECT_EQ(nullptr, sheet);
			continue;
		}
		EXPECT_EQ("true", eval("mainMenuAdReadyToBeShown"));
		EXPECT_EQ("https://example.org/game", eval("mainMenuAdUrl"));
		EXPECT_EQ("2024-05-01", eval("mainMenuAdTimeStamp"));
		ASSERT_NE(nullptr, sheet);
		game::Sprite* sprite = sheet->getSprite("MAIN_MENU_AD_IMAGE");
		ASSERT_NE(nullptr, sprite);
		EXPECT_EQ(sprite, resources->getSprite("MAIN_MENU_AD_IMAGE"));
		EXPECT_EQ(6, sprite->getWidth());
		EXPECT_EQ(4, sprite->getHeight());
		EXPECT_EQ(3, sprite->getPivotX());
		EXPECT_EQ(2, sprite->getPivotY());
		MemoryImage* image = dynamic_cast<MemoryImage*>(sheet->getImage());
		ASSERT_NE(nullptr, image);
		EXPECT_EQ("MAIN_MENU_AD_IMAGE", image->getTexture()->getName());
		const std::string& file = c.decodedAs == io::FileFormat::PNG ? png : jpeg;
		EXPECT_EQ(decoded(file, c.decodedAs, image->format()), image->pixels);
	}
}

TEST_F(NetworkTest, AnAdImageLargerThanTheMenuNeedsIsRefusedBeforeDecoding)
{
	const struct
	{
		int width;
		int height;
		bool offered;
	} cases[] = {{2048, 3, true}, {2049, 3, false}, {3, 2049, false}};
	int n = 0;
	for (const auto& c : cases)
	{
		const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
		SCOPED_TRACE(size);
		const std::vector<uint8_t> rgb(size_t(c.width) * size_t(c.height) * 3, 0x80);
		io::ByteArrayOutputStream file;
		img::ImageWriter::write(file, io::FileFormat::PNG, rgb.data(), c.width, c.height,
			gr::SurfaceFormat::SURFACE_R8G8B8, gr::SurfaceFormat());
		offerAd("/big" + std::to_string(++n), std::string(file.data().begin(), file.data().end()), "image/png");

		if (c.offered)
		{
			EXPECT_EQ(std::vector<std::string>{size}, images.made);
			EXPECT_EQ("true", eval("mainMenuAdReadyToBeShown"));
			ASSERT_NE(nullptr, resources->getSprite("MAIN_MENU_AD_IMAGE"));
			EXPECT_EQ(c.width, resources->getSprite("MAIN_MENU_AD_IMAGE")->getWidth());
			continue;
		}
		// Refused on its header: no image made, nothing offered, and said why.
		EXPECT_EQ(std::vector<std::string>(), images.made);
		EXPECT_EQ("nil", eval("mainMenuAdReadyToBeShown"));
		EXPECT_EQ(nullptr, resources->getSpriteSheet("MAIN_MENU_AD_SHEET"));
		EXPECT_EQ(1u, logged("Main menu ad image not usable: " + std::to_string(c.width) + " x " +
			std::to_string(c.height) + " pixels is larger than 2048 x 2048"));
	}
}

/** Pixels that compress about as a photograph does: a pattern and some noise. */
jpegforge::Bytes texture(int width, int height)
{
	jpegforge::Bytes pixels(size_t(width) * size_t(height) * 3);
	uint32_t state = 12345;
	for (size_t i = 0; i < pixels.size(); ++i)
	{
		state = state * 1103515245u + 12345u;
		const size_t pixel = i / 3;
		const int x = int(pixel % size_t(width));
		const int y = int(pixel / size_t(width));
		pixels[i] = uint8_t(((x * int(i % 3 + 1)) ^ (y * 3)) + int((state >> 16) & 15));
	}
	return pixels;
}

/** A picture of side x side, transparent black, whose image data goes on for zeros bytes past the last row. */
pngforge::Bytes pngPastLastRow(uint32_t side, uint64_t zeros)
{
	pngforge::Spec spec;
	spec.width = spec.height = side;
	spec.pastLastRow = zeros;
	spec.idatBytes = 8192;
	return pngforge::file(spec);
}

/** A 16 x 16 picture, transparent black, with count copies of a chunk before its image data. */
pngforge::Bytes pngWithChunks(const char* type, const pngforge::Bytes& payload, int count)
{
	pngforge::Spec spec;
	spec.width = spec.height = 16;
	spec.before.assign(size_t(count), {type, payload});
	return pngforge::file(spec);
}

// What an ad image costs, as the kernel counts it: the CPU time of the
// frame that hands it over, and, from the description's fetch to that
// frame, the CPU time of the whole process and how far its peak of
// resident memory rose above what it held before.
struct AdCost
{
	double frameSeconds;
	double processSeconds;
	size_t grown;
};

// The worker decodes an ad's image within bounds of its own (size, scans,
// time, only the chunks that make the pixels, no data past the last row),
// and the frame only makes the texture. Decoded in the frame, a file of
// many scans cost it 1 to 2 s, a PNG with megabytes of compressed text or
// profiles, or gigabytes of image data past its last row, 9 to 26 s and
// up to 800 MB. No file within the bounds costs the process more than a
// few times what a valid ad of the menu's largest size costs, and none
// costs the frame more than making the texture; the bounds leave room for
// a busy machine and the sanitizers.
TEST_F(NetworkTest, AnAdImageCostsTheFrameNoDecodeAndTheProcessNoMoreThanAValidOne)
{
	int n = 0;
	// Offers the file as the advertisement's image and hands it over.
	auto offer = [&](const std::vector<uint8_t>& file, const std::string& type) {
		const std::string path = "/costly" + std::to_string(++n);
		route(path + ".img", reply(200, std::string(file.begin(), file.end())));
		route(path + ".json", reply(200, adDescription(type, "https://example.org/game", url(path + ".img"))));
		resources->releaseSpriteSheet("MAIN_MENU_AD_SHEET");
		run("mainMenuAdReadyToBeShown = nil");
		images.made.clear();
		log.clear();
		// Where the kernel keeps the peak from before, only a rise above it counts.
		const size_t before =
			testsupport::resetResidentPeak() ? testsupport::residentBytes() : testsupport::residentPeakBytes();
		const double processStart = testsupport::processSeconds();
		run("checkMainMenuAd(" + quoted(url(path + ".json")) + ")");
		EXPECT_EQ(std::vector<std::string>(), drainUrlWorker());
		const double frameStart = testsupport::threadSeconds();
		game->createMainMenuAdImage();
		AdCost cost;
		cost.frameSeconds = testsupport::threadSeconds() - frameStart;
		cost.processSeconds = testsupport::processSeconds() - processStart;
		const size_t peak = testsupport::residentPeakBytes();
		cost.grown = peak > before ? peak - before : 0;
		return cost;
	};
	auto show = [](const char* what, const AdCost& cost) {
		std::cout << what << ": frame " << cost.frameSeconds << " s, process " << cost.processSeconds << " s, "
				  << (cost.grown >> 20) << " MiB\n";
	};

	// The yardstick, as libjpeg's own progression writes it.
	const AdCost valid = offer(jpegforge::progressive(2048, 2048, 3), "image/jpeg");
	show("2048 x 2048, 10 scans", valid);
	EXPECT_EQ(std::vector<std::string>{"2048x2048"}, images.made);
	EXPECT_EQ("true", eval("mainMenuAdReadyToBeShown"));
	// No frame makes more than a texture of the yardstick's size, which
	// takes milliseconds (more in the sanitizer builds); decoding in the
	// frame, 64 arithmetic-coded scans took 0.9 s, the PNGs below 12 to 25 s.
	const double mostFrameSeconds = 3 * valid.frameSeconds + 0.1;
	const double mostSeconds = 6 * valid.processSeconds + 1;
	const size_t mostBytes = 3 * valid.grown + (size_t(32) << 20);

	const std::string refused = "Main menu ad image not usable: ";
	const std::string pastTheEnd =
		refused + "PNG reading failed while loading \"ByteArrayInputStream\": image data goes on past the last row";
	const std::string grey = refused + "Grayscale JPG (ByteArrayInputStream) is not supported";
	const std::string tooManyScans = refused + "JPEG ByteArrayInputStream has more than 64 scans";
	const jpegforge::Bytes picture = texture(2048, 2048);
	const struct
	{
		const char* what;
		std::vector<uint8_t> file;
		const char* type;
		std::string refusal; // empty: offered, of the size made
		const char* made;
	} cases[] = {
		{"2048 x 2048, 64 arithmetic-coded scans", jpegforge::arithmeticScans(2048, 2048, picture, 64), "image/jpeg",
			"", "2048x2048"},
		{"2048 x 2048, 65 arithmetic-coded scans", jpegforge::arithmeticScans(2048, 2048, picture, 65), "image/jpeg",
			tooManyScans, nullptr},
		// Its copies of the last scan refine bits already refined.
		{"2048 x 2048 colour, 5000 scans", jpegforge::progressive(2048, 2048, 3, 4990), "image/jpeg",
			refused + "JPEG ByteArrayInputStream is damaged: Inconsistent progression sequence for component 0 "
					  "coefficient 1",
			nullptr},
		{"2048 x 2048 grey, 5000 scans", jpegforge::progressive(2048, 2048, 1, 4994), "image/jpeg", grey, nullptr},
		{"16384 x 16384 colour, one scan", jpegforge::dcScanOnly(16384, 16384, 3), "image/jpeg",
			refused + "16384 x 16384 pixels is larger than 2048 x 2048", nullptr},
		{"16384 x 16384 grey, one scan", jpegforge::dcScanOnly(16384, 16384, 1), "image/jpeg", grey, nullptr},
		{"PNG with 100 zTXt chunks of 7.8 MB of text", pngWithChunks("zTXt", pngforge::zTXt(7800000), 100),
			"image/png", "", "16x16"},
		{"PNG with 100 compressed iTXt chunks of 7.8 MB of text", pngWithChunks("iTXt", pngforge::iTXt(7800000), 100),
			"image/png", "", "16x16"},
		{"PNG with 1000 iCCP chunks of 7.99 MB profiles", pngWithChunks("iCCP", pngforge::iCCP(7990000), 1000),
			"image/png", "", "16x16"},
		{"1 x 1 PNG, 8 GB past the last row", pngPastLastRow(1, 8000000000), "image/png", pastTheEnd, nullptr},
		{"2048 x 2048 PNG, 8 GB past the last row", pngPastLastRow(2048, 8000000000 - 2048 * 8193), "image/png",
			pastTheEnd, nullptr},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.what);
		const AdCost cost = offer(c.file, c.type);
		show(c.what, cost);
		EXPECT_LT(cost.frameSeconds, mostFrameSeconds);
		EXPECT_LT(cost.processSeconds, mostSeconds);
		EXPECT_LT(cost.grown, mostBytes) << (cost.grown >> 20) << " MiB";
		EXPECT_EQ(c.refusal.empty() ? "true" : "nil", eval("mainMenuAdReadyToBeShown"));
		EXPECT_EQ(c.made ? std::vector<std::string>{c.made} : std::vector<std::string>(), images.made);
		EXPECT_EQ(c.refusal.empty() ? std::vector<std::string>() : std::vector<std::string>{c.refusal},
			loggedStartingWith(refused));
		if (!c.refusal.empty())
		{
			EXPECT_EQ(nullptr, resources->getSpriteSheet("MAIN_MENU_AD_SHEET"));
		}
	}
}

// libjpeg reads a damaged file as far as it goes, fills in the rest and
// warns; an ad image that did not arrive whole and sound is not offered,
// and the log says why. So are files of colour spaces the menu cannot
// show, by name.
TEST_F(NetworkTest, AnAdImageThatDidNotArriveWholeAndSoundIsNotOffered)
{
	const jpegforge::Bytes pixels = texture(64, 64);
	const jpegforge::Bytes jpeg = jpegforge::encoded(64, 64, 3, pixels, nullptr);
	const jpegforge::Bytes withRestarts =
		jpegforge::encoded(64, 64, 3, pixels, [](jpeg_compress_struct& cinfo) { cinfo.restart_interval = 1; });
	const size_t scan = jpegforge::scanData(jpeg);
	auto cutAt = [&](int percent) {
		return jpegforge::Bytes(jpeg.begin(), jpeg.begin() + long(scan + (jpeg.size() - scan) * size_t(percent) / 100));
	};
	const std::string refused = "Main menu ad image not usable: ";
	const std::string cut = refused + "JPEG ByteArrayInputStream is damaged: Premature end of JPEG file";
	const std::string corrupt = refused + "JPEG ByteArrayInputStream is damaged: Corrupt JPEG data";
	const jpegforge::Bytes cmykPixels(64 * 64 * 4, 0x40);
	const struct
	{
		const char* what;
		std::vector<uint8_t> file;
		const char* type;
		std::string refusal; // the start of the one line that says why
	} cases[] = {
		{"JPEG cut at 2 % of its scan", cutAt(2), "image/jpeg", cut},
		{"JPEG cut at 50 % of its scan", cutAt(50), "image/jpeg", cut},
		{"JPEG cut at 99 % of its scan", cutAt(99), "image/jpeg", cut},
		{"JPEG header alone", cutAt(0), "image/jpeg", cut},
		{"JPEG with noise as scan data", jpegforge::noisyScan(jpeg, 20000), "image/jpeg", corrupt},
		{"JPEG with restart markers out of order", jpegforge::restartsSwapped(withRestarts), "image/jpeg", corrupt},
		{"Huffman-coded JPEG said to be arithmetic-coded", jpegforge::relabelledArithmetic(jpeg), "image/jpeg", corrupt},
		{"CMYK JPEG", jpegforge::encoded(64, 64, 4, cmykPixels, nullptr), "image/jpeg",
			refused + "CMYK JPG (ByteArrayInputStream) is not supported"},
		{"YCCK JPEG", jpegforge::encoded(64, 64, 4, cmykPixels,
			[](jpeg_compress_struct& cinfo) { jpeg_set_colorspace(&cinfo, JCS_YCCK); }), "image/jpeg",
			refused + "YCCK JPG (ByteArrayInputStream) is not supported"},
		{"PNG whose image data goes on 10 bytes past the last row", pngPastLastRow(8, 10), "image/png",
			refused + "PNG reading failed while loading \"ByteArrayInputStream\": IDAT: Too much image data"},
	};
	int n = 0;
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.what);
		offerAd("/damaged" + std::to_string(++n), std::string(c.file.begin(), c.file.end()), c.type);

		EXPECT_EQ("nil", eval("mainMenuAdReadyToBeShown"));
		EXPECT_EQ(nullptr, resources->getSpriteSheet("MAIN_MENU_AD_SHEET"));
		EXPECT_EQ(std::vector<std::string>(), images.made);
		const std::vector<std::string> lines = loggedStartingWith(refused);
		ASSERT_EQ(1u, lines.size());
		EXPECT_EQ(c.refusal, lines[0].substr(0, c.refusal.size())) << lines[0];
	}
}

/** A 4 x 2 picture of an 8-bit palette of four colours, with a tRNS chunk of the alphas. */
pngforge::Bytes paletteFile(const pngforge::Bytes& alphas)
{
	pngforge::Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
	pngforge::chunk(file, "IHDR", {0, 0, 0, 4, 0, 0, 0, 2, 8, 3, 0, 0, 0});
	pngforge::chunk(file, "PLTE", {200, 10, 10, 10, 200, 10, 10, 10, 200, 90, 90, 90});
	pngforge::chunk(file, "tRNS", alphas);
	const pngforge::Bytes rows = {0, 0, 1, 2, 3, 0, 3, 2, 1, 0};
	uLongf size = compressBound(uLong(rows.size()));
	pngforge::Bytes data(size);
	compress(data.data(), &size, rows.data(), uLong(rows.size()));
	data.resize(size);
	pngforge::chunk(file, "IDAT", data);
	pngforge::chunk(file, "IEND", {});
	return file;
}

// What the libraries warn about but read with every pixel intact, as
// viewers show it and servers send it, is offered: the picture is the
// intact file's.
TEST_F(NetworkTest, AnAdImageReadWithEveryPixelIntactIsOffered)
{
	const jpegforge::Bytes jpeg = jpegforge::encoded(64, 64, 3, texture(64, 64), nullptr);
	const std::string png = pictureFile(io::FileFormat::PNG);
	std::vector<pngforge::Chunk> withText = pngforge::chunksOf(pngforge::Bytes(png.begin(), png.end()));
	withText.insert(withText.end() - 2, {"tEXt", {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'h', 'i'}, false});
	const pngforge::Bytes translucent = paletteFile({0, 80, 160, 255});
	const struct
	{
		const char* what;
		std::vector<uint8_t> file;
		std::vector<uint8_t> intact;
		const char* type;
		io::FileFormat kind;
	} cases[] = {
		{"JPEG with 3 bytes before a table", jpegforge::bytesBefore(jpeg, 0xDB, 3, 0x55), jpeg, "image/jpeg",
			io::FileFormat::JPG},
		{"JPEG with 193 zeros of padding before its end", jpegforge::bytesBefore(jpeg, 0xD9, 193, 0), jpeg,
			"image/jpeg", io::FileFormat::JPG},
		{"PNG whose text chunk's CRC is wrong", pngforge::fileOf(withText),
			std::vector<uint8_t>(png.begin(), png.end()), "image/png", io::FileFormat::PNG},
		{"PNG whose tRNS is longer than its palette", paletteFile({0, 80, 160, 255, 7, 9}), translucent, "image/png",
			io::FileFormat::PNG},
	};
	int n = 0;
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.what);
		offerAd("/mended" + std::to_string(++n), std::string(c.file.begin(), c.file.end()), c.type);

		EXPECT_EQ("true", eval("mainMenuAdReadyToBeShown"));
		EXPECT_EQ(std::vector<std::string>(), loggedStartingWith("Main menu ad image not usable"));
		game::SpriteSheet* sheet = resources->getSpriteSheet("MAIN_MENU_AD_SHEET");
		ASSERT_NE(nullptr, sheet);
		MemoryImage* image = dynamic_cast<MemoryImage*>(sheet->getImage());
		ASSERT_NE(nullptr, image);
		EXPECT_EQ(decoded(std::string(c.intact.begin(), c.intact.end()), c.kind, image->format()), image->pixels);
	}
}

TEST_F(NetworkTest, LaterAdvertisementReplacesAnEarlierOneNotYetShown)
{
	const std::string png = pictureFile(io::FileFormat::PNG);
	route("/first.png", reply(200, png));
	route("/second.png", reply(200, png));
	route("/first.json", reply(200, adDescription("image/png", "https://example.org/first", url("/first.png"))));
	route("/second.json", reply(200, adDescription("image/png", "https://example.org/second", url("/second.png"))));
	run("checkMainMenuAd(" + quoted(url("/first.json")) + ")");
	run("checkMainMenuAd(" + quoted(url("/second.json")) + ")");
	EXPECT_EQ(std::vector<std::string>(), drainUrlWorker());
	game->createMainMenuAdImage();
	EXPECT_EQ("https://example.org/second", eval("mainMenuAdUrl"));
	EXPECT_NE(nullptr, resources->getSpriteSheet("MAIN_MENU_AD_SHEET"));

	// Handed over once: the next frame makes nothing new.
	resources->releaseSpriteSheet("MAIN_MENU_AD_SHEET");
	run("mainMenuAdReadyToBeShown = nil");
	game->createMainMenuAdImage();
	EXPECT_EQ("nil", eval("mainMenuAdReadyToBeShown"));
	EXPECT_EQ(nullptr, resources->getSpriteSheet("MAIN_MENU_AD_SHEET"));
}

// --- installed games ---

class InstalledAppsTest : public NetworkTest
{
protected:
	void SetUp() override
	{
		NetworkTest::SetUp();
		// The desktop's scheme query: programs are registered for alpha,
		// beta and gamma. It notes every scheme it is asked about.
		appData.write("query", "#!/bin/sh\n"
			"echo \"$3\" >> '" + appData.path("asked") + "'\n"
			"case \"$3\" in x-scheme-handler/alpha|x-scheme-handler/beta|x-scheme-handler/gamma) "
			"echo handler.desktop;; esac\n");
		::chmod(appData.path("query").c_str(), 0755);
		game->setLauncher(new pf::Launcher(new pf::Launcher::Impl("false", appData.path("query"))));
		// Only the schemes the settings allow are asked about.
		pf::AppSettings settings;
		settings.setBoolean("allowSchemeQuery.alpha", true);
		settings.setBoolean("allowSchemeQuery.beta", true);
		settings.setBoolean("allowSchemeQuery.delta", true);
	}

	std::string asked() { return appData.exists("asked") ? appData.read("asked") : std::string(); }

	/** The frames' hand-overs until the scripts got something (10 s at most); what they got. */
	std::vector<std::string> awaitInstalledApps()
	{
		std::vector<std::string> seen;
		EXPECT_TRUE(waitFor([&] {
			game->checkInstalledAppsResponse();
			seen = takeCalls();
			return !seen.empty();
		})) << "waited for the installed-apps check to be handed over";
		return seen;
	}

	static std::string list(const std::string& games, int count, int ttl = 3600)
	{
		return "{\"ttl\": " + std::to_string(ttl) + ", \"gameCount\": " + std::to_string(count) +
			(games.empty() ? "" : ", ") + games + "}";
	}
};

TEST_F(InstalledAppsTest, OfflineListNamesTheInstalledGamesThatTheSettingsAllow)
{
	const std::string a = "\"game_0\": {\"name\": \"a\", \"scheme\": \"alpha\"}";
	const std::string b = "\"game_1\": {\"name\": \"b\", \"scheme\": \"beta\"}";
	const struct
	{
		std::string json;
		std::string names;
	} cases[] = {
		{list(a + ", " + b, 2), "a,b"},
		// gamma has a program, but the settings do not allow asking; delta
		// is allowed and has none.
		{list(a + ", \"game_1\": {\"name\": \"g\", \"scheme\": \"gamma\"}, "
			"\"game_2\": {\"name\": \"d\", \"scheme\": \"delta\"}, \"game_3\": {\"name\": \"B\", \"scheme\": \"BETA\"}", 4),
			"a,B"},
		{list(a + ", \"game_1\": {\"name\": \"b\"}", 2), ""},
		{list(a + ", \"game_1\": {\"name\": \"b\", \"scheme\": 7}", 2), ""},
		{list(a, 2), ""},
		{list(a + ", " + b, 1), "a"},
		{list(a, 0), ""},
		{"{}", ""},
		{"not JSON at all", ""},
		{"", ""},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.json);
		run("checkInstalledAppsOffline(" + quoted(c.json) + ")");
		EXPECT_EQ(std::vector<std::string>{"offline " + c.names}, awaitInstalledApps());
	}
	EXPECT_EQ(std::string::npos, asked().find("gamma"));
	EXPECT_NE(std::string::npos, asked().find("x-scheme-handler/delta"));
}

TEST_F(InstalledAppsTest, OnlineListIsHandedOverOnceWithItsTtlAndText)
{
	const std::string good = list("\"game_0\": {\"name\": \"a\", \"scheme\": \"alpha\"}, "
		"\"game_1\": {\"name\": \"b\", \"scheme\": \"beta\"}", 2, 86400);
	route("/list.json", reply(200, good));
	route("/garbled", reply(200, "<html>not a list</html>"));
	route("/error-page", reply(500, list("\"game_0\": {\"name\": \"error\", \"scheme\": \"alpha\"}", 1)));

	// A body that is not JSON calls nothing; an error page is not a body.
	// The worker takes one check at a time, so once the hanging request
	// arrives the two before it are done.
	for (const char* path : {"/garbled", "/error-page", "/slow-barrier"})
		run("checkInstalledAppsOnline(" + quoted(url(path)) + ")");
	ASSERT_TRUE(waitFor([&] { return wasServed("/slow-barrier"); }));
	game->checkInstalledAppsResponse();
	EXPECT_EQ(std::vector<std::string>(), takeCalls());

	slowAnswer.open(); // its answer is not JSON either
	run("checkInstalledAppsOnline(" + quoted(url("/list.json")) + ")");
	EXPECT_EQ(std::vector<std::string>{"online a,b 86400 " + good}, awaitInstalledApps());
	game->checkInstalledAppsResponse();
	EXPECT_EQ(std::vector<std::string>(), takeCalls());
}

// Asking the desktop about a game may take seconds: the frame never waits
// for it, neither for an online list nor for one the script has at hand.
TEST_F(InstalledAppsTest, NoFrameWaitsForTheDesktopsAnswer)
{
	// The desktop answers about alpha only once the test lets it (or after
	// the launcher's 5 s wait, when nothing lets it).
	appData.write("query", "#!/bin/sh\n"
		"echo \"$3\" >> '" + appData.path("asked") + "'\n"
		"while [ ! -e '" + appData.path("answer") + "' ]; do sleep 0.01; done\n"
		"echo handler.desktop\n");
	const std::string one = list("\"game_0\": {\"name\": \"a\", \"scheme\": \"alpha\"}", 1, 60);
	route("/list.json", reply(200, one));
	const std::string barrier = "x-scheme-handler/alpha\nx-scheme-handler/alpha\n";

	run("checkInstalledAppsOnline(" + quoted(url("/list.json")) + ") checkInstalledAppsOffline(" + quoted(one) + ")");
	ASSERT_TRUE(waitFor([&] { return asked() == "x-scheme-handler/alpha\n"; }));
	// The desktop is still thinking: the frames go on and get nothing yet.
	for (int frame = 0; frame < 3; ++frame)
	{
		game->checkInstalledAppsResponse();
		EXPECT_EQ(std::vector<std::string>(), takeCalls());
	}
	appData.write("answer", "");
	ASSERT_TRUE(waitFor([&] { return asked() == barrier; }));
	std::vector<std::string> seen = awaitInstalledApps();
	if (seen.size() < 2)
		for (const std::string& c : awaitInstalledApps())
			seen.push_back(c);
	EXPECT_EQ((std::vector<std::string>{"online a 60 " + one, "offline a"}), seen);
}

// A server's list may be long and name one scheme for every game: the
// desktop is asked once a scheme, whatever its case, and only the first
// games are looked at. Online and offline lists are evaluated alike.
TEST_F(InstalledAppsTest, LongListAsksOnceASchemeAndTakesOnlyTheFirstGames)
{
	const int count = 15000;
	std::string games;
	std::string names;
	for (int i = 0; i < count; ++i)
	{
		// Mostly alpha, now and then a scheme without a program (delta) or
		// one that the settings do not allow (gamma).
		const std::string scheme = i % 50 == 7 ? "delta" : i % 50 == 9 ? "gamma" : i % 2 ? "ALPHA" : "alpha";
		const std::string name = "game number " + std::to_string(i);
		games += (i ? ", \"game_" : "\"game_") + std::to_string(i) + "\": {\"name\": \"" + name +
			"\", \"scheme\": \"" + scheme + "\"}";
		if (i < GameLua::MAX_LISTED_GAMES && (scheme == "alpha" || scheme == "ALPHA"))
			names += (names.empty() ? "" : ",") + name;
	}
	const std::string json = list(games, count, 60);
	ASSERT_LT(json.size(), size_t(1) << 20) << "an online list may be 1 MiB at most";
	route("/long.json", reply(200, json));
	const std::string warning = "Installed-apps list names 15000 games; only the first " +
		std::to_string(GameLua::MAX_LISTED_GAMES) + " are looked at\n";

	const struct
	{
		const char* kind;
		std::string script;
		std::string head; // the call up to the list's text, which only the online one hands back
		std::string text;
	} cases[] = {
		{"online", "checkInstalledAppsOnline(" + quoted(url("/long.json")) + ")", "online " + names + " 60 ", json},
		{"offline", "checkInstalledAppsOffline(" + quoted(json) + ")", "offline " + names, ""},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.kind);
		appData.write("asked", "");
		const size_t warned = logged(warning);
		run(c.script);
		const std::vector<std::string> seen = awaitInstalledApps();
		ASSERT_EQ(1u, seen.size());
		EXPECT_EQ(c.head, seen[0].substr(0, c.head.size()));
		EXPECT_TRUE(seen[0].compare(c.head.size(), std::string::npos, c.text) == 0) << "the list's text follows";
		EXPECT_EQ("x-scheme-handler/alpha\nx-scheme-handler/delta\n", asked());
		EXPECT_EQ(warned + 1, logged(warning));
	}
}

} // namespace
} // coretest
