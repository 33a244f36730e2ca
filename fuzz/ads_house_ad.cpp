// The house ad's description, a JSON file in the bundle, from the fuzzer's
// bytes, beside an image file whose text gives its size ("WxH"). An ad comes
// out only with an image of pixels and a link, which goes to the browser
// only when the launcher lets it: a well-formed web or mail URL in one piece.
#include "ScratchFiles.h"
#include "ads/linux/HouseAd_linux.h"
#include "gr/FakeContext.h"
#include "pf/linux/LauncherImpl.h"
#include <io/detail/Roots.h>
#include <pf/Launcher.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{

class SizedImages : public grtest::FakeContext
{
public:
	lang::Ptr<gr::Image> createImage(io::InputStream& in, const std::string&) override
	{
		char text[32] = {};
		in.read(text, sizeof(text) - 1);
		int w = 0, h = 0;
		if (std::sscanf(text, "%dx%d", &w, &h) != 2)
			return nullptr;
		return new grtest::SizedImage(w, h);
	}
};

const std::string& bundle()
{
	static const std::string folder = [] {
		const std::string made = fuzzsupport::scratchFolder("/tmp/quarry-fuzz-housead-XXXXXX");
		io::detail::setBundlePath(made);
		std::filesystem::create_directories(made + "/data/ads");
		fuzzsupport::writeFile(made + "/data/ads/houseAd.png", "64x16");
		fuzzsupport::writeFile(made + "/data/ads/empty.png", "0x16");
		return made;
	}();
	return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > (1 << 17))
		return 0;
	const std::string& folder = bundle();
	fuzzsupport::writeFile(folder + "/data/ads/houseAd.json", data, size);
	static SizedImages context;
	// No program is ever started: the opener is never run for a link
	// that the launcher refuses, and links it takes are only checked here.
	lang::Ptr<ads::HouseAd> ad = ads::HouseAd::load(&context, "data/ads/houseAd.json", nullptr);
	if (!ad)
		return 0;
	const std::string& link = ad->link();
	if (link.empty())
		std::abort();
	if (pf::Launcher::Impl::isOpenable(link))
	{
		for (unsigned char c : link)
			if (c <= 0x20 || c == 0x7f)
				std::abort();
		const std::string scheme = pf::Launcher::Impl::schemeOf(link);
		if (scheme != "http" && scheme != "https" && scheme != "mailto")
			std::abort();
	}
	return 0;
}
