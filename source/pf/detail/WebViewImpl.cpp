#include "WebViewImpl.h"
#include "WebViewScripts.h"

#include <io/BundleInputStream.h>
#include <io/detail/Roots.h>
#include <lang/Exception.h>
#include <lang/log.h>
#include <pf/WebView.h>
#include <pf/WebViewListener.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <sys/random.h>
#include <vector>

namespace pf
{

namespace
{

const char* const TAG = "WebView";

// An origin in the log is cut here: no real one is that long.
const size_t MAX_CALLER_LENGTH = 200;

int s_pageActionBound = WebViewImpl::PAGE_ACTION_BOUND;

// Every live view, for tickAll; main thread only.
std::vector<WebViewImpl*>& liveViews()
{
	static std::vector<WebViewImpl*> views;
	return views;
}

bool startsWith(const std::string& text, const char* prefix)
{
	return text.compare(0, std::strlen(prefix), prefix) == 0;
}

int hexValue(char c)
{
	if (c >= '0' && c <= '9')
		return c - '0';
	if (c >= 'a' && c <= 'f')
		return c - 'a' + 10;
	if (c >= 'A' && c <= 'F')
		return c - 'A' + 10;
	return -1;
}

std::string newToken()
{
	unsigned char bytes[16];
	size_t got = 0;
	while (got < sizeof(bytes))
	{
		ssize_t n = ::getrandom(bytes + got, sizeof(bytes) - got, 0);
		if (n <= 0)
			return std::string();
		got += static_cast<size_t>(n);
	}
	static const char HEX[] = "0123456789abcdef";
	std::string token;
	for (unsigned char b : bytes)
	{
		token += HEX[b >> 4];
		token += HEX[b & 15];
	}
	return token;
}

std::string bundleRootPath()
{
	std::error_code ignored;
	const std::string root = io::detail::bundlePath();
	std::string path = std::filesystem::absolute(root.empty() ? "." : root, ignored).lexically_normal().string();
	while (!path.empty() && path.back() == '/')
		path.pop_back();
	return path;
}

} // namespace

WebViewImpl::WebViewImpl(WebView* owner, int x, int y, int width, int height) :
	m_owner(owner),
	m_listener(nullptr),
	m_backend(WebViewBackend::create(x, y, width, height, this)),
	m_bridged(false),
	m_alpha(0),
	m_fading(false),
	m_fadeStart(-1),
	m_fadeFrom(0),
	m_moreFrameOrigins(false),
	m_refusedCalls(0),
	m_lastRefusalReport(-1),
	m_leaving(false),
	m_pageActions(0),
	m_pageEnded(false),
	m_requestsWaiting(0),
	m_loadUnreported(false),
	m_requestsAtStart(0),
	m_loadCommitted(false),
	m_loadedPageShown(false)
{
	m_backend->setOpacity(0);
	offerBridge();
	liveViews().push_back(this);
}

WebViewImpl::~WebViewImpl()
{
	reportRefusals();
	std::vector<WebViewImpl*>& views = liveViews();
	views.erase(std::remove(views.begin(), views.end(), this), views.end());
}

void WebViewImpl::loadUrl(const std::string& url)
{
	m_trustedOrigin = originOf(url);
	m_trustedFolder.clear();
	leavePage();
	m_backend->loadUri(url);
}

void WebViewImpl::loadLocalUrl(const std::string& path)
{
	std::string folder, name, extension;
	if (!splitBundlePath(path, folder, name, extension))
	{
		lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::WARNING,
			"Refused the local page \"%s\": not a folder, a file name and an extension inside the bundle",
			path.c_str());
		return;
	}
	const std::string file = folder + "/" + name + "." + extension;
	std::string html;
	try
	{
		io::BundleInputStream in(file);
		char buffer[4096];
		for (int n; (n = in.read(buffer, sizeof(buffer))) > 0;)
			html.append(buffer, static_cast<size_t>(n));
	}
	catch (const lang::Exception&)
	{
		// Like a missing resource: nothing loads and the listener hears nothing.
		return;
	}
	std::string relative = file;
	while (!relative.empty() && relative[0] == '/')
		relative.erase(0, 1);
	const std::string root = bundleRootPath();
	m_trustedFolder = fileUri(root + "/");
	m_trustedOrigin.clear();
	const std::string base = fileUri(root + "/" + relative);
	leavePage();
	m_backend->loadHtml(html, base);
}

void WebViewImpl::reload()
{
	leavePage();
	m_backend->reload();
}

