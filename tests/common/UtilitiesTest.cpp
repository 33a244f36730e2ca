// The scripts' small helpers: integer bit operations, dates and time
// differences, JSON in and out of global tables, Base64.

#include "GameLuaFixture.h"
#include <util/BaseN.h>
#include <cstdlib>
#include <ctime>

namespace coretest
{
namespace
{

// Adds nothing to GameLuaFixture; TimeTest derives from it to wrap the same Lua setup in its zone
// handling.
class UtilitiesTest : public GameLuaFixture
{
};

TEST_F(UtilitiesTest, BitwiseOperationsTruncateTowardZero)
{
	struct Case
	{
		const char* call;
		const char* result;
	};
	// Each argument is cut toward zero before the bit operation. So 6.9 & 3.2 is 6 & 3 = 2, and
	// -1.5 | 4 is -1 | 4 = -1. -6.9 & 7 is -6 & 7, which in two's complement (...11010) keeps 010
	// = 2. A NaN from 0/0 becomes 0.
	const Case cases[] = {
		{"performBitwiseAnd(6.9, 3.2)", "2"},
		{"performBitwiseOr(-1.5, 4)", "-1"},
		{"performBitwiseAnd(-6.9, 7)", "2"},
		{"performBitwiseOr(8, 1.99)", "9"},
		{"performBitwiseAnd(0/0, 7)", "0"},
		{"performBitwiseOr(1e30, 0) == 2^31 - 1", "true"}, // saturated, then rounded to a float
	};
	for (const Case& c : cases)
		EXPECT_EQ(c.result, eval(c.call)) << c.call;
	// A numeric string is not taken as a number here, unlike the hour field of a time table below,
	// so the call must end in an error.
	EXPECT_NE("no exception", errorOf("performBitwiseAnd('6', 3)"));
}

// Time tables are local time: these tests set the zone themselves.
class TimeTest : public UtilitiesTest
{
protected:
	// TZ is saved before it is switched, so the zone is already UTC when the base fixture sets up.
	void SetUp() override
	{
		const char* zone = std::getenv("TZ");
		m_hadZone = zone != nullptr;
		if (zone)
			m_zone = zone;
		setZone("UTC");
		UtilitiesTest::SetUp();
	}

	void TearDown() override
	{
		UtilitiesTest::TearDown();
		// An unset TZ is removed again rather than set to an empty value, since the C library does
		// not read an empty TZ as an unset one.
		if (m_hadZone)
			setenv("TZ", m_zone.c_str(), 1);
		else
			unsetenv("TZ");
		tzset();
	}

