// The house ad: what the desktop shows in every slot when the user setting
// asks for it, drawn over the game and opening its link on a click.

#include "FakeAdService.h"
#include "ads/linux/HouseAdService_linux.h"
#include "ads/linux/HouseAd_linux.h"
#include "ads/null/NoFillAdService.h"
#include "pf/linux/LauncherImpl.h"

#include <ads/AdPlatform.h>
#include <ads/Banner.h>
#include <ads/Expandable.h>
#include <ads/Interstitial.h>
#include <gr/Image.h>
#include <img/ImageReader.h>
#include <io/ByteArrayInputStream.h>
#include <io/InputStream.h>
#include <io/detail/Roots.h>
#include <pf/AppSettings.h>
#include <pf/Launcher.h>

#include "gr/FakeContext.h"
#include "lang/RecordingListener.h"
#include "pf/TempAppData.h"
#include "support/TempBundle.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

typedef std::vector<std::string> Events;

// An image whose size the file gives as "WxH"; draws are written down.
class TextImage : public grtest::SizedImage
{
public:
	// The log is borrowed and must outlive the image; every image of one context writes to that
	// context's log.
	TextImage(int w, int h, std::vector<std::string>& log) :
		grtest::SizedImage(w, h, gr::SurfaceFormat::SURFACE_B8G8R8), m_log(log)
	{
	}

	void draw(gr::Context*, float x, float y, int srcX, int srcY, int srcWidth, int srcHeight, float dstWidth,
		float dstHeight) override
	{
		char line[128];
		// For example, the banner draw logs image 704,0 320x50 of 0,0 64x16: position, drawn size,
		// then the source region.
		std::snprintf(line, sizeof(line), "image %d,%d %dx%d of %d,%d %dx%d", int(x), int(y), int(dstWidth),
			int(dstHeight), srcX, srcY, srcWidth, srcHeight);
		m_log.push_back(line);
	}
	using grtest::SizedImage::draw;

private:
	std::vector<std::string>& m_log;
};

class ImageContext : public grtest::FakeContext
{
public:
	std::vector<std::string> log;

	// Treats the file's text as the image: the 64x16 written by the fixture gives a 64 by 16
	// image, while text not in that form gives null, like an undecodable file.
	lang::Ptr<gr::Image> createImage(io::InputStream& in, const std::string&) override
	{
		char text[32] = {};
		// At most 31 bytes are read, so the zeroed last byte always ends the text.
		in.read(text, sizeof(text) - 1);
		int w = 0, h = 0;
		if (std::sscanf(text, "%dx%d", &w, &h) != 2)
			return nullptr;
		return new TextImage(w, h, log);
	}
	// The close box shows up here, as box 992,0 32x32 on the 1024-wide screen.
	void fillRect2D(uint32_t, int x, int y, int w, int h) override
	{
		log.push_back("box " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" +
			std::to_string(h));
	}
};

class HouseAdTest : public ::testing::Test
{
protected:
	testsupport::TempBundle bundle;
	pftest::TempAppData appData;
	ImageContext context;
	lang::Ptr<adstest::ManualClock> clock = new adstest::ManualClock;
	adstest::PlacementRecorder listener;
	lang::Ptr<pf::Launcher> launcher;
	const std::string link = "https://example.org/play?from=ad&x=1";

	// The opener script appends each argument it gets as a line of the opened file, so opened
	// shows every link launched, each ending in a newline.
	HouseAdTest()
	{
		// The browser: writes down the URL it was handed.
		appData.write("opener", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + appData.path("opened") + "'\n");
		::chmod(appData.path("opener").c_str(), 0755);
		launcher = new pf::Launcher(new pf::Launcher::Impl(appData.path("opener"), "false"));
		// Each test starts from a valid description and a 64 by 16 image; tests that need other
		// content overwrite the description.
		describe("{\"image\": \"houseAd.png\", \"link\": \"" + link + "\"}");
		bundle.write("data/ads/houseAd.png", "64x16");
	}

	void describe(const std::string& json) { bundle.write("data/ads/houseAd.json", json); }

	lang::Ptr<ads::HouseAd> load() { return ads::HouseAd::load(&context, "data/ads/houseAd.json", launcher); }