int WebViewImpl::setPageActionBound(int bound)
{
	const int previous = s_pageActionBound;
	s_pageActionBound = bound;
	return previous;
}

int WebViewImpl::pageActionBound()
{
	return s_pageActionBound;
}

void WebViewImpl::leavePage()
{
	// Whatever the page shown still sends (calls made before the ask, and
	// any it goes on making until its process takes the load) is not the
	// next page's: from the ask on nothing of it reaches the game.
	m_token.clear();
	m_leaving = true;
	m_pageEnded = false;
	// The game waits for this request's end, even when the page engine
	// never starts it.
	++m_requestsWaiting;
}

void WebViewImpl::show()
{
	m_fading = true;
	m_fadeStart = -1;
	m_fadeFrom = m_alpha;
}

void WebViewImpl::hide()
{
	m_fading = false;
	m_alpha = 0;
	m_backend->setOpacity(0);
}

bool WebViewImpl::executeJavaScript(const std::string& script, std::string& result)
{
	result.clear();
	return m_backend->evaluate(script, result);
}

void WebViewImpl::asyncExecuteJavaScript(const std::string& script)
{
	m_backend->evaluateAsync(WebViewScripts::asyncWrapper(script));
}

void WebViewImpl::tick(double now)
{
	if (m_fading)
	{
		if (m_fadeStart < 0)
			m_fadeStart = now;
		const double t = (now - m_fadeStart) / FADE_SECONDS;
		if (t >= 1)
		{
			m_alpha = 1;
			m_fading = false;
		}
		else
			m_alpha = m_fadeFrom + static_cast<float>((1 - m_fadeFrom) * std::max(t, 0.0));
		m_backend->setOpacity(m_alpha);
	}
	if (m_lastRefusalReport < 0)
		m_lastRefusalReport = now;
	else if (now - m_lastRefusalReport >= REFUSAL_REPORT_SECONDS)
	{
		m_lastRefusalReport = now;
		reportRefusals();
	}
	m_backend->poll();
}

void WebViewImpl::tickAll(double now)
{
	// A view may go away while another one's page runs: tick a copy, and
	// skip the views whose WebView is gone, as their pages would tell it.
	std::vector<lang::Ptr<WebViewImpl>> views(liveViews().begin(), liveViews().end());
	for (const lang::Ptr<WebViewImpl>& view : views)
		if (view->m_owner != nullptr)
			view->tick(now);
}

bool WebViewImpl::splitBundlePath(const std::string& path, std::string& folder, std::string& name,
	std::string& extension)
{
	const size_t slash = path.rfind('/');
	if (slash == std::string::npos)
		return false;
	const size_t dot = path.rfind('.');
	if (dot == std::string::npos || dot < slash)
		return false;
	folder = path.substr(0, slash);
	name = path.substr(slash + 1, dot - slash - 1);
	extension = path.substr(dot + 1);
	if (name.empty() || extension.empty())
		return false;
	size_t begin = 0;
	while (begin <= folder.size())
	{
		size_t end = std::min(folder.find('/', begin), folder.size());
		if (folder.compare(begin, end - begin, "..") == 0)
			return false;
		begin = end + 1;
	}
	return true;
}

std::string WebViewImpl::unescape(const std::string& text)
{
	std::string out;
	out.reserve(text.size());
	for (size_t i = 0; i < text.size(); ++i)
	{
		int high, low;
		if (text[i] == '%' && i + 2 < text.size() && (high = hexValue(text[i + 1])) >= 0 &&
			(low = hexValue(text[i + 2])) >= 0)
		{
			out += static_cast<char>(high * 16 + low);
			i += 2;
		}
		else
			out += text[i];
	}
	return out;
}

std::string WebViewImpl::originOf(const std::string& uri)
{
	const size_t colon = uri.find(':');
	if (colon == std::string::npos || colon == 0 || uri.compare(colon, 3, "://") != 0)
		return std::string();
	std::string scheme = uri.substr(0, colon);
	for (char& c : scheme)
		c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
	const size_t start = colon + 3;
	const size_t end = std::min(uri.find_first_of("/?#", start), uri.size());
	std::string authority = uri.substr(start, end - start);
	const size_t at = authority.rfind('@');
	if (at != std::string::npos)
		authority.erase(0, at + 1);
	for (char& c : authority)
		c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
	if ((scheme == "http" && authority.size() > 3 && authority.compare(authority.size() - 3, 3, ":80") == 0) ||
		(scheme == "https" && authority.size() > 4 && authority.compare(authority.size() - 4, 4, ":443") == 0))
		authority.erase(authority.rfind(':'));
	if (authority.empty() && scheme != "file")
		return std::string();
	return scheme + "://" + authority;
}

