/*
 * Reads a house ad from a small JSON description in the bundle, then draws it and opens its link.
 * load() reads the whole file, drops a UTF-8 byte-order mark, takes the image and link strings,
 * and loads the image from the description's folder. Any failure is logged as a warning and gives
 * null, so callers need only a null check.
 */
#include "HouseAd_linux.h"

#include <gr/Context.h>
#include <gr/Image.h>
#include <io/BundleInputStream.h>
#include <io/PathName.h>
#include <lang/Exception.h>
#include <lang/log.h>
#include <pf/Launcher.h>

#include <cJSON.h>

#include <vector>

namespace ads
{

namespace
{

// A description is a few lines; anything much bigger is not one.
const int MAX_DESCRIPTION_BYTES = 64 * 1024;

void warn(const std::string& file, const std::string& reason)
{
	lang::log::log("ads", __FILE__, __func__, __LINE__, lang::log::WARNING, "House ad %s not used: %s", file.c_str(),
		reason.c_str());
}

std::string stringField(const cJSON* root, const char* name)
{
	const cJSON* item = cJSON_GetObjectItemCaseSensitive(root, name);
	// A missing field, a field of another type or a null root all give an empty string, which
	// load() treats as absent.
	return cJSON_IsString(item) && item->valuestring ? std::string(item->valuestring) : std::string();
}

} // namespace

lang::Ptr<HouseAd> HouseAd::load(gr::Context* context, const std::string& file, lang::Ptr<pf::Launcher> launcher)
{
	try
	{
		std::string text;
		{
			io::BundleInputStream in(file);
			if (in.available() > MAX_DESCRIPTION_BYTES)
			{
				warn(file, "the description is too big");
				return nullptr;
			}
			std::vector<char> buffer(static_cast<size_t>(in.available()));
			// A read that returns nothing or a negative count leaves text empty, which then fails
			// the field check.
			int read = buffer.empty() ? 0 : in.read(buffer.data(), static_cast<int>(buffer.size()));
			text.assign(buffer.data(), static_cast<size_t>(read > 0 ? read : 0));
		}
		// Editors on some systems start UTF-8 text with a byte-order mark.
		if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
			text.erase(0, 3);
		cJSON* root = cJSON_ParseWithLength(text.data(), text.size());
		const std::string image = stringField(root, "image");
		const std::string link = stringField(root, "link");
		// The strings were copied out first, so the tree can be freed before any early return.
		cJSON_Delete(root);
		if (image.empty() || link.empty())
		{
			warn(file, "it needs the strings \"image\" and \"link\"");
			return nullptr;
		}
		// Example: for ads/house.json naming banner.png, the image is read from ads/banner.png.
		const std::string imageFile = io::PathName(io::PathName(file).parent().toString(), image).toString();
		lang::Ptr<gr::Image> picture = context->createImagefromBundle(imageFile);
		// An image with zero width or height would draw nothing, so it counts as unusable.
		if (!picture || picture->width() <= 0 || picture->height() <= 0)
		{
			warn(file, "its image " + imageFile + " has no pixels");
			return nullptr;
		}
		return new HouseAd(picture, link, launcher);
	}
	catch (const lang::Exception& e)
	{
		// Stream and image errors arrive as lang::Exception and end in the same warning and null
		// result.
		warn(file, e.what());
		return nullptr;
	}
}

HouseAd::HouseAd(lang::Ptr<gr::Image> image, const std::string& link, lang::Ptr<pf::Launcher> launcher) :
	m_image(image),
	m_link(link),
	m_launcher(launcher)
{
}

HouseAd::~HouseAd()
{
}

void HouseAd::draw(gr::Context* context, const gr::Rect& frame)
{
	m_image->draw(context, static_cast<float>(frame.left()), static_cast<float>(frame.top()), 0, 0, m_image->width(),
		m_image->height(), static_cast<float>(frame.width()), static_cast<float>(frame.height()));
}

bool HouseAd::openLink()
{
	if (m_launcher->openURL(m_link))
		return true;
	lang::log::log("ads", __FILE__, __func__, __LINE__, lang::log::WARNING, "The house ad's link was not opened: %s",
		m_link.c_str());
	return false;
}

} // ads
