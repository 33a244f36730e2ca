#ifndef TESTS_PF_FAKEWEBVIEWBACKEND_H
#define TESTS_PF_FAKEWEBVIEWBACKEND_H

#include "pf/detail/WebViewBackend.h"

#include <io/detail/Roots.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace pftest
{

/**
 * Records what the view asks of its page engine; the test plays the page's
 * part through client() and commit(). Each load puts a new document in at
 * once, which gets the bridge. The last one made is FakeWebViewBackend::last.
 */
class FakeWebViewBackend : public pf::WebViewBackend
{
public:
	static inline FakeWebViewBackend* last = nullptr;

	Client* client;
	int x, y, width, height;
	std::vector<std::string> uris;
	std::string html;
	std::string baseUri;
	int reloads = 0;
	/** How often the view ended the page shown. */
	int endedPages = 0;
	int polls = 0;
	float opacity = -1;
	std::string uri;
	/** The title of the page shown, as the page engine tells it. */
	std::string pageTitle = "Page title";
	bool hasTitle = true;
	/** Values of the scripts evaluate() knows. */
	std::map<std::string, std::string> values;
	/** What ran in the page: each document's bridge script, each script evaluated. */
	std::vector<std::string> evaluated;
	/** The scripts the view waited for. */
	std::vector<std::string> waitedFor;
	std::vector<std::string> evaluatedAsync;
	/** The bridge script that new documents get, and its token. */
	std::string bridge;
	std::string bridgeToken;
	/** False: new documents do not get the bridge, as in a page engine that failed to put it in. */
	bool placesBridge = true;
	/** False: a load's document comes only when the test commits it, as from a page engine busy elsewhere. */
	bool commitsAtOnce = true;

	FakeWebViewBackend(int x, int y, int width, int height, Client* client) :
		client(client), x(x), y(y), width(width), height(height)
	{
		last = this;
	}
	~FakeWebViewBackend() override
	{
		if (last == this)
			last = nullptr;
	}

	/** A load starts, and its new document at uri takes the main frame and gets the bridge before its own scripts. */
	void commit()
	{
		client->loadStarted();
		client->loadCommitted();
		if (!placesBridge)
			return;
		evaluated.push_back(bridge);
		client->bridgePlaced(bridgeToken, uri);
	}

	void loadUri(const std::string& u) override
	{
		uris.push_back(u);
		// As the page engine does: the URI asked for is the view's from the ask on.
		uri = u;
		pendingUri = u;
		if (commitsAtOnce)
			commitPending();
	}

	/** The document of the last load asked for takes the main frame. */
	void commitPending()
	{
		uri = pendingUri;
		commit();
	}
	std::string pendingUri;
	void loadHtml(const std::string& h, const std::string& base) override
	{
		html = h;
		baseUri = base;
		uri = base;
		commit();
	}
	void reload() override
	{
		++reloads;
		pendingUri = uri;
		if (commitsAtOnce)
			commitPending();
	}
	bool endPage() override
	{
		++endedPages;
		return false;
	}
	void setOpacity(float alpha) override { opacity = alpha; }
	void setBridge(const std::string& script, const std::string& token) override
	{
		bridge = script;
		bridgeToken = token;
	}
	std::string title() const override { return hasTitle ? pageTitle : std::string(); }
	bool evaluate(const std::string& script, std::string& result) override
	{
		evaluated.push_back(script);
		waitedFor.push_back(script);
		auto it = values.find(script);
		if (it == values.end())
			return false;
		result = it->second;
		return true;
	}
	void evaluateAsync(const std::string& script) override { evaluatedAsync.push_back(script); }
	std::string currentUri() const override { return uri; }
	void poll() override { ++polls; }

	/** The token in a bridge script's calls to the listener. */
	static std::string bridgeTokenOf(const std::string& script)
	{
		const size_t start = script.find("js-call:");
		const size_t end = script.find(':', start + 8);
		return start == std::string::npos || end == std::string::npos ? std::string()
																	   : script.substr(start + 8, end - start - 8);
	}

	static pf::WebViewBackend* make(int x, int y, int width, int height, Client* client)
	{
		return new FakeWebViewBackend(x, y, width, height, client);
	}
};

/** Every view made while it lives gets a fake page engine. */
class UseFakeWebViews
{
public:
	UseFakeWebViews() : m_previous(pf::WebViewBackend::setFactory(&FakeWebViewBackend::make)) {}
	~UseFakeWebViews() { pf::WebViewBackend::setFactory(m_previous); }

private:
	pf::WebViewBackend::Factory m_previous;
};

/** A scratch bundle root with files written by the test. */
class ScratchBundle
{
public:
	ScratchBundle() : m_old(io::detail::bundlePath())
	{
		char pattern[] = "/tmp/quarry-webview-XXXXXX";
		if (!::mkdtemp(pattern))
			throw std::runtime_error("mkdtemp failed");
		m_dir = pattern;
		io::detail::setBundlePath(m_dir);
	}
	~ScratchBundle()
	{
		io::detail::setBundlePath(m_old);
		std::error_code ignored;
		std::filesystem::remove_all(m_dir, ignored);
	}
	const std::string& dir() const { return m_dir; }
	void write(const std::string& name, const std::string& data) const
	{
		std::filesystem::create_directories(std::filesystem::path(m_dir + "/" + name).parent_path());
		std::ofstream(m_dir + "/" + name, std::ios::binary) << data;
	}

private:
	std::string m_old;
	std::string m_dir;
};

} // pftest

#endif