std::string WebViewImpl::fileUri(const std::string& path)
{
	static const char HEX[] = "0123456789ABCDEF";
	std::string uri = "file://";
	for (unsigned char c : path)
	{
		if (std::isalnum(c) || std::strchr("-._~/", c) != nullptr)
			uri += static_cast<char>(c);
		else
		{
			uri += '%';
			uri += HEX[c >> 4];
			uri += HEX[c & 15];
		}
	}
	return uri;
}

bool WebViewImpl::isTrusted(const std::string& uri) const
{
	if (!m_trustedFolder.empty())
		return uri.compare(0, m_trustedFolder.size(), m_trustedFolder) == 0 &&
			uri.find("/../") == std::string::npos;
	return !m_trustedOrigin.empty() && originOf(uri) == m_trustedOrigin;
}

lang::Ptr<WebViewImpl> WebViewImpl::keepSelf()
{
	return referenceCount() > 0 ? lang::Ptr<WebViewImpl>(this) : lang::Ptr<WebViewImpl>();
}

lang::Ptr<WebView> WebViewImpl::keepOwner()
{
	// A view nobody holds by reference would be deleted by our release.
	return m_owner->referenceCount() > 0 ? lang::Ptr<WebView>(m_owner) : lang::Ptr<WebView>();
}

bool WebViewImpl::decideNavigation(const std::string& url, bool linkClicked)
{
	lang::Ptr<WebViewImpl> self = keepSelf();
	lang::Ptr<WebView> owner = keepOwner();
	const size_t prefixLength = std::strlen(WebViewScripts::CALL_PREFIX);

	if (!takePageAction())
		return false;
	if (url.size() > WebViewScripts::MAX_CALL_BYTES && WebViewScripts::isCall(url.c_str()))
	{
		noteRefusal(OVERSIZED);
		return false;
	}
	if (startsWith(url, WebViewScripts::CALL_PREFIX))
	{
		std::string message;
		if (m_listener != nullptr && acceptCall(url.substr(prefixLength), message))
			m_listener->onWebViewCallFromJavaScript(unescape(message), *m_owner);
		return false;
	}
	if (startsWith(url, WebViewScripts::VIEW_CALL_PREFIX))
	{
		std::string name;
		if (acceptCall(url.substr(prefixLength), name))
			dispatchViewCall(name);
		return false;
	}
	if (!linkClicked || m_listener == nullptr)
		return true;

	const int decision = m_listener->onWebViewLinkClicked(url, *m_owner);
	if (decision == WebViewListener::DONT_LOAD_PAGE)
		return false;
	if (decision == WebViewListener::LOAD_PAGE_INTO_EXTERNAL_BROWSER)
	{
		if (!m_launcher)
			m_launcher = new Launcher;
		// The opener's answer may take seconds: it is not waited for here,
		// in the frame. Its failure is logged when it comes.
		if (!m_launcher->openURLWithoutWaiting(url))
			lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::WARNING,
				"The system browser did not open %s", url.c_str());
		return false;
	}
	return true;
}

bool WebViewImpl::acceptCall(const std::string& call, std::string& message)
{
	const bool tokenOk = !m_token.empty() && call.size() > m_token.size() &&
		call.compare(0, m_token.size(), m_token) == 0 && call[m_token.size()] == ':';
	if (!tokenOk || !isTrusted(m_backend->currentUri()))
	{
		noteRefusal(m_leaving ? LEFT : NOT_TRUSTED);
		return false;
	}
	message = call.substr(m_token.size() + 1);
	return true;
}

void WebViewImpl::oversizedCall()
{
	if (takePageAction())
		noteRefusal(OVERSIZED);
}

std::string WebViewImpl::pageName() const
{
	const std::string uri = m_backend->currentUri();
	std::string name = originOf(uri);
	if (name.empty())
		name = uri.substr(0, std::min(uri.find(':'), uri.size())) + ":";
	name.resize(std::min(name.size(), MAX_CALLER_LENGTH));
	return name;
}

void WebViewImpl::reportLoad(bool ok, const std::string& title)
{
	// Every request waiting (the load under way stands for some of them),
	// and the load under way when it is one the page started.
	const int owed = m_requestsWaiting + (m_loadUnreported && m_requestsAtStart == 0 ? 1 : 0);
	m_requestsWaiting = 0;
	m_requestsAtStart = 0;
	m_loadUnreported = false;
	if (owed > 0)
		tellLoads(owed - 1, m_backend->title(), ok, title);
	// Another word of an end told already, or the loss of a page the game
	// knows as not loaded, is not told.
	else if (m_loadedPageShown && !ok)
		tellLoads(0, std::string(), false, title);
}

