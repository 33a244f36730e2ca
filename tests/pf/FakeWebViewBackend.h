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
 * part through client(). The last one made is FakeWebViewBackend::last.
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
	int polls = 0;
	float opacity = -1;
	std::string uri;
	std::string title = "Page title";
	bool hasTitle = true;
	/** Values of scripts other than document.title. */
	std::map<std::string, std::string> values;
	std::vector<std::string> evaluated;
	std::vector<std::string> evaluatedAsync;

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

	void loadUri(const std::string& u) override
	{
		uris.push_back(u);
		uri = u;
	}
	void loadHtml(const std::string& h, const std::string& base) override
	{
		html = h;
		baseUri = base;
		uri = base;
	}
	void reload() override { ++reloads; }
	void setOpacity(float alpha) override { opacity = alpha; }
	bool evaluate(const std::string& script, std::string& result) override
	{
		evaluated.push_back(script);
		if (script == "document.title")
		{
			result = title;
			return hasTitle;
		}
		auto it = values.find(script);
		if (it == values.end())
			return false;
		result = it->second;
		return true;
	}
	void evaluateAsync(const std::string& script) override { evaluatedAsync.push_back(script); }
	std::string currentUri() const override { return uri; }
	void poll() override { ++polls; }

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