	// setenv alone does not change the zone the C library has loaded; tzset makes later local-time
	// conversions use it.
	static void setZone(const char* zone)
	{
		setenv("TZ", zone, 1);
		tzset();
	}

private:
	bool m_hadZone = false;
	std::string m_zone;
};

TEST_F(TimeTest, DifferencesOfTimeTables)
{
	struct Case
	{
		const char* zone;
		const char* first;
		const char* second;
		const char* difference;
		const char* seconds;
	};
	// 2024 is a leap year, so in the first case Feb 28 23:59:59 to Mar 1 01:01:00 is 1 day, 1
	// hour, 1 minute and 1 second. That is 86400 + 3600 + 60 + 1 = 90061 seconds, and the seconds
	// column is first minus second, hence -90061.
	const Case cases[] = {
		{"UTC", "{year = 2024, month = 2, day = 28, hour = 23, minutes = 59, seconds = 59}",
			"{year = 2024, month = 3, day = 1, hour = 1, minutes = 1, seconds = 0}", "1 1 1 1", "-90061"},
		// Missing clock fields mean midnight; a numeric string counts.
		{"UTC", "{year = 2023, month = 12, day = 31}", "{year = 2024, month = 1, day = 1, hour = '1'}",
			"1 1 0 0", "-90000"},
		// Fields out of range carry over: month 13 is January of the next year.
		{"UTC", "{year = 2023, month = 13, day = 1, hour = 12.9}", "{year = 2024, month = 1, day = 1}",
			"0 12 0 0", "43200"},
		// Daylight saving plays no part: both times count as standard time.
		{"CET-1CEST,M3.5.0,M10.5.0/3", "{year = 2024, month = 3, day = 31, hour = 12}",
			"{year = 2024, month = 3, day = 30, hour = 12}", "1 0 0 0", "86400"},
	};
	// In the third case month 13 of 2023 lands on 1 January 2024 and hour 12.9 is cut to 12, so
	// the first time is 12 hours (43200 seconds) after the second.
	for (const Case& c : cases)
	{
		setZone(c.zone);
		run(std::string("a = ") + c.first + " b = " + c.second);
		run("d = getTimeDifference(a, b) e = getTimeDifference(b, a)");
		const std::string both = eval("d.days .. ' ' .. d.hours .. ' ' .. d.minutes .. ' ' .. d.seconds") + " / " +
			eval("e.days .. ' ' .. e.hours .. ' ' .. e.minutes .. ' ' .. e.seconds");
		// getTimeDifference gives the same unsigned split in either order, so d and e must both
		// read as the case's difference.
		EXPECT_EQ(std::string(c.difference) + " / " + c.difference, both) << c.first;
		EXPECT_EQ(c.seconds, eval("getTimeDifferenceInSeconds(a, b)")) << c.first;
		// Swapping the arguments negates the seconds: a leading minus is stripped, otherwise one
		// is added, so -90061 expects 90061.
		EXPECT_EQ(c.seconds[0] == '-' ? std::string(c.seconds + 1) : "-" + std::string(c.seconds),
			eval("getTimeDifferenceInSeconds(b, a)"))
			<< c.first;
	}
	setZone("UTC");
	EXPECT_NE("no exception", errorOf("getTimeDifference({}, 5)"));
	EXPECT_NE("no exception", errorOf("getTimeDifferenceInSeconds('x', {})"));
}

TEST_F(TimeTest, CurrentTimeAndHours)
{
	// The call is bracketed by two clock reads, so if the second ticks over during it, the Lua
	// time still matches one of them.
	const std::time_t before = std::time(nullptr);
	run("now = getCurrentTime() hours = GetDate()");
	const std::time_t after = std::time(nullptr);

	const std::string seen = eval("now.year .. '-' .. now.month .. '-' .. now.day .. ' ' .. now.hour .. ':' .. "
								  "now.minutes .. ':' .. now.seconds");
	// TimeTest sets UTC, so gmtime_r gives the same fields the script sees. tm_year counts from
	// 1900 and tm_mon from 0, and nothing is zero-padded, as Lua's concatenation writes numbers.
	auto format = [](std::time_t t) {
		std::tm utc = {};
		gmtime_r(&t, &utc);
		return std::to_string(utc.tm_year + 1900) + "-" + std::to_string(utc.tm_mon + 1) + "-" +
			std::to_string(utc.tm_mday) + " " + std::to_string(utc.tm_hour) + ":" + std::to_string(utc.tm_min) + ":" +
			std::to_string(utc.tm_sec);
	};
	EXPECT_TRUE(seen == format(before) || seen == format(after)) << seen;

	const float hours = game->getNumber("hours");
	// GetDate counts whole hours since the epoch by integer division, so t = 7199 gives 1. It is
	// read back as a float, so the expected values are converted too.
	EXPECT_TRUE(hours == static_cast<float>(before / 3600) || hours == static_cast<float>(after / 3600)) << hours;
	EXPECT_EQ("false", eval("checkDirectory('scripts')"));
}

TEST_F(UtilitiesTest, JSONIntoAndOutOfGlobalTables)
{
	run("saved = {keep = 1, drop = 2, nested = {old = true}}");
	// The import merges at the top level only: unmentioned keys stay, a JSON null deletes a key,
	// and a nested object replaces the old table whole, so nested.old is gone. JSON arrays become
	// 1-based tables.
	run("importJSONToLuaTable('{\"drop\": null, \"added\": \"x\", \"nested\": {\"new\": [1, 2]}}', 'saved')");
	EXPECT_EQ("1", eval("saved.keep"));
	EXPECT_EQ("nil", eval("saved.drop"));
	EXPECT_EQ("x", eval("saved.added"));
	EXPECT_EQ("nil", eval("saved.nested.old"));
	EXPECT_EQ("2", eval("saved.nested.new[2]"));

	// Text that does not parse changes nothing.
	EXPECT_NE(std::string::npos, errorOf("importJSONToLuaTable('{\"keep\": 5, ', 'saved')").find("JSON parsing failed here: "));
	EXPECT_EQ("1", eval("saved.keep"));
	// A global that is no table is left alone.
	run("importJSONToLuaTable('{\"a\": 1}', 'missing')");
	EXPECT_EQ("nil", eval("missing"));

	run("list = {10, 'ten'}");
	EXPECT_EQ("[10,\"ten\"]", eval("exportLuaTableAsJSON('list')"));
	EXPECT_EQ("", eval("exportLuaTableAsJSON('missing')"));

	run("old = {a = 1, b = 2, same = {x = 1}} new = {a = 1, c = 3, same = {x = 1}}");
	// The diff lists keys dropped from the first table as null and keys added or changed with
	// their new value. Equal keys, even equal nested tables, are left out.
	EXPECT_EQ("{\"b\":null,\"c\":3}", eval("GetJSONDiff('old', 'new')"));
	EXPECT_EQ("{}", eval("GetJSONDiff('old', 'old')"));
	EXPECT_EQ("{}", eval("GetJSONDiff('old', 'missing')"));
}

TEST_F(UtilitiesTest, Base64RoundTrip)
{
	std::string bytes;
	for (int b = 0; b < 256; ++b)
		bytes += static_cast<char>(b);
	const util::BaseN<3, 4> urlSafe("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_");
	std::string encoded = urlSafe.encode(bytes);
	// These asserts make sure the 256 bytes really produce both URL-safe characters, so decoding
	// them is exercised.
	ASSERT_NE(std::string::npos, encoded.find('-'));
	ASSERT_NE(std::string::npos, encoded.find('_'));
	// Line breaks as mail and PEM text carry them.
	for (size_t at = 76; at < encoded.size(); at += 78)
		encoded.insert(at, "\r\n");

	// The breaks go in after every 76 encoded characters; the step is 78 because each insertion
	// adds two bytes. decodeBase64 must skip them to give back all 256 bytes.
	game->setString("encoded", encoded);
	run("decoded = decodeBase64(encoded)");
	EXPECT_EQ(bytes, game->getString("decoded"));

	// "=" ends the input.
	EXPECT_EQ("ab", eval("decodeBase64('YWI=YWI')"));
	// A '+' from the standard alphabet is rejected with BaseN's error.
	EXPECT_NE(std::string::npos, errorOf("decodeBase64('YW+I')").find("BaseN::decode: Bad character in input: 43"));
}

} // namespace
} // coretest
