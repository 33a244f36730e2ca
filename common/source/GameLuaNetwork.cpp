#include "GameLua.h"
#include <game/Resources.h>
#include <game/SpriteSheet.h>
#include <gr/Context.h>
#include <gr/Image.h>
#include <gr/Texture.h>
#include <img/ImageReader.h>
#include <io/ByteArrayInputStream.h>
#include <lang/Func2.h>
#include <lang/log.h>
#include <net/HttpRequest.h>
#include <net/HttpRequestException.h>
#include <pf/AppSettings.h>
#include <util/JSONObject.h>
#include <cctype>
#include <map>
#include <mutex>
#include <new>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace
{

typedef std::lock_guard<lang::Mutex> Lock;

// What a server may send us. Bodies of plain fetches keep the process-wide
// limit of net::HttpRequest.
const int64_t MAX_JSON_BYTES = 1 << 20;
const int64_t MAX_IMAGE_BYTES = 8 << 20;
// The advertisement is one sprite on the main menu: twice the screen's long
// side is plenty, and a claim past it is not decoded at all.
const int MAX_IMAGE_SIDE = 2048;
// Scans of a progressive JPEG: common encoders write 6 to 18, and every
// scan costs a pass over the whole image however few bytes it has. The
// bound does not make every file within it as cheap as a valid one: 64
// arithmetic-coded scans of MAX_IMAGE_SIDE a side cost about 2 s of CPU,
// a valid file of that size and quality 100 about 0.5 s. That is paid by
// the worker, within MAX_IMAGE_SECONDS, never by a frame.
const int MAX_IMAGE_SCANS = 64;
// CPU time of the worker for one image's decode; a decode that would take
// longer is abandoned and the advertisement not offered. Several times the
// costliest file within the other bounds.
const double MAX_IMAGE_SECONDS = 8;

/**
 * GET of the URL on the calling (worker) thread. Only a 2xx answer is data:
 * an error page is a failure like any other. Throws lang::Exception.
 */
std::string fetch(const std::string& url, int64_t maxBytes, const std::atomic<bool>* cancel)
{
	net::HttpRequest request;
	request.setBodyLimit(maxBytes);
	request.setCancelFlag(cancel);
	net::HttpResponse response = request.get(url);
	if (response.status < 200 || response.status > 299)
		throw net::HttpRequestException(lang::Format("HTTP status {0}", response.status));
	return std::move(response.body);
}

/** A description or list without the fields it must have. */
[[noreturn]] void throwMalformed()
{
	throw lang::Exception(lang::Format("Malformed response"));
}

std::string lowerCase(std::string text)
{
	for (char& c : text)
		c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
	return text;
}

/**
 * Whether the link is an http or https URL with a host and without blanks
 * or control characters: the scripts hand the advertisement's link to the
 * browser, and it comes from a server.
 */
bool isWebLink(const std::string& link)
{
	for (unsigned char c : link)
		if (c <= 0x20 || c == 0x7f)
			return false;
	const size_t colon = link.find("://");
	if (colon == std::string::npos)
		return false;
	const std::string scheme = lowerCase(link.substr(0, colon));
	if (scheme != "http" && scheme != "https")
		return false;
	const size_t host = colon + 3;
	return host < link.size() && link.find_first_of("/?#", host) != host;
}

/**
 * The settings key (in pf::AppSettings, the app-data file "appsettings.json")
 * that allows the installed-apps check to ask whether a program handles the
 * scheme. The list of schemes comes from a server; without the key the
 * answer is "not installed", so a server learns nothing about the machine
 * that its owner did not allow.
 */
std::string schemeQueryKey(const std::string& scheme)
{
	return "allowSchemeQuery." + lowerCase(scheme);
}

/**
 * The advertisement's image decoded on the worker, within a budget of its
 * own: as an outside file (only the chunks that make the pixels, nothing
 * that did not arrive whole and sound), no larger than the menu needs,
 * into the file's own format or, for palettes, A8B8G8R8, which images take
 * as they are. Throws lang::Exception.
 */
void decodeAdImage(const std::string& file, io::FileFormat format, const std::atomic<bool>* cancel,
	std::vector<uint8_t>& pixels, int& width, int& height, gr::SurfaceFormat& pixelFormat)
{
	lang::Ptr<io::InputStream> in = new io::ByteArrayInputStream(file.data(), static_cast<int>(file.size()));
	img::ImageReader::Limits limits;
	limits.maxScans = MAX_IMAGE_SCANS;
	limits.maxSeconds = MAX_IMAGE_SECONDS;
	limits.cancel = cancel;
	limits.pixelsOnly = true;
	limits.refuseDamage = true;
	// The reader has read the header only: the size is held against the
	// menu's before any pixel is decoded.
	img::ImageReader reader(in, format == io::FileFormat::UNKNOWN ? io::FileFormat::PNG : format, limits);
	width = reader.surfaceWidth();
	height = reader.surfaceHeight();
	if (width > MAX_IMAGE_SIDE || height > MAX_IMAGE_SIDE)
		throw lang::Exception(lang::Format("{0} x {1} pixels is larger than {2} x {2}", width, height,
			MAX_IMAGE_SIDE));
	const gr::SurfaceFormat::SurfaceFormatType own = reader.format().type();
	pixelFormat = own == gr::SurfaceFormat::SURFACE_P8 || own == gr::SurfaceFormat::SURFACE_P4
		? gr::SurfaceFormat(gr::SurfaceFormat::SURFACE_A8B8G8R8)
		: reader.format();
	pixels.resize(pixelFormat.getMemoryUsage(width, height));
	reader.readSurface(pixels.data(), static_cast<int>(pixelFormat.getMemoryUsage(width, 1)), width, height,
		pixelFormat, nullptr, gr::SurfaceFormat());
}

/**
 * Gives the pages of freed memory back to the system, once an
 * advertisement is in place and the one it replaced is gone. The graphics
 * driver keeps a copy of the texture, 16 MiB at the menu's largest size,
 * which it allocates itself; having seen blocks of that size freed, the
 * allocator serves them from its heap instead of mapping them apart. The
 * frames' small allocations then settle in the space that a replaced image
 * left, the next image no longer fits there, and every advertisement shown
 * kept up to another 16 MiB resident (over 1 GB after 54). The driver's
 * buffers are not ours to place, so the pages freed are handed back
 * instead, every arena's, in about a millisecond once an advertisement.
 */
void giveBackFreedMemory()
{
#if defined(__GLIBC__)
	malloc_trim(0);
#endif
}

/** The text with control characters and non-ASCII bytes as '?', for a log line. */
std::string printable(const std::string& text)
{
	std::string result = text.substr(0, 100);
	for (char& c : result)
		if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f)
			c = '?';
	return result;
}