bool WebViewImpl::takePageAction()
{
	// What an ended page still sends on its way out is dropped uncounted.
	if (m_pageEnded)
		return false;
	if (++m_pageActions <= s_pageActionBound)
		return true;
	// The page engine keeps part of each in this process until the page's
	// process ends: ending it gives that back, and stops the page. The next
	// process starts anew (see processEnded).
	m_pageActions = 0;
	m_pageEnded = true;
	m_token.clear();
	m_bridged = false;
	const std::string page = pageName();
	const bool requestGoesOn = m_backend->endPage();
	lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::WARNING,
		"The page %s sent the game more than %d navigations and calls since its process started: its process was "
		"ended, %s, and what it sent after is dropped",
		page.c_str(), s_pageActionBound,
		requestGoesOn ? "the game's request for another page goes to a new one" : "the page is reported as not loaded");
	if (requestGoesOn)
	{
		// The next page is the game's: it may send as much again.
		m_pageEnded = false;
		return false;
	}
	reportLoad(false, "");
	return false;
}

void WebViewImpl::processEnded()
{
	// What the page engine kept of the page's sendings went with its process.
	m_pageActions = 0;
}

void WebViewImpl::framePlaced(const std::string& origin)
{
	if (!takePageAction())
		return;
	// Enough for the frames of any page; past them the log says there are more.
	const size_t MAX_FRAME_ORIGINS = 8;
	const std::string shown = origin.substr(0, MAX_CALLER_LENGTH);
	if (m_frameOrigins.size() < MAX_FRAME_ORIGINS)
		m_frameOrigins.insert(shown);
	else if (m_frameOrigins.count(shown) == 0)
		m_moreFrameOrigins = true;
}

void WebViewImpl::noteRefusal(Refusal why)
{
	// Enough callers for any game; a page that goes through more origins
	// only to be logged again is counted with the rest.
	const size_t MAX_CALLERS = 64;
	++m_refusedCalls;
	// Once the game asked for another page, the page engine names that one:
	// the calls still come from the one shown.
	std::string caller = why == LEFT ? m_shownPage : pageName();
	// The call came from the page or from one of its frames: the page engine
	// does not tell which.
	std::string frames;
	for (const std::string& origin : m_frameOrigins)
		frames += (frames.empty() ? " or a frame in it of " : ", ") + origin;
	if (m_moreFrameOrigins)
		frames += " and others";
	caller += frames;
	auto known = m_unreportedRefusals.find({caller, why});
	if (known == m_unreportedRefusals.end() && m_unreportedRefusals.size() >= MAX_CALLERS)
		known = m_unreportedRefusals.emplace(std::make_pair("other pages", NOT_TRUSTED), 0).first;
	if (known != m_unreportedRefusals.end())
	{
		++known->second;
		return;
	}
	m_unreportedRefusals.emplace(std::make_pair(caller, why), 0);
	if (why == LEFT)
		lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::INFO,
			"Dropped a call from JavaScript of the page the game left for another (%s); more of its calls are "
			"counted",
			caller.c_str());
	else if (why == OVERSIZED)
		lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::WARNING,
			"Refused a call from JavaScript longer than %zu bytes, unread (%s); more of its calls are counted",
			WebViewScripts::MAX_CALL_BYTES, caller.c_str());
	else
		lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::WARNING,
			"Refused a call from JavaScript: the page or frame was not loaded by the game (%s); more of its calls "
			"are counted",
			caller.c_str());
}

void WebViewImpl::reportRefusals()
{
	for (auto& refusals : m_unreportedRefusals)
		if (refusals.second > 0)
		{
			if (refusals.first.second == LEFT)
				lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::INFO,
					"Dropped %d more calls from JavaScript of %s, a page the game left", refusals.second,
					refusals.first.first.c_str());
			else if (refusals.first.second == OVERSIZED)
				lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::WARNING,
					"Refused %d more calls from JavaScript of %s (longer than %zu bytes)", refusals.second,
					refusals.first.first.c_str(), WebViewScripts::MAX_CALL_BYTES);
			else
				lang::log::log(TAG, __FILE__, __func__, __LINE__, lang::log::WARNING,
					"Refused %d more calls from JavaScript of %s", refusals.second, refusals.first.first.c_str());
			refusals.second = 0;
		}
}

