#include "TempAppData.h"

#include <pf/DeviceID.h>
#include <pf/DeviceInfo.h>
#include <util/SHA1.h>

#include <gtest/gtest.h>

#include <cctype>

namespace
{

const char MACHINE_A[] = "0123456789abcdef0123456789abcdef";
const char MACHINE_B[] = "fedcba9876543210fedcba9876543210";
// SHA-1 of the 11 characters "unavailable".
const char UNAVAILABLE_HASH[] = "1D5EE313D50A7F8AEDF787B5A6C029EF09906C69";

class DeviceIDTest : public ::testing::Test
{
protected:
	pftest::TempAppData dir;

	std::string hashOf(const std::string& machineIdFileContent)
	{
		dir.write("machine-id", machineIdFileContent);
		return pf::DeviceID(dir.path("machine-id")).getDeviceIDHash();
	}
};

bool isUpperHex40(const std::string& s)
{
	if (s.size() != 40)
		return false;
	for (char c : s)
		if (!std::isdigit(static_cast<unsigned char>(c)) && !(c >= 'A' && c <= 'F'))
			return false;
	return true;
}

TEST_F(DeviceIDTest, StableForOneMachineAndDifferentForAnother)
{
	const std::string a = hashOf(std::string(MACHINE_A) + "\n");
	EXPECT_TRUE(isUpperHex40(a)) << a;
	EXPECT_EQ(a, hashOf(std::string(MACHINE_A) + "\n"));
	EXPECT_EQ(a, pf::DeviceID(dir.path("machine-id")).getDeviceIDHash());
	// Case and a missing line end do not change the machine.
	std::string upper = MACHINE_A;
	for (char& c : upper)
		c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
	EXPECT_EQ(a, hashOf(upper));

	const std::string b = hashOf(std::string(MACHINE_B) + "\n");
	EXPECT_NE(a, b);
	EXPECT_NE(UNAVAILABLE_HASH, a);

	// Application-specific: not the plain hash of the machine ID.
	EXPECT_NE(util::SHA1::hash(std::string(MACHINE_A)), a);
	EXPECT_NE(util::SHA1::hash(std::string(MACHINE_A) + "\n"), a);
}

TEST_F(DeviceIDTest, NoUsableMachineIdGivesTheHashOfUnavailable)
{
	const std::string contents[] = {
		"",
		"uninitialized\n",
		"0123456789abcdef0123456789abcde\n",   // 31 digits
		"0123456789abcdef0123456789abcdef0\n", // 33 digits
		"0123456789abcdef0123456789abcdeg\n",  // not hexadecimal
	};
	for (const std::string& content : contents)
	{
		SCOPED_TRACE(content);
		EXPECT_EQ(UNAVAILABLE_HASH, hashOf(content));
	}
	EXPECT_EQ(UNAVAILABLE_HASH, pf::DeviceID(dir.path("no-such-file")).getDeviceIDHash());
}

TEST(DeviceInfoTest, ReportsAModelAndTheConfiguredVersion)
{
	pf::DeviceInfo info;
	EXPECT_FALSE(info.getModel().empty());
	EXPECT_FALSE(info.getOSVersion().empty());
}

} // namespace