typedef void (GameLua::*UrlProc)(const std::string&);

/** A worker job that runs proc on the game with its own copy of the URL. */
lang::Functor urlJob(UrlProc proc, GameLua* game, const std::string& url)
{
	return lang::Functor(new lang::Func2<void, UrlProc, GameLua*, std::string>(proc, game, url));
}

} // namespace

// Starting work (main thread)

void GameLua::native_startURLThread(const std::string& url)
{
	try
	{
		m_urlThread.post(urlJob(&GameLua::checkForURLProc, this, url));
	}
	catch (const lang::Exception&)
	{
		// Not reported: the script gets no body, as for a failed fetch.
	}
}

void GameLua::checkMainMenuAd(const std::string& url)
{
	try
	{
		m_urlThread.post(urlJob(&GameLua::checkMainMenuAdProc, this, url));
	}
	catch (const lang::Exception&)
	{
		lang::log::log("GameLua", __FILE__, __func__, __LINE__, lang::log::ERROR,
			"Failed to create thread for main menu image loading.\n");
	}
}

void GameLua::checkInstalledAppsOnline(const std::string& url)
{
	postInstalledAppsJob(urlJob(&GameLua::getPossibleInstalledAppsProc, this, url));
}

void GameLua::checkInstalledAppsOffline(const std::string& json)
{
	// The list is at hand, but asking the desktop about its games is not:
	// the worker does it and the frame hands the names over.
	postInstalledAppsJob(urlJob(&GameLua::installedAppsOfflineProc, this, json));
}

