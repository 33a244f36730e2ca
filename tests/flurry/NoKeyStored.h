#ifndef TESTS_FLURRY_NOKEYSTORED_H
#define TESTS_FLURRY_NOKEYSTORED_H

#include "lang/RecordingListener.h"
#include "pf/TempAppData.h"
#include <flurry/FlurryKeys.h>
#include <gtest/gtest.h>
#include <filesystem>
#include <string>

namespace flurrytest
{

/** No analytics key stands in any file of the app data or in any message logged. */
inline void expectNoKeyStored(const pftest::TempAppData& appData, RecordingListener& log)
{
	for (const char* key : {flurry::FlurryKeys::IPAD_LITE, flurry::FlurryKeys::IPAD})
	{
		for (const auto& entry : std::filesystem::recursive_directory_iterator(appData.dir()))
		{
			if (!entry.is_regular_file())
				continue;
			EXPECT_EQ(std::string::npos, appData.read(entry.path().lexically_relative(appData.dir())).find(key))
				<< entry.path();
		}
		for (const lang::log::Event& event : log.events())
			EXPECT_EQ(std::string::npos, event.message.find(key)) << event.message;
	}
}

} // namespace flurrytest

#endif
