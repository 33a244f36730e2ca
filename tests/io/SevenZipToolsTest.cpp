// Archives made by the tools that write 7z files (7-Zip's 7zz and 7zr,
// p7zip's 7z and 7za, py7zr, libarchive's bsdtar), of a folder and from
// pipes, with each method and filter the decoder reads and some it does not.
// Every entry is what 7-Zip itself extracts, byte for byte; the entries of a
// method the decoder does not read fail with its code for that, while the
// archive still opens and lists them.

#include "io/ZipFile7Zip.h"
#include "support/BoundedWait.h"
#include "support/ChildProcess.h"
#include "support/FileText.h"
#include "support/SevenZipForge.h"
#include <io/ByteArrayInputStream.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{

namespace fs = std::filesystem;

const int SZ_UNSUPPORTED = 4;
const int SZ_NO_ARCHIVE = 17;

struct ToolCase
{
	const char* name;
	// Run by the shell in the folder of the files; {A} is the archive.
	const char* command;
	// 0, or the code the archive is refused with.
	int open = 0;
	// 0, or the code every entry fails with (an empty one may read).
	int entries = 0;
	// The reference extraction's password.
	const char* password = nullptr;
	// What the reason of a failed entry, or of a refused archive, names.
	const char* reason = nullptr;
};

void PrintTo(const ToolCase& c, std::ostream* os)
{
	*os << c.command;
}

void writeFile(const fs::path& path, const std::string& text)
{
	fs::create_directories(path.parent_path());
	std::ofstream(path, std::ios::binary) << text;
}

std::string replaced(std::string text, const std::string& what, const std::string& with)
{
	for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
		text.replace(at, what.size(), with);
	return text;
}

struct Outcome
{
	bool ended = false;
	int status = 0;
	std::string log;
};

// A shell command in folder, its output kept; bounded, so a tool that
// hangs fails the test with its command.
Outcome run(const std::string& command, const fs::path& folder, const fs::path& log)
{
	const std::string script = "cd '" + folder.string() + "' && " + command;
	const char* argv[] = {"/bin/sh", "-c", script.c_str(), nullptr};
	testsupport::ChildProcess shell = testsupport::ChildProcess::start(const_cast<char**>(argv), environ, log);
	Outcome outcome;
	outcome.ended = shell.wait(testsupport::HANG_BOUND, &outcome.status);
	outcome.log = testsupport::readFile(log);
	return outcome;
}

class SevenZipTools : public ::testing::TestWithParam<ToolCase>
{
public:
	// The files every archive is made of: level text, machine code (for the
	// branch filters), random bytes, zeros, a size that is not a multiple
	// of 4, an empty file, nested and empty folders, a name outside ASCII;
	// beside them a folder of 10,000 small files.
	static void SetUpTestSuite()
	{
		char pattern[] = "/tmp/quarry-7z-tools-XXXXXX";
		ASSERT_NE(nullptr, mkdtemp(pattern));
		s_root = pattern;
		const fs::path files = s_root / "files";
		std::string text;
		for (int i = 0; text.size() < 300000; ++i)
			text += "block" + std::to_string(i) + " = { x = " + std::to_string(i * 7 % 97) + ".25, kind = \"wood\" }\n";
		writeFile(files / "text.lua", text);
		writeFile(files / "code.bin", testsupport::readFile("/proc/self/exe").substr(0, 262144));
		std::string random(100000, 0);
		uint32_t x = 2463534242u;
		for (char& c : random)
		{
			x ^= x << 13;
			x ^= x >> 17;
			x ^= x << 5;
			c = static_cast<char>(x);
		}
		writeFile(files / "random.bin", random);
		writeFile(files / "zeros.bin", std::string(1 << 20, '\0'));
		writeFile(files / "odd.bin", text.substr(0, 8191));
		writeFile(files / "empty.txt", "");
		writeFile(files / "dir" / "nested" / "deep.lua", "deep = true\n");
		fs::create_directories(files / "emptydir");
		writeFile(files / "niveau-\xc3\xa9.lua", "niveau = 1\n");
		for (int i = 0; i < 10000; ++i)
			writeFile(s_root / "many" / ("level" + std::to_string(i) + ".lua"), "score = " + std::to_string(i) + "\n");
		writeFile(s_root / "py7zr-write.py",
			"import py7zr, sys\n"
			"f = {'lzma2': [{'id': py7zr.FILTER_LZMA2, 'preset': 7}], 'lzma': [{'id': py7zr.FILTER_LZMA}],\n"
			"     'bcj': [{'id': py7zr.FILTER_X86}, {'id': py7zr.FILTER_LZMA2}],\n"
			"     'arm': [{'id': py7zr.FILTER_ARM}, {'id': py7zr.FILTER_LZMA2}],\n"
			"     'delta': [{'id': py7zr.FILTER_DELTA}, {'id': py7zr.FILTER_LZMA2}],\n"
			"     'copy': [{'id': py7zr.FILTER_COPY}], 'bzip2': [{'id': py7zr.FILTER_BZIP2}],\n"
			"     'deflate': [{'id': py7zr.FILTER_DEFLATE}],\n"
			"     'chain': [{'id': py7zr.FILTER_DELTA}, {'id': py7zr.FILTER_X86}, {'id': py7zr.FILTER_LZMA2}]}\n"
			"with py7zr.SevenZipFile(sys.argv[2], 'w', filters=f[sys.argv[1]]) as z:\n"
			"    z.writeall('.', '')\n");
	}