void GameLua::postInstalledAppsJob(const lang::Functor& job)
{
	if (!m_launcher)
		m_launcher = new pf::Launcher();
	try
	{
		m_installedAppsThread.post(job);
	}
	catch (const lang::Exception&)
	{
		lang::log::log("GameLua", __FILE__, __func__, __LINE__, lang::log::ERROR,
			"Failed to create thread for installed games check.\n");
	}
}

void GameLua::stopNetworkWorkers()
{
	m_networkCancel = true;
	m_urlThread.stop();
	m_installedAppsThread.stop();
}

// Worker procedures (worker threads: nothing of Lua or graphics)

void GameLua::checkForURLProc(const std::string& url)
{
	try
	{
		std::string body = fetch(url, 0, &m_networkCancel);
		Lock lock(m_urlMutex);
		m_urlResponses[url].swap(body);
	}
	catch (const lang::Exception&)
	{
		// A failed fetch delivers nothing.
	}
}

void GameLua::checkMainMenuAdProc(const std::string& url)
{
	try
	{
		const util::JSONObject description(fetch(url, MAX_JSON_BYTES, &m_networkCancel).c_str());
		const char* timeStamp = description.getString("timestamp");
		if (!timeStamp)
			throwMalformed();

		const util::JSONObject media = description.getObject("media");
		if (media.getInt("itemCount", 0) < 1)
			return;
		const util::JSONObject item = media.getObject("item0");
		const char* image = item.getString("image");
		const char* link = item.getString("link");
		const char* type = item.getString("type");
		if (!image || !link || !type || !isWebLink(link))
			throwMalformed();

		// "image/png" names PNG; a type without "/" leaves the kind open and
		// the image is read as PNG. Whatever the server claims, only the PNG
		// and JPEG readers ever see its bytes.
		io::FileFormat format = io::FileFormat::UNKNOWN;
		const std::string typeText(type);
		const size_t slash = typeText.rfind('/');
		if (slash != std::string::npos)
			format = io::guessFileFormat("." + typeText.substr(slash + 1));
		if (format != io::FileFormat::UNKNOWN && format != io::FileFormat::PNG && format != io::FileFormat::JPG)
		{
			lang::log::log("GameLua", __FILE__, __func__, __LINE__, lang::log::WARNING,
				"Failed to load main menu ad image: type %s is not supported\n", printable(typeText).c_str());
			return;
		}

		std::string imageFile;
		try
		{
			imageFile = loadMainMenuAd(image);
		}
		catch (const lang::Exception& e)
		{
			lang::log::log("GameLua", __FILE__, __func__, __LINE__, lang::log::WARNING,
				"Failed to load main menu ad image: %s\n", e.what());
			return;
		}

		// Decoded here, so that a frame only makes the texture. An image that
		// does not decode is not offered; the link and time stamp still
		// reach the scripts.
		std::vector<uint8_t> pixels;
		int width = 0;
		int height = 0;
		gr::SurfaceFormat pixelFormat;
		try
		{
			decodeAdImage(imageFile, format, &m_networkCancel, pixels, width, height, pixelFormat);
		}
		catch (const lang::Exception& e)
		{
			pixels.clear();
			lang::log::log("GameLua", __FILE__, __func__, __LINE__, lang::log::WARNING,
				"Main menu ad image not usable: %s", e.what());
		}
		catch (const std::bad_alloc&)
		{
			pixels.clear();
			lang::log::log("GameLua", __FILE__, __func__, __LINE__, lang::log::WARNING,
				"Main menu ad image not usable: too large");
		}

		// Published whole, so that the frame never sees half of one
		// advertisement and half of another.
		Lock lock(m_urlMutex);
		m_mainMenuAdPixels.swap(pixels);
		m_mainMenuAdWidth = width;
		m_mainMenuAdHeight = height;
		m_mainMenuAdPixelFormat = pixelFormat;
		m_mainMenuAdUrl = link;
		m_mainMenuAdTimeStamp = timeStamp;
		m_mainMenuAdImageReady = true;
	}
	catch (const lang::Exception&)
	{
		lang::log::log("GameLua", __FILE__, __func__, __LINE__, lang::log::WARNING, "Failed to load main menu ad JSON\n");
	}
}

