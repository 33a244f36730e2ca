/*
 * Tests DeviceID and DeviceInfo against files written into a scratch folder. Each DeviceID test
 * writes a machine-id file through the fixture and reads back the 40-character hash. It checks
 * that the hash is stable, ignores case and a missing line end, and differs between machines.
 * Unusable or missing contents must give the hash of "unavailable". The DeviceInfo tests compare
 * the reported version and model with what the shell and uname say on the running machine. They
 * then feed release descriptions to show that VERSION_ID wins and that the kernel release is the
 * fallback.
 */
#include "TempAppData.h"

#include <pf/DeviceID.h>
#include <pf/DeviceInfo.h>
#include <util/SHA1.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>

namespace
{

// Two 32-digit hex IDs, the form the tests treat as usable; the cases below with 31 or 33 digits
// or a non-hex digit are not.
const char MACHINE_A[] = "0123456789abcdef0123456789abcdef";
const char MACHINE_B[] = "fedcba9876543210fedcba9876543210";
// SHA-1 of the 11 characters "unavailable".
const char UNAVAILABLE_HASH[] = "1D5EE313D50A7F8AEDF787B5A6C029EF09906C69";

class DeviceIDTest : public ::testing::Test
{
protected:
	pftest::TempAppData dir;

	// Each call overwrites the same machine-id file, so a later DeviceID on that path reads
	// whatever was written last.
	std::string hashOf(const std::string& machineIdFileContent)
	{
		dir.write("machine-id", machineIdFileContent);
		return pf::DeviceID(dir.path("machine-id")).getDeviceIDHash();
	}
};

// Lowercase a-f fails here, so the check also pins the hash to uppercase.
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
	// A fresh DeviceID on the unchanged file must give the same hash, so the result does not
	// depend on the instance.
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
	// Neither the bare ID nor the ID with its line end hashes to the device hash, so the device
	// hash is not plain SHA-1 of the file's text.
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
	// A missing file falls back exactly as unusable contents do.
	EXPECT_EQ(UNAVAILABLE_HASH, pf::DeviceID(dir.path("no-such-file")).getDeviceIDHash());
}

// What the machine itself says, through the shell and uname: the release
// description is a shell fragment, so sourcing it is its reference reading.
std::string machineSays(const char* command)
{
	std::string out;
	FILE* p = ::popen(command, "r");
	if (!p)
		return out;
	char buf[256];
	for (size_t n; (n = std::fread(buf, 1, sizeof(buf), p)) > 0;)
		out.append(buf, n);
	::pclose(p);
	// Only trailing line feeds go, so shell output such as "x86_64\n" compares equal to the
	// getter's plain value.
	while (!out.empty() && out.back() == '\n')
		out.pop_back();
	return out;
}

TEST(DeviceInfoTest, TheVersionIsTheRunningSystemsAsTheMachineSaysIt)
{
	std::string expected = machineSays("if [ -r /etc/os-release ]; then . /etc/os-release; "
									   "elif [ -r /usr/lib/os-release ]; then . /usr/lib/os-release; fi; "
									   "printf %s \"$VERSION_ID\"");
	// With no readable release file or an empty VERSION_ID, the kernel release is expected,
	// matching the fallback checked below.
	if (expected.empty())
		expected = machineSays("uname -r");
	ASSERT_FALSE(expected.empty());
	pf::DeviceInfo info;
	EXPECT_EQ(expected, info.getOSVersion());
	EXPECT_EQ(machineSays("uname -m"), info.getModel());
}

TEST(DeviceInfoTest, VersionFromTheReleaseDescriptionElseTheKernel)
{
	pftest::TempAppData dir;
	const std::string kernel = machineSays("uname -r");
	// Double-quoted, bare and single-quoted values with CRLF all give the version; a commented
	// line, an empty value or an empty file give the kernel release.
	const struct
	{
		const char* description;
		std::string version;
	} cases[] = {
		{"NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\nVERSION=\"12 (bookworm)\"\n", "12"},
		{"VERSION_ID=22.04\n", "22.04"},
		{"VERSION_ID='3.19.1'\r\n", "3.19.1"},
		{"# VERSION_ID=9\nID=arch\n", kernel},   // a rolling release has no version
		{"VERSION_ID=\"\"\n", kernel},
		{"", kernel},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.description);
		dir.write("os-release", c.description);
		// Each case rewrites the one file and reads it through a new DeviceInfo.
		EXPECT_EQ(c.version, pf::DeviceInfo(dir.path("os-release")).getOSVersion());
	}
	EXPECT_EQ(kernel, pf::DeviceInfo(dir.path("no-such-file")).getOSVersion());
}

} // namespace
