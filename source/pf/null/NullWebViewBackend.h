/*
 * Backs a web view where there is no display: every call does nothing, endPage and both
 * evaluations report false with no result, and title and currentUri are empty, so callers keep
 * running without any output.
 */
#ifndef PF_NULL_NULLWEBVIEWBACKEND_H
#define PF_NULL_NULLWEBVIEWBACKEND_H

#include "../detail/WebViewBackend.h"

namespace pf
{

/** Without a display: loads nothing, shows nothing, runs no script. */
class NullWebViewBackend : public WebViewBackend
{
public:
	void loadUri(const std::string&) override {}
	void loadHtml(const std::string&, const std::string&) override {}
	void reload() override {}
	bool endPage() override { return false; }
	void setOpacity(float) override {}
	bool evaluate(const std::string&, std::string&) override { return false; }
	void evaluateAsync(const std::string&) override {}
	void setBridge(const std::string&, const std::string&) override {}
	std::string title() const override { return std::string(); }
	std::string currentUri() const override { return std::string(); }
	void poll() override {}
};

} // pf

#endif