std::string GameLua::loadMainMenuAd(const std::string& imageUrl)
{
	return fetch(imageUrl, MAX_IMAGE_BYTES, &m_networkCancel);
}

void GameLua::getPossibleInstalledAppsProc(const std::string& url)
{
	try
	{
		std::string body = fetch(url, MAX_JSON_BYTES, &m_networkCancel);
		// A body that is not a list is handed to nobody, and it replaces an
		// earlier list not yet handed over all the same.
		const bool isList = !util::JSONObject(body.c_str()).isNull();
		int ttl = 0;
		std::string names = isList ? determineInstalledApps(body, ttl) : std::string();
		Lock lock(m_urlMutex);
		m_installedAppsResponse.swap(body);
		m_installedAppsNames.swap(names);
		m_installedAppsResponseTtl = ttl;
		m_installedAppsResponseReady = isList;
	}
	catch (const lang::Exception&)
	{
		// A failed check reports nothing.
	}
}

void GameLua::installedAppsOfflineProc(const std::string& json)
{
	int ttl = 0;
	std::string names = determineInstalledApps(json, ttl);
	Lock lock(m_urlMutex);
	m_installedAppsOffline.emplace_back(std::move(names), ttl);
}

// Hand-overs (main thread, called by the frame)

void GameLua::checkURLCallbacks()
{
	std::map<std::string, std::string> responses;
	{
		Lock lock(m_urlMutex);
		responses.swap(m_urlResponses);
	}
	// The scripts get each text up to its first zero byte.
	for (const auto& response : responses)
		call("nativecallback_urlResponse", response.first.c_str(), response.second.c_str());
}

void GameLua::checkInstalledAppsResponse()
{
	bool online = false;
	std::string response;
	std::string names;
	{
		Lock lock(m_urlMutex);
		if (m_installedAppsResponseReady)
		{
			online = true;
			m_installedAppsResponseReady = false;
			response.swap(m_installedAppsResponse);
			names.swap(m_installedAppsNames);
			m_installedAppsTtl = m_installedAppsResponseTtl;
		}
	}
	if (online)
		call("setInstalledApps", names, m_installedAppsTtl, response);

	// One at a time: a script error leaves the later lists for the next frame.
	for (;;)
	{
		{
			Lock lock(m_urlMutex);
			if (m_installedAppsOffline.empty())
				return;
			names.swap(m_installedAppsOffline.front().first);
			m_installedAppsTtl = m_installedAppsOffline.front().second;
			m_installedAppsOffline.pop_front();
		}
		call("setInstalledAppsOffline", names);
	}
}

