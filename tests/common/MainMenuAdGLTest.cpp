// The main-menu advertisement through a real OpenGL ES back end on headless
// Mesa: what showing one after another costs the process, as the kernel
// counts it.

#include "GameGLFixture.h"
#include "support/BoundedWait.h"
#include "support/LoopbackServer.h"
#include "support/ResidentMemory.h"
#include <game/Sprite.h>
#include <img/ImageWriter.h>
#include <io/ByteArrayOutputStream.h>
#include <chrono>
#include <cstdio>
#include <thread>

namespace
{

class GL_SUITE(MainMenuAdTest) : public coretest::GameGLFixture
{
};

/** A picture of the menu's largest size, 2048 x 2048 RGBA, of a pattern of its own, as a PNG file. */
std::string largestPicture(int pattern)
{
	std::vector<uint8_t> rgba(size_t(2048) * 2048 * 4);
	for (size_t i = 0; i < rgba.size(); ++i)
		rgba[i] = uint8_t((i * size_t(7 + pattern)) ^ (i >> 11));
	io::ByteArrayOutputStream file;
	img::ImageWriter::write(file, io::FileFormat::PNG, rgba.data(), 2048, 2048, gr::SurfaceFormat::SURFACE_A8B8G8R8,
		gr::SurfaceFormat());
	return std::string(file.data().begin(), file.data().end());
}

// Every advertisement shown replaces the one before, whose memory goes
// back: the process holds no more after 36 than after 4. The freed pixels
// of each (the driver's copy of the texture, 16 MiB) used to stay
// resident, the allocator keeping them in its heap where the frames' small
// allocations then kept the next image from fitting: up to 16 MiB more
// with every advertisement, over 1 GB after 54.
TEST_F(GL_SUITE(MainMenuAdTest), ShowingAdvertisementAfterAdvertisementHoldsNoMoreMemory)
{
#if defined(__SANITIZE_ADDRESS__)
	GTEST_SKIP() << "AddressSanitizer keeps freed memory in quarantine";
#endif
	const std::string pictures[] = {largestPicture(0), largestPicture(1)};
	nettest::LoopbackServer server{[&](const nettest::Request& request) {
		nettest::Reply reply;
		reply.status = 200;
		reply.reason = "OK";
		// "/N.json" describes an advertisement whose image is "/N.png".
		const int n = std::atoi(request.target.c_str() + 1);
		if (request.target.find(".json") != std::string::npos)
			reply.body = "{\"timestamp\": \"t\", \"media\": {\"itemCount\": 1, \"item0\": {\"image\": \"" +
				server.url("/" + std::to_string(n) + ".png") +
				"\", \"link\": \"https://example.org/\", \"type\": \"image/png\"}}}";
		else
			reply.body = pictures[n % 2];
		return reply;
	}};
	// Frames go on, as the game's do, with small allocations of their own:
	// until the advertisement is taken in, and a few while it shows.
	const std::string frame = "local t = {} for i = 1, 200 do t[i] = {i, _G.string.rep(\"x\", i * 37)} end";
	int shown = 0;
	auto showNext = [&] {
		++shown;
		run("mainMenuAdReadyToBeShown = nil");
		run("checkMainMenuAd([[" + server.url("/" + std::to_string(shown) + ".json") + "]])");
		const auto end = std::chrono::steady_clock::now() + testsupport::HANG_BOUND;
		for (;;)
		{
			game->createMainMenuAdImage();
			run("__shown = mainMenuAdReadyToBeShown and 1 or 0");
			if (game->getNumber("__shown") == 1)
			{
				for (int i = 0; i < 10; ++i)
					run(frame);
				return true;
			}
			if (std::chrono::steady_clock::now() > end)
				return false;
			run(frame);
			std::this_thread::sleep_for(std::chrono::milliseconds(2));
		}
	};

	for (int i = 0; i < 4; ++i)
		ASSERT_TRUE(showNext()) << "advertisement " << shown << " was not shown";
	ASSERT_NE(nullptr, resources->getSprite("MAIN_MENU_AD_IMAGE"));
	EXPECT_EQ(2048, resources->getSprite("MAIN_MENU_AD_IMAGE")->getWidth());
	const size_t before =
		testsupport::resetResidentPeak() ? testsupport::residentBytes() : testsupport::residentPeakBytes();
	for (int i = 0; i < 32; ++i)
		ASSERT_TRUE(showNext()) << "advertisement " << shown << " was not shown";
	const size_t peak = testsupport::residentPeakBytes();
	const size_t grown = peak > before ? peak - before : 0;
	std::printf("after %d advertisements: %zu MiB resident, %zu MiB at the peak since the 4th, %zu MiB above it\n",
		shown, testsupport::residentBytes() >> 20, peak >> 20, grown >> 20);
	// The next advertisement's texture, made while the one it replaces
	// still shows (16 MiB), and room for the allocator's slack. Without
	// the freed pages given back, the process grew by 80 to 210 MiB here.
	EXPECT_LT(grown, size_t(48) << 20) << (grown >> 20) << " MiB";
}

} // namespace