	lang::Ptr<ads::AdPlatform> platformOf(lang::Ptr<ads::HouseAd> ad)
	{
		// Every slot is served by the given house ad; with a null ad every slot answers no fill.
		lang::Ptr<ads::AdPlatform> platform = new ads::AdPlatform(new ads::HouseAdService(ad), new ads::RunLoop(clock));
		platform->screen().setSize(1024, 768);
		return platform;
	}

	// Empty until the opener has run at least once.
	std::string opened() { return appData.exists("opened") ? appData.read("opened") : std::string(); }

	std::vector<std::string> drawn(ads::AdPlatform& platform)
	{
		context.log.clear();
		platform.screen().draw(&context);
		return context.log;
	}
};

// The link is read from the description, and the image name is resolved beside it.
TEST_F(HouseAdTest, TheDescriptionNamesAnImageBesideItAndALink)
{
	lang::Ptr<ads::HouseAd> ad = load();
	ASSERT_TRUE(ad);
	EXPECT_EQ(link, ad->link());

	// As other editors write it: a byte-order mark, CRLF lines, other fields, a path with "./".
	describe("\xEF\xBB\xBF{\r\n  \"name\": \"spring\",\r\n  \"link\": \"mailto:a@example.org\",\r\n"
		"  \"image\": \"./houseAd.png\"\r\n}\r\n");
	// The byte-order mark, CRLF line ends, an extra field and the leading ./ in the image path
	// must all be accepted.
	ad = load();
	ASSERT_TRUE(ad);
	EXPECT_EQ("mailto:a@example.org", ad->link());
}

// Reads the real image files, for the size only.
class DecodingContext : public ImageContext
{
public:
	lang::Ptr<gr::Image> createImage(io::InputStream& in, const std::string& name) override
	{
		// The size comes from the real file; draws are still only logged.
		lang::Ptr<io::InputStream> bytes = new io::ByteArrayInputStream(in);
		img::ImageReader reader(bytes, io::guessFileFormat(name));
		return new TextImage(reader.surfaceWidth(), reader.surfaceHeight(), log);
	}
};

TEST_F(HouseAdTest, TheShippedHouseAdIsUsable)
{
	const char* source = std::getenv("QUARRY_SOURCE_DIR");
	ASSERT_TRUE(source);
	// The bundle path is restored before any assertion, since a failed ASSERT returns early and
	// would leave it pointing at the source tree for later tests.
	const std::string old = io::detail::bundlePath();
	io::detail::setBundlePath(std::string(source) + "/data");
	DecodingContext decoding;
	lang::Ptr<ads::HouseAd> ad = ads::HouseAd::load(&decoding, "data_ipad/ads/houseAd.json", launcher);
	io::detail::setBundlePath(old);
	ASSERT_TRUE(ad);
	EXPECT_EQ(0u, ad->link().find("https://"));
	ad->draw(&decoding, gr::Rect(0, 0, 320, 50));
	// A source region of 320x50 means the shipped image itself is 320 by 50, so it fills a banner
	// unscaled.
	EXPECT_EQ(Events{"image 0,0 320x50 of 0,0 320x50"}, decoding.log);
}

TEST_F(HouseAdTest, UnusableDescriptionsAreRefusedWithAWarning)
{
	// Each case pairs a description with the image file's text; a null description means no
	// description file is written.
	const struct
	{
		const char* json;
		const char* image;
	} cases[] = {
		{nullptr, "64x16"},
		{"", "64x16"},
		{"not json", "64x16"},
		{"[\"houseAd.png\", \"https://example.org/\"]", "64x16"},
		{"{\"image\": \"houseAd.png\"}", "64x16"},
		{"{\"link\": \"https://example.org/\"}", "64x16"},
		{"{\"image\": 5, \"link\": \"https://example.org/\"}", "64x16"},
		{"{\"image\": \"\", \"link\": \"https://example.org/\"}", "64x16"},
		{"{\"image\": \"missing.png\", \"link\": \"https://example.org/\"}", "64x16"},
		{"{\"image\": \"../../../../../../etc/hostname\", \"link\": \"https://example.org/\"}", "64x16"},
		{"{\"image\": \"houseAd.png\", \"link\": \"https://example.org/\"}", "not an image"},
		{"{\"image\": \"houseAd.png\", \"link\": \"https://example.org/\"}", "0x16"},
	};
	// Cases cover no file, empty or malformed text, a non-object, a missing or non-text field, an
	// empty, missing or outside-the-bundle image, and an image that cannot be read or has zero
	// width.
	for (const auto& c : cases)
	{
		testsupport::TempBundle fresh;
		if (c.json)
			fresh.write("data/ads/houseAd.json", c.json);
		fresh.write("data/ads/houseAd.png", c.image);
		// Made per case so only this load's warnings are counted; exactly one is expected.
		RecordingListener log;
		EXPECT_FALSE(ads::HouseAd::load(&context, "data/ads/houseAd.json", launcher)) << (c.json ? c.json : "none");
		const auto warnings = log.eventsWithTag("ads");
		ASSERT_EQ(1u, warnings.size()) << (c.json ? c.json : "none");
		EXPECT_EQ(lang::log::WARNING, warnings[0].priority);
	}
}

