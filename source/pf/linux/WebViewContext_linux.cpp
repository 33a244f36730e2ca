#include "WebViewContext_linux.h"
#include "WebProcessWatch_linux.h"
#include "WebViewGuards_linux.h"
#include "WebViewSignal_linux.h"

#include <io/AppDataFolder.h>
#include <io/detail/Roots.h>
#include <lang/log.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace pf
{

namespace
{

void closeFolder(gpointer descriptor)
{
	::close(GPOINTER_TO_INT(descriptor) - 1);
}

// The folder "webkit" of the data root is reached as every other file of it:
// from the folder the run holds, wherever it has moved, never through a link
// put at "webkit". The folder is held open as long as the page engine may
// use it, and the engine's processes (children of this one, of the same
// user) reach it through this process's descriptor. Where it cannot be used
// the pages keep their data for the run only, and the log says why.
WebKitWebsiteDataManager* websiteDataManager()
{
	const char* const NAME = "webkit";
	int folder = io::AppDataFolder::openFolder(NAME, 0700);
	int error = errno;
	// The engine gives no word of a folder it may not write: it keeps nothing.
	if (folder >= 0 && ::faccessat(folder, ".", R_OK | W_OK | X_OK, AT_EACCESS) != 0)
	{
		error = errno;
		::close(folder);
		folder = -1;
	}
	if (folder < 0)
	{
		if (error == ENOTDIR)
			lang::log::log(WebViewSignal::TAG, __FILE__, __func__, __LINE__, lang::log::WARNING,
				"The pages' storage and caches last for this run only: %s is no folder (a link there is not "
				"followed)",
				io::AppDataFolder::pathOf(NAME).c_str());
		else
			lang::log::log(WebViewSignal::TAG, __FILE__, __func__, __LINE__, lang::log::WARNING,
				"The pages' storage and caches last for this run only: %s cannot be used (%s, errno %d)",
				io::AppDataFolder::pathOf(NAME).c_str(), std::strerror(error), error);
		return webkit_website_data_manager_new_ephemeral();
	}
	const std::string base = "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(folder);
	const std::string cache = base + "/cache";
	WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
		"base-data-directory", base.c_str(), "base-cache-directory", cache.c_str(), nullptr);
	g_object_set_data_full(G_OBJECT(data), "quarry-webkit-folder", GINT_TO_POINTER(folder + 1), closeFolder);
	return data;
}

// WebKit's memory settings at the limit: see WebViewContext::MEMORY_LIMIT_MB.
WebKitMemoryPressureSettings* memoryLimit()
{
	WebKitMemoryPressureSettings* memory = webkit_memory_pressure_settings_new();
	webkit_memory_pressure_settings_set_memory_limit(memory, WebViewContext::MEMORY_LIMIT_MB);
	// Each threshold must lie between its neighbours when it is set.
	webkit_memory_pressure_settings_set_strict_threshold(memory, 0.75);
	webkit_memory_pressure_settings_set_conservative_threshold(memory, 0.5);
	webkit_memory_pressure_settings_set_kill_threshold(memory, 1);
	// WebKit reads the memory every 30 s unless told otherwise: a page
	// allocating 100 MB/s would pass the limit by gigabytes meanwhile.
	webkit_memory_pressure_settings_set_poll_interval(memory, 0.5);
	return memory;
}

// The views' web processes held to the memory limit, and no download ever saved.
WebKitWebContext* newContext(WebKitWebsiteDataManager* data)
{
	WebKitMemoryPressureSettings* memory = memoryLimit();
	WebKitWebContext* context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data,
		"memory-pressure-settings", memory, nullptr));
	webkit_memory_pressure_settings_free(memory);
	g_signal_connect(context, "download-started", G_CALLBACK(WebViewGuards::refuseDownload), nullptr);
	return context;
}

} // namespace

WebKitWebContext* WebViewContext::forDataRoot()
{
	static WebKitWebContext* s_context = nullptr;
	static std::string s_base;
	std::error_code ignored;
	const std::string root = io::detail::appdataPath();
	const std::string base =
		(std::filesystem::absolute(root.empty() ? "." : root, ignored) / "webkit").lexically_normal().string();
	if (s_context == nullptr)
	{
		// The network process that serves the pages keeps what they hand it
		// (a page can make it hold gigabytes of blobs): it is held to the
		// same limit. The setting reaches the network processes started
		// after it, so it comes before the first.
		WebKitMemoryPressureSettings* memory = memoryLimit();
		webkit_website_data_manager_set_memory_pressure_settings(memory);
		webkit_memory_pressure_settings_free(memory);
	}
	if (s_context == nullptr || base != s_base)
	{
		if (s_context != nullptr)
		{
			WebProcessWatch::retireNetworkProcesses();
			g_object_unref(s_context);
		}
		WebKitWebsiteDataManager* data = websiteDataManager();
		s_context = newContext(data);
		g_object_unref(data);
		s_base = base;
	}
	return s_context;
}

} // pf