	static void TearDownTestSuite()
	{
		std::error_code ignored;
		if (!s_root.empty())
			fs::remove_all(s_root, ignored);
	}

protected:
	static fs::path s_root;
};

fs::path SevenZipTools::s_root;

// Regular files under a folder, by their path in it.
std::set<std::string> regularFiles(const fs::path& folder)
{
	std::set<std::string> out;
	for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder))
		if (e.is_regular_file())
			out.insert(fs::relative(e.path(), folder).string());
	return out;
}

std::string withoutDotSlash(std::string name)
{
	while (name.compare(0, 2, "./") == 0)
		name.erase(0, 2);
	return name;
}

TEST_P(SevenZipTools, EveryEntryIsWhat7ZipExtracts)
{
	const ToolCase& c = GetParam();
	const fs::path work = s_root / c.name;
	fs::create_directories(work);
	const fs::path archivePath = work / "made.7z";
	const Outcome made = run(replaced(c.command, "{A}", archivePath.string()), s_root / "files", work / "make.log");
	ASSERT_TRUE(made.ended) << c.command << " did not end within the bound for a hang";
	ASSERT_EQ(0, made.status) << c.command << " failed (" << testsupport::describeStatus(made.status)
							  << "); its tool comes with scripts/deps.sh (scripts/packages/archive.txt):\n"
							  << made.log;

	const std::string archive = testsupport::readFile(archivePath);
	ASSERT_FALSE(archive.empty()) << c.command;
	io::ByteArrayInputStream source(archive.data(), static_cast<int>(archive.size()));
	io::ZipFile7Zip zip;
	ASSERT_EQ(c.open, zip.open(source)) << zip.lastError();
	if (c.open != 0)
	{
		if (c.reason)
		{
			EXPECT_NE(std::string::npos, zip.lastError().find(c.reason)) << zip.lastError();
		}
		return;
	}
	std::vector<std::string> names;
	zip.readHeader(names);

	const fs::path reference = work / "reference";
	const std::string password = c.password ? std::string(" -p") + c.password : std::string();
	const Outcome extracted = run("7zz x -bd -y" + password + " -o'" + reference.string() + "' '" +
			archivePath.string() + "'",
		work, work / "extract.log");
	ASSERT_TRUE(extracted.ended && extracted.status == 0) << "7zz x failed:\n" << extracted.log;
	fs::create_directories(reference);

	std::set<std::string> listed;
	for (const std::string& name : names)
		listed.insert(withoutDotSlash(name));
	EXPECT_EQ(regularFiles(reference), listed);

	std::vector<char> out;
	for (size_t i = 0; i < names.size(); ++i)
	{
		const std::string expected = testsupport::readFile(reference / withoutDotSlash(names[i]));
		const int code = zip.extract(static_cast<int>(i), out);
		// An empty file has no block to fail, unless the tool put it in one.
		if (c.entries != 0 && !(expected.empty() && code == 0))
		{
			EXPECT_EQ(c.entries, code) << names[i];
			if (c.reason)
			{
				EXPECT_NE(std::string::npos, zip.lastError().find(c.reason)) << names[i] << ": " << zip.lastError();
			}
			continue;
		}
		EXPECT_EQ(0, code) << names[i] << ": " << zip.lastError();
		EXPECT_TRUE(std::string(out.begin(), out.end()) == expected)
			<< names[i] << ": " << out.size() << " bytes, 7-Zip's " << expected.size();
	}
	EXPECT_LE(zip.peakMemory(), io::ZipFile7Zip::MEMORY_BUDGET);
	fs::remove_all(work);
}