// The banner is 320 by 50 at the top right: its left edge is at 1024 - 320 = 704.
TEST_F(HouseAdTest, ABannerShowsTheImageAtTheTopRightAndOpensTheLinkOnAClick)
{
	lang::Ptr<ads::AdPlatform> platform = platformOf(load());
	lang::Ptr<ads::Banner> banner = new ads::Banner(platform.ptr(), "p", "z", "");
	banner->setListener(&listener);
	banner->request();
	platform->runLoop().runDue();
	EXPECT_EQ(Events{"banner request ok"}, listener.take());

	banner->show();
	platform->runLoop().runDue();
	EXPECT_EQ(Events{"banner size 320x50"}, listener.take());
	EXPECT_EQ(Events{"image 704,0 320x50 of 0,0 64x16"}, drawn(*platform));

	// A touch at x 700 falls left of the banner, is not taken and opens nothing; one at 900 opens
	// the link.
	EXPECT_FALSE(platform->screen().touch(700, 10));
	EXPECT_EQ("", opened());
	EXPECT_TRUE(platform->screen().touch(900, 10));
	EXPECT_EQ(link + "\n", opened());
	// A banner stays up after a click.
	platform->runLoop().runDue();
	EXPECT_TRUE(listener.events.empty());
	EXPECT_FALSE(platform->screen().empty());
}

// The first touch on the strip expands it to 320 by 250 with a 32-pixel close box at 1024 - 32 =
// 992; a touch in that box then closes it without opening the link.
TEST_F(HouseAdTest, AnExpandableOpensOnAClickAndClosesOnTheNext)
{
	lang::Ptr<ads::AdPlatform> platform = platformOf(load());
	lang::Ptr<ads::Expandable> expandable = new ads::Expandable(platform.ptr(), "p", "z", "EXPANDABLE1");
	expandable->setListener(&listener);

	// Closed through the close box: the link is not opened.
	expandable->show();
	platform->runLoop().runDue();
	EXPECT_EQ(Events{"EXPANDABLE1 size 320x50"}, listener.take());
	EXPECT_TRUE(platform->screen().touch(1000, 10));
	platform->runLoop().runDue();
	EXPECT_EQ((Events{"EXPANDABLE1 size 320x250", "EXPANDABLE1 will expand"}), listener.take());
	EXPECT_EQ((Events{"image 704,0 320x250 of 0,0 64x16", "box 992,0 32x32"}), drawn(*platform));
	// While expanded, a minute passes without the 20-second dismissal acting.
	clock->now += 60000;
	platform->runLoop().runDue();
	EXPECT_TRUE(listener.events.empty());
	EXPECT_TRUE(platform->screen().touch(1000, 10));
	platform->runLoop().runDue();
	EXPECT_EQ(Events{"EXPANDABLE1 hidden"}, listener.take());
	EXPECT_TRUE(platform->screen().empty());
	EXPECT_EQ("", opened());

	// A click on the panel opens the link and closes it.
	expandable->show();
	platform->runLoop().runDue();
	platform->screen().touch(800, 40);
	platform->runLoop().runDue();
	listener.take();
	// Below the strip, at y 200, the touch lands on the expanded panel.
	EXPECT_TRUE(platform->screen().touch(800, 200));
	platform->runLoop().runDue();
	EXPECT_EQ(Events{"EXPANDABLE1 hidden"}, listener.take());
	EXPECT_EQ(link + "\n", opened());

	// Left alone, it goes after 20 seconds.
	expandable->show();
	// No run between show and the 20 seconds, so sizing and hiding arrive in one run.
	clock->now += 20000;
	platform->runLoop().runDue();
	EXPECT_EQ((Events{"EXPANDABLE1 size 320x50", "EXPANDABLE1 hidden"}), listener.take());
}