void GameLua::createMainMenuAdImage()
{
	std::vector<uint8_t> pixels;
	int width = 0;
	int height = 0;
	gr::SurfaceFormat pixelFormat;
	std::string url;
	std::string timeStamp;
	{
		Lock lock(m_urlMutex);
		if (!m_mainMenuAdImageReady)
			return;
		m_mainMenuAdImageReady = false;
		pixels.swap(m_mainMenuAdPixels);
		width = m_mainMenuAdWidth;
		height = m_mainMenuAdHeight;
		pixelFormat = m_mainMenuAdPixelFormat;
		url = m_mainMenuAdUrl;
		timeStamp = m_mainMenuAdTimeStamp;
	}
	setString("mainMenuAdUrl", url);
	setString("mainMenuAdTimeStamp", timeStamp);
	// Refused by the worker, which said why.
	if (pixels.empty())
		return;

	// The worker decoded the image: the frame only makes the texture. An
	// image that cannot be made must not end the frame: the advertisement
	// is then not offered.
	try
	{
		lang::Ptr<gr::Image> image = m_context->createImage(width, height, 0, pixelFormat, 0);
		if (!image)
			throw lang::Exception(lang::Format("No image"));
		if (gr::Texture* texture = image->getTexture())
			texture->setName("MAIN_MENU_AD_IMAGE");
		// Images take the worker's formats as they are; one that keeps
		// another gets the pixels converted.
		const gr::SurfaceFormat imageFormat = image->format();
		if (imageFormat != pixelFormat && !imageFormat.isCompressed())
		{
			std::vector<uint8_t> converted(imageFormat.getMemoryUsage(width, height));
			imageFormat.copyPixels(converted.data(), static_cast<int>(imageFormat.getMemoryUsage(width, 1)),
				gr::SurfaceFormat(), nullptr, pixelFormat, pixels.data(),
				static_cast<int>(pixelFormat.getMemoryUsage(width, 1)), gr::SurfaceFormat(), nullptr, width, height);
			pixels.swap(converted);
			pixelFormat = imageFormat;
		}
		image->blt(0, 0, pixels.data(), static_cast<int>(pixelFormat.getMemoryUsage(width, 1)), 0, width, height,
			pixelFormat);

		lang::Ptr<game::SpriteSheet> sheet = new game::SpriteSheet(image);
		sheet->createSprite("MAIN_MENU_AD_IMAGE", 0, 0, width, height, width / 2, height / 2);
		// The advertisement shown before, if any, is released here.
		m_resources->addSpriteSheet("MAIN_MENU_AD_SHEET", sheet);
	}
	catch (const lang::Exception& e)
	{
		lang::log::log("GameLua", __FILE__, __func__, __LINE__, lang::log::WARNING,
			"Main menu ad image not usable: %s", e.what());
		return;
	}
	catch (const std::bad_alloc&)
	{
		lang::log::log("GameLua", __FILE__, __func__, __LINE__, lang::log::WARNING,
			"Main menu ad image not usable: too large");
		return;
	}
	std::vector<uint8_t>().swap(pixels);
	giveBackFreedMemory();
	setBoolean("mainMenuAdReadyToBeShown", true);
}

// Installed games

std::string GameLua::determineInstalledApps(const std::string& json, int& ttl)
{
	ttl = 0;
	const util::JSONObject list(json.c_str());
	if (list.isNull())
		return std::string();
	ttl = list.getInt("ttl", 0);
	int gameCount = list.getInt("gameCount", 0);
	if (gameCount > MAX_LISTED_GAMES)
	{
		lang::log::log("GameLua", __FILE__, __func__, __LINE__, lang::log::WARNING,
			"Installed-apps list names %d games; only the first %d are looked at\n", gameCount, MAX_LISTED_GAMES);
		gameCount = MAX_LISTED_GAMES;
	}

	// Each question starts programs on the desktop, and a list may name one
	// scheme for many games: the desktop is asked once a scheme, in any case.
	std::map<std::string, bool> handled;
	std::string names;
	for (int i = 0; i < gameCount; ++i)
	{
		// Shutting down: the games not asked about yet are not asked about.
		if (m_networkCancel)
			return std::string();
		const util::JSONObject game = list.getObject(("game_" + std::to_string(i)).c_str());
		const char* name = game.getString("name");
		const char* scheme = game.getString("scheme");
		if (!name || !scheme)
			return std::string();
		const std::string key = lowerCase(scheme);
		auto answer = handled.find(key);
		if (answer == handled.end())
			answer = handled.emplace(key, m_appSettings->getBoolean(schemeQueryKey(scheme)) &&
				m_launcher->canOpenProgram(std::string(scheme) + "://")).first;
		if (answer->second)
		{
			if (!names.empty())
				names += ",";
			names += name;
		}
	}
	return names;
}