// PPMd with seven property bytes, as py7zr writes it (the order, the
// model's size and two bytes more; Debian's py7zr writes no PPMd, so the
// archive is forged): 7-Zip reads it, the decoder does not, and the reason
// says what.
TEST(SevenZipForged, PPMdWithSevenPropertyBytesReadsIn7ZipAndIsRefusedSayingWhy)
{
	using sevenzip::operator+;
	char pattern[] = "/tmp/quarry-7z-ppmd7-XXXXXX";
	ASSERT_NE(nullptr, mkdtemp(pattern));
	const fs::path work = pattern;
	std::string text;
	for (int i = 0; text.size() < 20000; ++i)
		text += "block" + std::to_string(i) + " = { x = " + std::to_string(i * 3 % 41) + " }\n";
	const sevenzip::Bytes plain(text.begin(), text.end());
	sevenzip::Bytes properties;
	const sevenzip::Bytes packed = sevenzip::ppmd(plain, properties);
	const sevenzip::Bytes archive = sevenzip::solidBlock(packed,
		sevenzip::Bytes{0x01} + sevenzip::coder(sevenzip::ppmdMethod(), properties + sevenzip::Bytes{0, 0}), {plain},
		true);
	writeFile(work / "made.7z", std::string(archive.begin(), archive.end()));

	const Outcome extracted = run("7zz x -bd -y -oreference made.7z", work, work / "extract.log");
	ASSERT_TRUE(extracted.ended && extracted.status == 0) << "7zz x failed:\n" << extracted.log;
	EXPECT_EQ(text, testsupport::readFile(work / "reference" / "file0.lua"));

	io::ByteArrayInputStream source(archive.data(), static_cast<int>(archive.size()));
	io::ZipFile7Zip zip;
	ASSERT_EQ(0, zip.open(source)) << zip.lastError();
	std::vector<char> out;
	EXPECT_EQ(SZ_UNSUPPORTED, zip.extract(0, out));
	EXPECT_NE(std::string::npos, zip.lastError().find("PPMd properties of 7 bytes (5 are read)")) << zip.lastError();
	fs::remove_all(work);
}

ToolCase refused(const char* name, const char* command, int open, const char* reason = nullptr)
{
	ToolCase c{name, command};
	c.open = open;
	c.reason = reason;
	return c;
}

ToolCase unsupported(const char* name, const char* command, const char* reason, const char* password = nullptr)
{
	ToolCase c{name, command};
	c.entries = SZ_UNSUPPORTED;
	c.password = password;
	c.reason = reason;
	return c;
}