TEST_F(HouseAdTest, AnInterstitialCoversTheScreenUntilClicked)
{
	lang::Ptr<ads::AdPlatform> platform = platformOf(load());
	lang::Ptr<ads::Interstitial> interstitial = new ads::Interstitial(platform.ptr(), "p", "z", "");
	interstitial->setListener(&listener);
	interstitial->request();
	platform->runLoop().runDue();
	EXPECT_EQ(Events{"interstitial request ok"}, listener.take());

	interstitial->show();
	platform->runLoop().runDue();
	// The image is stretched over the whole 1024 by 768 screen, with the close box drawn over it.
	EXPECT_EQ((Events{"image 0,0 1024x768 of 0,0 64x16", "box 992,0 32x32"}), drawn(*platform));
	// It is on screen, so the 30-second time-out does not act.
	clock->now += 40000;
	platform->runLoop().runDue();
	EXPECT_TRUE(listener.events.empty());

	// The close box is taken at once: the screen is empty before the loop runs, and hidden is
	// reported on the next run without the link opening.
	EXPECT_TRUE(platform->screen().touch(1010, 5));
	EXPECT_TRUE(platform->screen().empty());
	platform->runLoop().runDue();
	EXPECT_EQ(Events{"interstitial hidden"}, listener.take());
	EXPECT_EQ("", opened());

	interstitial->show();
	platform->runLoop().runDue();
	// A touch anywhere else, here the centre, opens the link and hides the ad.
	EXPECT_TRUE(platform->screen().touch(512, 384));
	platform->runLoop().runDue();
	EXPECT_EQ(Events{"interstitial hidden"}, listener.take());
	EXPECT_EQ(link + "\n", opened());
}

TEST_F(HouseAdTest, ALinkThatIsNotAWebOrMailLinkIsNeverOpened)
{
	// A file link, a script link, a link with a space and a bare option-like argument each load
	// but are refused when opened, with one warning each, and the opener never runs.
	for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "https://example.org/a b", "-x"})
	{
		describe(std::string("{\"image\": \"houseAd.png\", \"link\": \"") + bad + "\"}");
		lang::Ptr<ads::HouseAd> ad = load();
		ASSERT_TRUE(ad);
		RecordingListener log;
		EXPECT_FALSE(ad->openLink()) << bad;
		EXPECT_EQ(1u, log.eventsWithTag("ads").size()) << bad;
	}
	EXPECT_EQ("", opened());
}

TEST_F(HouseAdTest, WithoutAHouseAdEverySlotAnswersNoFill)
{
	// With a null house ad the banner request fails, the shown interstitial reports hidden on the
	// first run, and nothing is drawn.
	lang::Ptr<ads::AdPlatform> platform = platformOf(nullptr);
	lang::Ptr<ads::Banner> banner = new ads::Banner(platform.ptr(), "p", "z", "");
	lang::Ptr<ads::Interstitial> interstitial = new ads::Interstitial(platform.ptr(), "p", "z", "");
	banner->setListener(&listener);
	interstitial->setListener(&listener);
	banner->request();
	interstitial->show();
	platform->runLoop().runDue();
	EXPECT_EQ((Events{"banner request failed", "interstitial hidden"}), listener.take());
	EXPECT_TRUE(drawn(*platform).empty());
}

TEST_F(HouseAdTest, TheUserSettingChoosesTheHouseAd)
{
	for (bool on : {false, true})
	{
		// The setting is written before createDefault, which reads it: off gives a failed banner
		// request, on a filled one from the fixture's description.
		ASSERT_TRUE(pf::AppSettings().setBoolean(ads::AdPlatform::HOUSE_ADS_SETTING, on));
		lang::Ptr<ads::AdPlatform> platform = ads::AdPlatform::createDefault(&context, "data/ads/houseAd.json");
		lang::Ptr<ads::Banner> banner = new ads::Banner(platform.ptr(), "p", "z", "");
		banner->setListener(&listener);
		banner->request();
		platform->runLoop().runDue();
		EXPECT_EQ(Events{on ? "banner request ok" : "banner request failed"}, listener.take());
	}
	EXPECT_TRUE(ads::isSupported());
}

} // namespace