void WebViewImpl::dispatchViewCall(const std::string& name)
{
	const std::string ns = WebViewScripts::NAMESPACE;
	if (name == ns + ".show")
		show();
	else if (name == ns + ".hide")
		hide();
}

void WebViewImpl::offerBridge()
{
	m_offered = newToken();
	m_backend->setBridge(WebViewScripts::callNative(m_offered) + WebViewScripts::nativeInterface(m_offered), m_offered);
}

void WebViewImpl::loadStarted()
{
	// The page engine starts only the last of the requests it was asked for
	// before it took one: this load stands for all of them.
	m_loadUnreported = true;
	m_requestsAtStart = m_requestsWaiting;
	m_loadCommitted = false;
	m_titleAtStart = m_backend->title();
}

void WebViewImpl::loadCommitted()
{
	m_loadCommitted = m_loadUnreported;
	// The document the current token was given to is gone, with its frames.
	m_token.clear();
	m_bridged = false;
	m_frameOrigins.clear();
	m_moreFrameOrigins = false;
	m_shownPage = pageName();
}

void WebViewImpl::bridgePlaced(const std::string& token, const std::string& documentUri)
{
	// The token offered now, or the last one placed: a document made before
	// the newer script reached the page engine has that one, and replaced
	// the document that had it. Any older token belongs to a document that
	// is gone.
	if (token.empty() || (token != m_offered && token != m_placed))
		return;
	m_placed = token;
	m_leaving = false;
	m_token = isTrusted(documentUri) ? token : std::string();
	m_bridged = true;
	if (token == m_offered)
		offerBridge();
}

void WebViewImpl::loadFinished()
{
	// A document the bridge never reached cannot talk to the game: the
	// scripts hear of it as of a page that did not load.
	reportLoadEnd(m_bridged, m_bridged ? m_backend->title() : std::string());
}

void WebViewImpl::loadFailed(WebViewBackend::Failure failure)
{
	if (failure == WebViewBackend::LOAD_REFUSED)
		return;
	if (failure == WebViewBackend::LOAD_CANCELLED)
		reportLoadCancelled();
	else if (failure == WebViewBackend::LOAD_ABANDONED)
		reportLoad(false, "");
	else
		reportLoadEnd(false, "");
}

void WebViewImpl::reportLoadEnd(bool ok, const std::string& title)
{
	if (!m_loadUnreported)
	{
		// Another word of an end told already, or the loss of a page the
		// game knows as loaded; the requests waiting are still to start.
		if (m_loadedPageShown && !ok)
			tellLoads(0, std::string(), false, title);
		return;
	}
	const int dropped = std::max(m_requestsAtStart - 1, 0);
	m_requestsWaiting -= m_requestsAtStart;
	m_requestsAtStart = 0;
	m_loadUnreported = false;
	tellLoads(dropped, m_titleAtStart, ok, title);
}

void WebViewImpl::reportLoadCancelled()
{
	if (!m_loadUnreported)
		return;
	// A load whose document took the frame is the last of the requests
	// waiting at its start: the others were dropped. One cancelled before
	// may be the first of them, which the page engine had started before
	// the others came: they cancelled it, and are still to start.
	const int taken = m_loadCommitted ? m_requestsAtStart : std::min(m_requestsAtStart, 1);
	const int dropped = std::max(taken - 1, 0);
	m_requestsWaiting -= taken;
	m_requestsAtStart = 0;
	m_loadUnreported = false;
	tellLoads(dropped, m_titleAtStart, true, m_backend->title());
}

void WebViewImpl::tellLoads(int cancelled, const std::string& cancelledTitle, bool ok, const std::string& title)
{
	// The listener may ask for another page, or drop the view, in each call:
	// what is told is settled before. The view is held for one call at a
	// time: one dropped in a call goes as the call returns, its listener
	// with it, and hears nothing more.
	const std::string shown = cancelledTitle;
	const std::string own = title;
	m_loadedPageShown = ok;
	lang::Ptr<WebViewImpl> self = keepSelf();
	for (int i = 0; i <= cancelled; ++i)
	{
		if (m_listener == nullptr || m_owner == nullptr)
			return;
		lang::Ptr<WebView> owner = keepOwner();
		if (i < cancelled)
			m_listener->onWebViewPageLoaded(true, shown, *m_owner);
		else
			m_listener->onWebViewPageLoaded(ok, own, *m_owner);
	}
}

} // pf