INSTANTIATE_TEST_SUITE_P(Made, SevenZipTools,
	::testing::Values(
		// 7-Zip 26: its default (LZMA2, and a branch filter for the code), each
		// method and filter, not solid, the header not packed, the strongest.
		ToolCase{"Default7zz", "7zz a -bd -y {A} ."},
		ToolCase{"Copy", "7zz a -bd -y -m0=Copy {A} ."},
		ToolCase{"Lzma", "7zz a -bd -y -m0=LZMA {A} ."},
		ToolCase{"Lzma2NotSolid", "7zz a -bd -y -m0=LZMA2 -ms=off {A} ."},
		ToolCase{"PPMd", "7zz a -bd -y -m0=PPMd {A} ."},
		ToolCase{"PPMdMx9", "7zz a -bd -y -m0=PPMd -mx9 {A} ."},
		ToolCase{"Bcj", "7zz a -bd -y -mf=BCJ {A} ."},
		ToolCase{"Bcj2", "7zz a -bd -y -mf=BCJ2 {A} ."},
		ToolCase{"Arm", "7zz a -bd -y -mf=ARM {A} ."},
		ToolCase{"Armt", "7zz a -bd -y -mf=ARMT {A} ."},
		ToolCase{"Arm64", "7zz a -bd -y -mf=ARM64 {A} ."},
		ToolCase{"RiscV", "7zz a -bd -y -mf=RISCV {A} ."},
		ToolCase{"Ppc", "7zz a -bd -y -mf=PPC {A} ."},
		ToolCase{"Sparc", "7zz a -bd -y -mf=SPARC {A} ."},
		ToolCase{"Ia64", "7zz a -bd -y -mf=IA64 {A} ."},
		ToolCase{"Delta", "7zz a -bd -y -mf=Delta:4 {A} ."},
		ToolCase{"ArmOverLzma", "7zz a -bd -y -m0=ARM -m1=LZMA {A} odd.bin text.lua"},
		ToolCase{"PlainHeader", "7zz a -bd -y -mhc=off {A} ."},
		ToolCase{"Mx9", "7zz a -bd -y -mx9 {A} ."},
		ToolCase{"FolderOnly", "7zz a -bd -y {A} emptydir"},
		ToolCase{"TenThousandFiles", "cd ../many && 7zz a -bd -y {A} ."},
		ToolCase{"TenThousandFilesNotSolid", "cd ../many && 7zz a -bd -y -ms=off -mhc=off {A} ."},
		// From a pipe 7-Zip cannot fit the dictionary or model to the size.
		ToolCase{"PipeMx9", "cat text.lua | 7zz a -bd -sitext.lua -mx9 {A}"},
		ToolCase{"PipeMx8", "cat text.lua | 7zz a -bd -sitext.lua -mx8 {A}"},
		ToolCase{"PipeMx7", "cat text.lua | 7zz a -bd -sitext.lua -mx7 {A}"},
		ToolCase{"PipeTarMx9", "tar cf - dir text.lua | 7zz a -bd -sidir.tar -mx9 {A}"},
		ToolCase{"PipeMd128m", "cat text.lua | 7zz a -bd -sitext.lua -md=128m {A}"},
		ToolCase{"PipeMd1g", "cat text.lua | 7zz a -bd -sitext.lua -md=1g -mmt=1 {A}"},
		ToolCase{"PipePPMdMx9", "cat code.bin | 7zz a -bd -sicode.bin -m0=PPMd -mx9 {A}"},
		ToolCase{"PipePPMdMx8", "cat text.lua | 7zz a -bd -sitext.lua -m0=PPMd -mx8 {A}"},
		// The methods and chains the decoder does not read.
		unsupported("BZip2", "7zz a -bd -y -m0=BZip2 {A} .", "does not read: BZip2"),
		unsupported("Deflate", "7zz a -bd -y -m0=Deflate {A} .", "does not read: Deflate"),
		unsupported("Deflate64", "7zz a -bd -y -m0=Deflate64 {A} .", "does not read: Deflate64"),
		unsupported("Password", "7zz a -bd -y -psecret {A} .", "does not read: AES-256 encryption", "secret"),
		unsupported("DeltaBcjLzma2", "7zz a -bd -y -m0=Delta:4 -m1=BCJ -m2=LZMA2 {A} .",
			"a chain of 3 coders: Delta, BCJ, LZMA2"),
		refused("PasswordOnTheHeader", "7zz a -bd -y -psecret -mhe=on {A} .", SZ_UNSUPPORTED,
			"does not read: AES-256 encryption of its header"),
		// p7zip's front ends, and 7-Zip's reduced one.
		ToolCase{"Default7z", "7z a -bd -y {A} ."},
		ToolCase{"PPMd7z", "7z a -bd -y -m0=PPMd -mx9 {A} ."},
		ToolCase{"Default7za", "7za a -bd -y {A} ."},
		ToolCase{"Bcj27za", "7za a -bd -y -mf=BCJ2 -mx9 {A} ."},
		ToolCase{"Default7zr", "7zr a -bd -y {A} ."},
		refused("SelfExtracting", "7z a -bd -y -sfx {A} .", SZ_NO_ARCHIVE),
		// py7zr.
		ToolCase{"Py7zrDefault", "/usr/bin/python3 -m py7zr c {A} ."},
		ToolCase{"Py7zrLzma2", "/usr/bin/python3 ../py7zr-write.py lzma2 {A}"},
		ToolCase{"Py7zrLzma", "/usr/bin/python3 ../py7zr-write.py lzma {A}"},
		ToolCase{"Py7zrBcj", "/usr/bin/python3 ../py7zr-write.py bcj {A}"},
		ToolCase{"Py7zrArm", "/usr/bin/python3 ../py7zr-write.py arm {A}"},
		ToolCase{"Py7zrDelta", "/usr/bin/python3 ../py7zr-write.py delta {A}"},
		ToolCase{"Py7zrCopy", "/usr/bin/python3 ../py7zr-write.py copy {A}"},
		unsupported("Py7zrBzip2", "/usr/bin/python3 ../py7zr-write.py bzip2 {A}", "does not read: BZip2"),
		unsupported("Py7zrDeflate", "/usr/bin/python3 ../py7zr-write.py deflate {A}", "does not read: Deflate"),
		unsupported("Py7zrDeltaBcjLzma2", "/usr/bin/python3 ../py7zr-write.py chain {A}",
			"a chain of 3 coders: Delta, BCJ, LZMA2"),
		// libarchive's writer.
		ToolCase{"BsdtarStore", "bsdtar --format 7zip --options 7zip:compression=store -cf {A} ."},
		ToolCase{"BsdtarLzma1", "bsdtar --format 7zip --options 7zip:compression=lzma1,7zip:compression-level=9 -cf {A} ."},
		ToolCase{"BsdtarLzma2", "bsdtar --format 7zip --options 7zip:compression=lzma2,7zip:compression-level=9 -cf {A} ."},
		ToolCase{"BsdtarPPMd", "bsdtar --format 7zip --options 7zip:compression=ppmd,7zip:compression-level=9 -cf {A} ."},
		unsupported("BsdtarDeflate", "bsdtar --format 7zip --options 7zip:compression=deflate -cf {A} .",
			"does not read: Deflate"),
		unsupported("BsdtarBzip2", "bsdtar --format 7zip --options 7zip:compression=bzip2 -cf {A} .",
			"does not read: BZip2")),
	[](const ::testing::TestParamInfo<ToolCase>& info) { return std::string(info.param.name); });

} // namespace
