/*
 * Checks how framework::StdoutLogger formats log events and that it prints only while an instance
 * exists. An event with no file prints just its message, an empty tag gives "[PRIORITY]: message",
 * and a tag gives "[PRIORITY] (Tag): message".
 */
#include <framework/StdoutLogger.h>
#include <gtest/gtest.h>

namespace
{

TEST(StdoutLogger, ThreeFormats)
{
	framework::StdoutLogger logger;
	lang::log::Event bare;
	bare.file = nullptr;
	bare.priority = lang::log::ERROR;
	bare.tag = "Tag";
	bare.message = "as is";

	testing::internal::CaptureStdout();
	logger.onLogEvent(bare);
	lang::log::log("", __FILE__, __FUNCTION__, __LINE__, lang::log::WARNING, "no tag %d", 1);
	lang::log::log("Shell", __FILE__, __FUNCTION__, __LINE__, lang::log::INFO, "with %s", "tag");
	// CaptureStdout redirects the descriptor, so buffered printf output must be flushed before the
	// capture is read.
	fflush(stdout);
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "as is[WARNING]: no tag 1\n[INFO] (Shell): with tag\n");
}

TEST(StdoutLogger, PrintsOnlyWhileItExists)
{
	testing::internal::CaptureStdout();
	{
		framework::StdoutLogger logger;
	}
	lang::log::log("Shell", __FILE__, __FUNCTION__, __LINE__, lang::log::INFO, "nobody listens");
	fflush(stdout);
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

} // namespace
