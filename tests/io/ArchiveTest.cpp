#include "io/ZipFile7Zip.h"
#include "support/BoundedWait.h"
#include "support/ResidentMemory.h"
#include "support/SevenZipForge.h"
#include "support/SevenZipReading.h"
#include <io/ByteArrayInputStream.h>
#include <io/IOException.h>
#include <io/ZipFileInputStream.h>
#include <lang/Exception.h>
#include <lang/log.h>
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

using Bytes = std::vector<uint8_t>;
using sevenzip::operator+;

// A fixture that is not there fails the test that asked for it, naming
// where it was looked for: no test goes on with nothing in its place.
Bytes fixture(const std::string& name)
{
	const char* root = std::getenv("QUARRY_SOURCE_DIR");
	std::string path = std::string(root ? root : ".") + "/tests/io/data/" + name;
	std::ifstream in(path, std::ios::binary);
	if (!in.good())
		throw std::runtime_error("no fixture " + path + " (QUARRY_SOURCE_DIR names the source tree, as CTest sets it)");
	return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

Bytes readAll(io::InputStream& in)
{
	Bytes out(in.available());
	if (!out.empty())
		in.read(out.data(), static_cast<int>(out.size()));
	return out;
}

std::string failure(const std::function<void()>& f)
{
	try
	{
		f();
	}
	catch (const lang::Exception& e)
	{
		return e.what();
	}
	return "(no exception)";
}

io::ZipFileInputStream::FileFormat formatOf(const std::string& file)
{
	return file.size() > 4 && file.compare(file.size() - 4, 4, ".zip") == 0
		? io::ZipFileInputStream::FILEFORMAT_ZIP
		: io::ZipFileInputStream::FILEFORMAT_7ZIP;
}

// Offset of the first occurrence of a 4-byte signature.
size_t find(const Bytes& bytes, const char* signature)
{
	for (size_t i = 0; i + 4 <= bytes.size(); ++i)
		if (std::memcmp(bytes.data() + i, signature, 4) == 0)
			return i;
	ADD_FAILURE() << "signature not found";
	return 0;
}

std::string text(const Bytes& bytes)
{
	return std::string(bytes.begin(), bytes.end());
}

void put32(Bytes& bytes, size_t at, uint32_t value)
{
	for (int i = 0; i < 4; ++i)
		bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

struct SevenZipCase
{
	const char* file;
	const char* entry;
	// The payload's first bytes that the entry holds.
	size_t size = 8192;
};

void PrintTo(const SevenZipCase& c, std::ostream* os)
{
	*os << c.file;
}

class SevenZipDecoders : public ::testing::TestWithParam<SevenZipCase>
{
};

TEST_P(SevenZipDecoders, EntryZeroIsThePayload)
{
	Bytes archive = fixture(GetParam().file);
	io::ByteArrayInputStream source(archive.data(), static_cast<int>(archive.size()));
	io::ZipFileInputStream zip(source, io::ZipFileInputStream::FILEFORMAT_7ZIP);

	EXPECT_EQ(GetParam().entry, zip.getEntryName(0));
	lang::Ptr<io::ZipEntryInputStream> entry = zip.getEntryStream(0);
	EXPECT_EQ(GetParam().entry, entry->toString());
	const Bytes payload = fixture("payload.bin");
	EXPECT_EQ(Bytes(payload.begin(), payload.begin() + GetParam().size), readAll(*entry));
}

INSTANTIATE_TEST_SUITE_P(Methods, SevenZipDecoders,
	::testing::Values(
		SevenZipCase{"lzma.7z", "payload.bin"},
		SevenZipCase{"lzma2.7z", "payload.bin"},
		SevenZipCase{"bcj-lzma.7z", "payload.bin"},
		SevenZipCase{"bcj2.7z", "payload.bin"},
		SevenZipCase{"arm-lzma2.7z", "payload.bin"},
		// The ARM filter over LZMA, of a size that is not a multiple of 4.
		SevenZipCase{"arm-lzma-odd.7z", "odd.bin", 8190},
		SevenZipCase{"copy.7z", "payload.bin"},
		SevenZipCase{"unicode-name.7z", "niveau-\xc3\xa9.lua"},
		// The directory "data" comes first in the archive and is not numbered.
		SevenZipCase{"dir-first.7z", "data/level.lua"}),
	[](const ::testing::TestParamInfo<SevenZipCase>& info) {
		std::string name = info.param.file;
		for (char& c : name)
			if (!isalnum(static_cast<unsigned char>(c)))
				c = '_';
		return name;
	});

TEST(SevenZip, DirectoryIsLeftOutOfTheNumbering)
{
	Bytes archive = fixture("dir-first.7z");
	io::ByteArrayInputStream source(archive.data(), static_cast<int>(archive.size()));
	io::ZipFileInputStream zip(source, io::ZipFileInputStream::FILEFORMAT_7ZIP);
	EXPECT_EQ("Entry index out of bounds! (index: 1, size: 1)", failure([&] { zip.getEntryName(1); }));
}

TEST(SevenZip, SolidBlockEntriesInAnyOrder)
{
	Bytes archive = fixture("solid.7z");
	io::ByteArrayInputStream source(archive.data(), static_cast<int>(archive.size()));
	io::ZipFileInputStream zip(source, io::ZipFileInputStream::FILEFORMAT_7ZIP);

	// The 7z tool may reorder files, so entries are matched by name.
	for (int index : {0, 1, 0, 1, 1})
	{
		lang::Ptr<io::ZipEntryInputStream> entry = zip.getEntryStream(index);
		EXPECT_EQ(fixture(zip.getEntryName(index)), readAll(*entry)) << zip.getEntryName(index);
	}
	EXPECT_NE(zip.getEntryName(0), zip.getEntryName(1));
}

// The reader passes over the files of 64 KiB before the last one of a solid
// block, from a fresh start (the last one first) and after restarts (each
// earlier one, then the last one again).
TEST(SevenZip, SolidBlockEntryAfterSkipped64KiBFiles)
{
	Bytes big;
	for (int i = 0; i < 8; ++i)
	{
		Bytes payload = fixture("payload.bin");
		big.insert(big.end(), payload.begin(), payload.end());
	}
	ASSERT_EQ(65536u, big.size());
	const std::map<std::string, Bytes> content = {{"big.bin", big}, {"a.bin", big}, {"b.bin", big}, {"c.bin", big},
		{"second.lua", fixture("second.lua")}, {"d.lua", fixture("second.lua")}};
	const struct
	{
		const char* file;
		int last;
	} cases[] = {{"solid-64k.7z", 1}, {"solid-64k-files.7z", 3}};
	for (const auto& c : cases)
	{
		const char* file = c.file;
		const int last = c.last;
		Bytes archive = fixture(file);
		io::ByteArrayInputStream source(archive.data(), static_cast<int>(archive.size()));
		io::ZipFileInputStream zip(source, io::ZipFileInputStream::FILEFORMAT_7ZIP);
		std::vector<int> order = {last};
		for (int i = last - 1; i >= 0; --i)
			order.push_back(i);
		order.push_back(last);
		for (int index : order)
		{
			const std::string name = zip.getEntryName(index);
			Bytes bytes;
			EXPECT_EQ("(no exception)", failure([&] { bytes = readAll(*zip.getEntryStream(index)); }))
				<< file << " " << name;
			EXPECT_TRUE(bytes == content.at(name)) << file << " " << name;
		}
	}
}

// A byte flipped in the first block of archives made by 7-Zip, which still
// extracts every file of the other blocks. Here, too, a file fails only with
// the files of its own block: none of the others is decoded on the way to
// it, in whatever order they are asked for. In the second archive the last
// file follows a 64 KiB one in its block, so the reader has to pass that
// one from a fresh start without losing its place.
TEST(SevenZip, DamagedBlockFailsAloneInAnyOrder)
{
	Bytes payload = fixture("payload.bin");
	Bytes second = fixture("second.lua");
	Bytes big;
	for (int i = 0; i < 8; ++i)
		big.insert(big.end(), payload.begin(), payload.end());
	const std::map<std::string, Bytes> content = {
		{"a.bin", payload}, {"b.lua", second}, {"c.bin", big}, {"d.lua", second}};

	struct Case
	{
		const char* file;
		std::set<std::string> damaged;
		std::vector<std::vector<int>> orders;
	} cases[] = {
		{"three-blocks.7z", {"a.bin"}, {{0, 1, 2}, {2, 1, 0}, {1, 0, 2}, {1}, {2}}},
		{"two-solid-blocks.7z", {"a.bin", "b.lua"}, {{0, 1, 2, 3}, {3, 2, 1, 0}, {1, 3, 0, 2}, {3}, {2}}},
	};
	for (const Case& c : cases)
	{
		Bytes archive = fixture(c.file);
		archive[32 + 200] ^= 0x55;
		for (const std::vector<int>& order : c.orders)
		{
			io::ByteArrayInputStream source(archive.data(), static_cast<int>(archive.size()));
			io::ZipFileInputStream zip(source, io::ZipFileInputStream::FILEFORMAT_7ZIP);
			for (int index : order)
			{
				const std::string name = zip.getEntryName(index);
				std::string where = std::string(c.file) + " " + name + " after " + ::testing::PrintToString(order);
				if (c.damaged.count(name))
				{
					EXPECT_THROW(zip.getEntryStream(index), io::IOException) << where;
					continue;
				}
				Bytes bytes;
				EXPECT_EQ("(no exception)", failure([&] { bytes = readAll(*zip.getEntryStream(index)); })) << where;
				EXPECT_EQ(content.at(name), bytes) << where;
			}
		}
	}
}

// A fixture with its header changed by edit: the bytes after the first
// occurrence of a pattern replaced by others.
Bytes withHeader(const std::string& file, const Bytes& pattern, size_t skip, size_t count, const Bytes& replacement)
{
	Bytes archive = fixture(file);
	uint64_t offset = 0;
	uint64_t size = 0;
	for (int i = 7; i >= 0; --i)
	{
		offset = offset << 8 | archive[12 + i];
		size = size << 8 | archive[20 + i];
	}
	Bytes packed(archive.begin() + 32, archive.begin() + 32 + offset);
	Bytes header(archive.begin() + 32 + offset, archive.begin() + 32 + offset + size);
	auto at = std::search(header.begin(), header.end(), pattern.begin(), pattern.end());
	EXPECT_NE(header.end(), at) << file;
	if (at == header.end())
		return archive;
	at = header.erase(at + skip, at + skip + count);
	header.insert(at, replacement.begin(), replacement.end());
	return sevenzip::archive(packed, header);
}

class Warnings : public lang::log::Listener
{
public:
	Warnings() { lang::log::addListener(this); }
	~Warnings() override { lang::log::removeListener(this); }
	void onLogEvent(const lang::log::Event& event) override
	{
		if (event.priority == lang::log::WARNING)
			text += event.message + "\n";
	}
	std::string text;
};

using sevenzip::Reading;
using sevenzip::readWhole;

const int SZ_MEMORY = 2;
const int SZ_DATA = 1;
const int SZ_CRC = 3;
const int SZ_UNSUPPORTED = 4;

// Archives that declare far more than they hold (counts of files, names,
// folders and coders, a header's size, a model, a side stream) or decode to
// far more than they hold. Each is refused with the decoder's out-of-memory
// code or read within the archive's budget, whatever it declares; a
// dictionary larger than the data costs nothing, the decoder writing
// straight into the block. A block that does not decode is decoded once for
// all its entries, and an archive decodes no more than its limit, each of a
// block's coders counting by its work against LZMA's (PPMd's by the weight of
// its model, BCJ2's side streams as any other). What would be refused after decoding is
// refused before, at no cost to the limit.
TEST(SevenZip, HostileArchivesAreRefusedOrReadWithinTheBudget)
{
	using sevenzip::hostile;
	const uint64_t zeroBlock = 250000000;
	const uint64_t ppmdWork = (uint64_t(20) << 20) * io::ZipFile7Zip::ppmdWeight(16 << 20);
	const size_t ppmdBlocks = static_cast<size_t>(io::ZipFile7Zip::DECODE_LIMIT / ppmdWork);
	// Two side streams, the main stream and the block they make.
	const uint64_t side = uint64_t(60) << 20;
	const uint64_t bcj2Work = side + side + 16 + (2 * side + 16);
	const size_t bcj2Blocks = static_cast<size_t>(io::ZipFile7Zip::DECODE_LIMIT / bcj2Work);
	const struct
	{
		const char* what;
		Bytes archive;
		int open;
		const char* reason;
		size_t entries;
		size_t read;
		std::map<int, size_t> failed;
		uint64_t decoded;
	} cases[] = {
		{"files-1e7", hostile("files-1e7"), SZ_MEMORY, "its list of 10000000 files needs more memory than", 0, 0, {}, 0},
		{"files-1e8", hostile("files-1e8"), SZ_MEMORY, "more memory than the archive's budget of 320 MiB", 0, 0, {}, 0},
		{"names-1e7", hostile("names-1e7"), SZ_MEMORY, "its list of 10000000 files", 0, 0, {}, 0},
		{"names-1e8", hostile("names-1e8"), SZ_MEMORY, "more memory than the archive's budget", 0, 0, {}, 0},
		{"folders-1e7", hostile("folders-1e7"), SZ_MEMORY, "more memory than the archive's budget", 0, 0, {}, 0},
		{"folders-1e8", hostile("folders-1e8"), SZ_MEMORY, "more memory than the archive's budget", 0, 0, {}, 0},
		{"header-1e9", hostile("header-1e9"), SZ_MEMORY, "more memory than the archive's budget", 0, 0, {}, 0},
		{"bind-pairs-1e5", hostile("bind-pairs-1e5"), 0, "", 100000, 0, {{SZ_UNSUPPORTED, 100000}}, 0},
		// Refused before decoding: nothing of the limit is spent on it.
		{"ppmd-model-4g", hostile("ppmd-model-4g"), 0, "", 1, 0, {{SZ_MEMORY, 1}}, 0},
		{"lzma-dictionary-4g", hostile("lzma-dictionary-4g"), 0, "", 1, 1, {}, 8192},
		{"lzma2-dictionary-4g", hostile("lzma2-dictionary-4g"), 0, "", 1, 1, {}, 8192},
		{"damaged-block-10000", hostile("damaged-block-10000"), 0, "", 10000, 0, {{SZ_DATA, 10000}}, 10000000},
		{"cut-block-no-checksums", hostile("cut-block-no-checksums"), 0, "", 2, 0, {{SZ_DATA, 2}}, 10000},
		// Two blocks fit the limit of 640 MiB; the other 26 are refused unread.
		{"zeros-28x250m", hostile("zeros-28x250m"), 0, "", 28, 2, {{SZ_MEMORY, 26}}, 2 * zeroBlock},
		// PPMd counts by its work: fewer of its blocks fit the same limit.
		{"zeros-ppmd-10x20m", hostile("zeros-ppmd-10x20m"), 0, "", 10, ppmdBlocks, {{SZ_MEMORY, 10 - ppmdBlocks}},
			ppmdBlocks * ppmdWork},
		// PPMd at order 64 with a model of 256 MiB weighs as its slowest
		// bytes do: a block of 16 MiB is past the limit by itself.
		{"ppmd-o64-256m-13x16m", hostile("ppmd-o64-256m-13x16m"), 0, "", 13, 0, {{SZ_MEMORY, 13}}, 0},
		// Archives of 7-Zip with a header edited: a PPMd model of 4 GiB, a
		// BCJ2 side stream of 14.6 GB.
		{"ppmd.7z, model of 4 GiB", withHeader("ppmd.7z", {0x05, 0x06}, 2, 4, {0xDB, 0xFF, 0xFF, 0xFF}), 0, "", 1, 0,
			{{SZ_MEMORY, 1}}, 0},
		{"bcj2.7z, side stream of 14611623639 bytes",
			withHeader("bcj2.7z", {0x0C, 0x00, 0x00, 0xA0}, 1, 1, sevenzip::number(14611623639)), 0, "", 1, 0,
			{{SZ_MEMORY, 1}}, 0},
		// BCJ2's side streams are work as the block is: where they do not
		// add up to the block, which the decoder finds out after unpacking
		// them, nothing is unpacked; where they do, they count.
		{"bcj2-10x16-sides-2x140m", hostile("bcj2-10x16-sides-2x140m"), 0, "", 10, 0, {{SZ_DATA, 10}}, 0},
		{"bcj2-10x120m-sides-2x60m", hostile("bcj2-10x120m-sides-2x60m"), 0, "", 10, 0,
			{{SZ_DATA, bcj2Blocks}, {SZ_MEMORY, 10 - bcj2Blocks}}, bcj2Blocks * bcj2Work},
		// Neither entry fits the budget with its copy beside the block: the
		// block is not decoded for them. Two of 100 MB do.
		{"zeros-solid-150m-100m", hostile("zeros-solid-150m-100m"), 0, "", 2, 0, {{SZ_MEMORY, 2}}, 0},
		{"zeros-solid-100m-100m", sevenzip::zerosInOneBlock({100000000, 100000000}), 0, "", 2, 2, {}, 200000000},
		// A file property of 14611623639 bytes in a header said to be 1 TiB
		// long, and 28557696 files in a header of 8 bytes.
		{"huge-property.7z", fixture("huge-property.7z"), 6, "the archive ends before what its header declares", 0,
			0, {}, 0},
		{"huge-file-count.7z", fixture("huge-file-count.7z"), 16, "the archive's header is damaged", 0, 0, {}, 0},
	};
	for (const auto& c : cases)
	{
		const Reading r = readWhole(c.archive);
		const std::string seen = ::testing::PrintToString(r);
		EXPECT_EQ(c.open, r.open) << c.what << ": " << seen;
		EXPECT_NE(std::string::npos, r.why.find(c.reason)) << c.what << ": " << seen;
		EXPECT_EQ(c.entries, r.entries) << c.what << ": " << seen;
		EXPECT_EQ(c.read, r.read) << c.what << ": " << seen;
		EXPECT_EQ(c.failed, r.failed) << c.what << ": " << seen;
		EXPECT_EQ(c.decoded, r.decoded) << c.what << ": " << seen;
		EXPECT_LE(r.peak, io::ZipFile7Zip::MEMORY_BUDGET) << c.what << ": " << seen;
	}
}

// The decoder's code and its reason reach the exception and the log.
TEST(SevenZip, RefusalsSayWhyInTheExceptionAndTheLog)
{
	const struct
	{
		const char* what;
		Bytes archive;
		std::string message;
	} cases[] = {
		{"files-1e8", sevenzip::hostile("files-1e8"),
			"Error opening 7zip file. Error 2: the archive does not open: it needs more memory than the archive's "
			"budget of 320 MiB"},
		// A self-extracting file: the archive does not start at its first byte.
		{"self-extracting", Bytes{'M', 'Z'} + Bytes(0x27000 - 2, 0) + fixture("lzma.7z"),
			"Error opening 7zip file. Error 17: the archive does not open: no 7z archive starts at its first byte"},
	};
	for (const auto& c : cases)
	{
		Warnings warnings;
		io::ByteArrayInputStream source(c.archive.data(), static_cast<int>(c.archive.size()));
		EXPECT_EQ(c.message, failure([&] { io::ZipFileInputStream zip(source, io::ZipFileInputStream::FILEFORMAT_7ZIP); }))
			<< c.what;
		EXPECT_NE(std::string::npos, warnings.text.find("7z: " + c.message.substr(c.message.find(": ") + 2)))
			<< c.what << "\n" << warnings.text;
	}

	Bytes bzip2 = fixture("bzip2.7z");
	io::ByteArrayInputStream source(bzip2.data(), static_cast<int>(bzip2.size()));
	io::ZipFileInputStream zip(source, io::ZipFileInputStream::FILEFORMAT_7ZIP);
	EXPECT_EQ("Error extracting archive entry payload.bin. Error 4: its block does not decode: it uses a method or a "
			  "feature this reader does not read: BZip2",
		failure([&] { zip.getEntryStream(0); }));
}

// A reader that failed on one archive, to open or to extract, and then
// opens another has no failure to tell.
TEST(SevenZip, ASuccessfulOpenTellsNoEarlierFailure)
{
	const Bytes good = fixture("lzma2.7z");
	const struct
	{
		const char* what;
		Bytes archive;
		bool opens;
	} cases[] = {
		{"an archive that does not open", Bytes(100, 'x'), false},
		{"an entry that does not decode", fixture("bzip2.7z"), true},
	};
	for (const auto& c : cases)
	{
		io::ZipFile7Zip zip;
		io::ByteArrayInputStream first(c.archive.data(), static_cast<int>(c.archive.size()));
		std::vector<char> out;
		const int failed = c.opens ? (zip.open(first), zip.extract(0, out)) : zip.open(first);
		ASSERT_NE(0, failed) << c.what;
		ASSERT_NE("", zip.lastError()) << c.what;
		io::ByteArrayInputStream second(good.data(), static_cast<int>(good.size()));
		EXPECT_EQ(0, zip.open(second)) << c.what;
		EXPECT_EQ("", zip.lastError()) << c.what;
	}
}

// Entries of one block, and of others, in every order: the block is decoded
// once for all its entries, empty files between them included, and a block
// that failed fails its other entries without decoding again, in whatever
// order they come, while the entries of other blocks read.
TEST(SevenZip, EachBlockIsDecodedOnce)
{
	Bytes archive = fixture("many-files.7z");
	io::ByteArrayInputStream source(archive.data(), static_cast<int>(archive.size()));
	io::ZipFile7Zip zip;
	ASSERT_EQ(0, zip.open(source));
	std::vector<std::string> names;
	zip.readHeader(names);
	ASSERT_EQ(402u, names.size());
	std::vector<char> out;
	// Forwards, then empty and full entries taking turns backwards.
	for (int i = 0; i < 402; ++i)
		ASSERT_EQ(0, zip.extract(i, out)) << names[i];
	const uint64_t once = zip.decodeWork();
	EXPECT_EQ(11043u, once);
	for (int i = 0; i < 201; ++i)
	{
		ASSERT_EQ(0, zip.extract(401 - i, out));
		ASSERT_EQ(0, zip.extract(i, out));
	}
	EXPECT_EQ(once, zip.decodeWork());

	Bytes damaged = fixture("two-solid-blocks.7z");
	damaged[32 + 200] ^= 0x55;
	for (const std::vector<int>& order : std::vector<std::vector<int>>{{0, 1, 2, 3, 1, 0}, {1, 3, 0, 2, 1}})
	{
		io::ByteArrayInputStream in(damaged.data(), static_cast<int>(damaged.size()));
		io::ZipFile7Zip two;
		ASSERT_EQ(0, two.open(in));
		std::vector<std::string> entries;
		two.readHeader(entries);
		uint64_t decoded = 0;
		std::set<int> tried;
		for (int index : order)
		{
			const int code = two.extract(index, out);
			const bool firstBlock = entries[index] == "a.bin" || entries[index] == "b.lua";
			EXPECT_EQ(firstBlock, code != 0) << entries[index];
			// Only the first try of a block decodes.
			const bool again = tried.count(firstBlock ? 0 : 1) != 0;
			tried.insert(firstBlock ? 0 : 1);
			if (again)
			{
				EXPECT_EQ(decoded, two.decodeWork()) << entries[index];
			}
			decoded = two.decodeWork();
		}
	}
}

// An entry whose own checksum fails, in a block that decodes whole, fails
// alone: the others of the block stand on their own checksums, and the
// block is not decoded again for them.
TEST(SevenZip, AnEntryWithAWrongChecksumFailsAlone)
{
	using sevenzip::operator+;
	const std::vector<Bytes> files = {Bytes(3000, 'a'), Bytes(2000, 'b'), Bytes(1000, 'c')};
	// Stored bytes: the block decodes, only the first file's checksum tells.
	Bytes packed = files[0] + files[1] + files[2];
	packed[100] ^= 0x01;
	const Bytes archive = sevenzip::solidBlock(packed, Bytes{0x01} + sevenzip::coder({0x00}), files, true);
	for (const std::vector<int>& order : std::vector<std::vector<int>>{{0, 1, 2}, {2, 1, 0}, {1, 0, 2, 0}})
	{
		io::ByteArrayInputStream source(archive.data(), static_cast<int>(archive.size()));
		io::ZipFile7Zip zip;
		ASSERT_EQ(0, zip.open(source));
		std::vector<char> out;
		for (int index : order)
		{
			const std::string where = "file" + std::to_string(index) + " after " + ::testing::PrintToString(order);
			EXPECT_EQ(index == 0 ? SZ_CRC : 0, zip.extract(index, out)) << where;
			if (index != 0)
			{
				EXPECT_TRUE(Bytes(out.begin(), out.end()) == files[index]) << where;
			}
		}
		EXPECT_EQ(6000u, zip.decodeWork()) << ::testing::PrintToString(order);
	}
}

// A block counts once against what the archive may decode, however often
// a long-lived reader reads it: each entry of a non-solid archive (a block
// of its own, handed over and so decoded again for each read) reads 500
// times, far past the limit's worth of decoding, and counts once.
TEST(SevenZip, RereadingABlockCountsOnce)
{
	std::vector<Bytes> files;
	uint64_t total = 0;
	for (int i = 0; i < 5; ++i)
	{
		std::string text;
		for (int line = 0; text.size() < 300000; ++line)
			text += "file" + std::to_string(i) + "_" + std::to_string(line) + " = { x = " + std::to_string(line % 97) +
				" }\n";
		files.emplace_back(text.begin(), text.end());
		total += text.size();
	}
	const int rounds = 500;
	ASSERT_GT(rounds * total, io::ZipFile7Zip::DECODE_LIMIT);
	const Bytes archive = sevenzip::blocksOfTheirOwn(files);
	io::ByteArrayInputStream source(archive.data(), static_cast<int>(archive.size()));
	io::ZipFile7Zip zip;
	ASSERT_EQ(0, zip.open(source)) << zip.lastError();
	std::vector<char> out;
	for (int round = 0; round < rounds; ++round)
	{
		for (int i = 0; i < 5; ++i)
		{
			ASSERT_EQ(0, zip.extract(i, out)) << "round " << round << ", entry " << i << ": " << zip.lastError();
			ASSERT_TRUE(Bytes(out.begin(), out.end()) == files[i]) << "round " << round << ", entry " << i;
		}
	}
	EXPECT_EQ(total, zip.decodeWork());
}

// Runs work in a child process of its own, so that nothing of the tests'
// memory comes into it and none of its comes out, and returns its answer.
// A child that hangs, or ends by a signal, fails the test.
std::string inChild(const std::function<std::string()>& work)
{
	int ends[2];
	if (pipe(ends) != 0)
		return "(no pipe)";
	const pid_t child = fork();
	if (child == 0)
	{
		close(ends[0]);
		std::string answer;
		try
		{
			answer = work();
		}
		catch (const std::exception& e)
		{
			answer = std::string("exception: ") + e.what();
		}
		const bool whole = write(ends[1], answer.data(), answer.size()) == static_cast<ssize_t>(answer.size());
		_exit(whole ? 0 : 1);
	}
	close(ends[1]);
	int status = 0;
	const bool ended = child > 0 && testsupport::waitForChild(child, testsupport::HANG_BOUND, &status);
	std::string answer;
	char buffer[4096];
	for (ssize_t got; ended && (got = read(ends[0], buffer, sizeof(buffer))) > 0;)
		answer.append(buffer, static_cast<size_t>(got));
	close(ends[0]);
	EXPECT_TRUE(ended) << "the child did not end within the bound for a hang";
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << testsupport::describeStatus(status);
	return answer;
}

// The reader's refusal for memory: out of memory, past the budget or past
// the decode limit.
bool refusedForMemory(const lang::Exception& e)
{
	return std::string(e.what()).find(". Error 2: ") != std::string::npos;
}

// Reads the first count entries of the archive through the stream a loader
// uses, keeping none: "N read", or what escaped the reader and where.
std::string readEntries(const Bytes& archive, size_t count)
{
	io::ByteArrayInputStream source(archive.data(), static_cast<int>(archive.size()));
	size_t read = 0;
	size_t at = 0;
	try
	{
		io::ZipFileInputStream zip(source, io::ZipFileInputStream::FILEFORMAT_7ZIP);
		for (; at < count; ++at)
		{
			try
			{
				zip.getEntryStream(static_cast<int>(at));
				++read;
			}
			catch (const lang::Exception& e)
			{
				if (!refusedForMemory(e))
					return std::string("entry ") + std::to_string(at) + ": " + e.what();
			}
		}
	}
	catch (const lang::Exception& e)
	{
		if (!refusedForMemory(e))
			return std::string("open: ") + e.what();
	}
	catch (const std::bad_alloc&)
	{
		return "std::bad_alloc out of the reader at entry " + std::to_string(at);
	}
	return std::to_string(read) + " read";
}

// Coders, chains of them and properties that 7z allows but the decoder
// does not read are refused before decoding, the reason naming what: the
// entry fails with the code for what is not read, and nothing of what the
// archive may decode is spent on it.
TEST(SevenZip, WhatTheDecoderDoesNotReadIsNamed)
{
	using sevenzip::coder;
	using sevenzip::number;
	const Bytes plain(5000, 'q');
	Bytes lzma2;
	const Bytes lzma2Packed = sevenzip::lzma2(plain, lzma2);
	Bytes ppmd;
	const Bytes ppmdPacked = sevenzip::ppmd(plain, ppmd);
	const Bytes bcj = {0x03, 0x03, 0x01, 0x03};
	const Bytes delta = {0x03};
	const Bytes bzip2 = {0x04, 0x02, 0x02};
	// Bind pairs: coder 1 takes coder 0's output, coder 2 coder 1's.
	const Bytes twoBound = number(1) + number(0);
	const Bytes threeBound = twoBound + number(2) + number(1);
	const struct
	{
		const char* what;
		Bytes packed;
		Bytes folder;
		size_t coders;
		const char* reason;
	} cases[] = {
		{"PPMd with 7 property bytes, as py7zr writes them", ppmdPacked,
			Bytes{0x01} + coder(sevenzip::ppmdMethod(), ppmd + Bytes{0, 0}), 1, "PPMd properties of 7 bytes (5 are read)"},
		{"PPMd of order 1", ppmdPacked, Bytes{0x01} + coder(sevenzip::ppmdMethod(), Bytes{1} + sevenzip::le(1 << 24, 4)),
			1, "a PPMd order of 1 (2 to 64 are read)"},
		{"LZMA2 under BCJ under Delta", lzma2Packed,
			Bytes{0x03} + coder(sevenzip::lzma2Method(), lzma2) + coder(bcj) + coder(delta, {0}) + threeBound, 3,
			"a chain of 3 coders: Delta, BCJ, LZMA2"},
		{"a filter alone", plain, Bytes{0x01} + coder(bcj), 1, "a chain of 1 coder: BCJ"},
		{"a filter first", lzma2Packed, Bytes{0x02} + coder(bcj) + coder(sevenzip::lzma2Method(), lzma2) + twoBound, 2,
			"a chain of 2 coders: LZMA2, BCJ"},
		{"an LZMA2 dictionary of 2^32", lzma2Packed, Bytes{0x01} + coder(sevenzip::lzma2Method(), {41}), 1,
			"an LZMA2 dictionary property of 41 (40 at most is read)"},
		{"LZMA2 with 2 property bytes", lzma2Packed, Bytes{0x01} + coder(sevenzip::lzma2Method(), lzma2 + Bytes{0}), 1,
			"LZMA2 properties of 2 bytes (1 is read)"},
		{"Delta with 2 property bytes", lzma2Packed,
			Bytes{0x02} + coder(sevenzip::lzma2Method(), lzma2) + coder(delta, {0, 0}) + twoBound, 2,
			"Delta properties of 2 bytes (1 is read)"},
		{"BCJ with a start address", lzma2Packed,
			Bytes{0x02} + coder(sevenzip::lzma2Method(), lzma2) + coder(bcj, {0, 0, 0, 0}) + twoBound, 2,
			"BCJ properties of 4 bytes (none are read)"},
		{"a method of another kind among them", lzma2Packed,
			Bytes{0x02} + coder(bzip2) + coder(bcj) + twoBound, 2, "this reader does not read: BZip2"},
	};
	for (const auto& c : cases)
	{
		const Bytes archive = sevenzip::solidBlock(c.packed, c.folder, {plain}, true, c.coders);
		io::ByteArrayInputStream source(archive.data(), static_cast<int>(archive.size()));
		io::ZipFile7Zip zip;
		ASSERT_EQ(0, zip.open(source)) << c.what << ": " << zip.lastError();
		std::vector<char> out;
		EXPECT_EQ(SZ_UNSUPPORTED, zip.extract(0, out)) << c.what;
		EXPECT_NE(std::string::npos, zip.lastError().find(c.reason)) << c.what << ": " << zip.lastError();
		EXPECT_EQ(0u, zip.decodeWork()) << c.what;
	}
}

// What the decoder would refuse only after working (BCJ2's streams that do
// not add up to its block, which it checks after unpacking the side
// streams; the side streams' buffers beside the block past the budget,
// which it finds out after unpacking the first), and an entry whose copy
// does not fit beside its block, are refused before decoding, the reason
// naming what, at no cost to what the archive may decode; again when asked
// again.
TEST(SevenZip, WhatWouldBeRefusedAfterDecodingIsRefusedBefore)
{
	const int SZ_PARAM = 5;
	const uint64_t side = uint64_t(100) << 20;
	const struct
	{
		const char* what;
		Bytes archive;
		int entry;
		int code;
		const char* reason;
	} cases[] = {
		{"BCJ2 side streams longer than the block", sevenzip::bcj2Blocks(1, 1024, 1024, 16, 16), 0, SZ_DATA,
			"its BCJ2 streams of 16 (main), 1024 (call) and 1024 (jump) bytes do not add up to its block of 16 bytes"},
		{"a BCJ2 call stream of 1022 bytes", sevenzip::bcj2Blocks(1, 1024, 1022, 18, 2064), 0, SZ_DATA,
			"its BCJ2 call stream of 1022 bytes is not a whole number of 4-byte addresses"},
		{"a BCJ2 jump stream of 1022 bytes", sevenzip::bcj2Blocks(1, 1022, 1024, 18, 2064), 0, SZ_DATA,
			"its BCJ2 jump stream of 1022 bytes is not a whole number of 4-byte addresses"},
		{"a BCJ2 main stream longer than the block", sevenzip::bcj2Blocks(1, 0, 0, 32, 16), 0, SZ_PARAM,
			"its BCJ2 main stream of 32 bytes is longer than its block of 16 bytes"},
		{"BCJ2 side streams of 100 MiB each beside a block of 200 MiB",
			sevenzip::bcj2Blocks(1, side, side, 16, 2 * side + 16), 0, SZ_MEMORY,
			"its block of 209715216 bytes with BCJ2's call and jump streams of 104857600 and 104857600 bytes and "
			"its range coder's stream of 5 bytes needs more memory than the archive's budget of 320 MiB leaves"},
		{"the first file of a solid 150 + 100 MB", sevenzip::hostile("zeros-solid-150m-100m"), 0, SZ_MEMORY,
			"its copy of 150000000 bytes beside its block of 250000000 bytes needs more memory than the archive's "
			"budget of 320 MiB leaves"},
		{"the second file of a solid 150 + 100 MB", sevenzip::hostile("zeros-solid-150m-100m"), 1, SZ_MEMORY,
			"its copy of 100000000 bytes beside its block of 250000000 bytes"},
	};
	for (const auto& c : cases)
	{
		io::ByteArrayInputStream source(c.archive.data(), static_cast<int>(c.archive.size()));
		io::ZipFile7Zip zip;
		ASSERT_EQ(0, zip.open(source)) << c.what << ": " << zip.lastError();
		std::vector<char> out;
		for (int time = 0; time < 2; ++time)
		{
			EXPECT_EQ(c.code, zip.extract(c.entry, out)) << c.what;
			EXPECT_NE(std::string::npos, zip.lastError().find(c.reason)) << c.what << ": " << zip.lastError();
			EXPECT_EQ(0u, zip.decodeWork()) << c.what;
		}
	}
}

// What the reader costs the whole process, as the kernel counts it, for
// each entry of archives of large blocks read one after the other by a
// caller that keeps none: an entry that is its whole block costs the block
// alone (it is handed over, not copied), one of a solid block the block
// and one copy. Run in a child of its own, so that nothing else of the
// tests' memory comes into the count.
TEST(SevenZip, AnEntryCostsItsBlockAndOneCopyAtMost)
{
#if defined(__SANITIZE_ADDRESS__)
	GTEST_SKIP() << "AddressSanitizer keeps freed memory in quarantine and adds its shadow to the process";
#endif
	const size_t slack = size_t(24) << 20;
	const size_t half = 100000000;
	const struct
	{
		const char* what;
		Bytes archive;
		size_t count;
		size_t entries;
		size_t most;
	} cases[] = {
		// Two of its blocks of 250 MB fit the decode limit; the others are refused.
		{"zeros-28x250m", sevenzip::hostile("zeros-28x250m"), 28, 2, 250000000},
		{"one block of two files of 100 MB", sevenzip::zerosInOneBlock({half, half}), 2, 2, 2 * half + half},
	};
	for (const auto& c : cases)
	{
		const std::string answer = inChild([&] {
			testsupport::resetResidentPeak();
			const size_t before = testsupport::residentBytes();
			const std::string read = readEntries(c.archive, c.count);
			return read + " " + std::to_string(testsupport::residentPeakBytes() - before);
		});
		size_t grown = 0;
		ASSERT_EQ(1, std::sscanf(answer.c_str(), (std::to_string(c.entries) + " read %zu").c_str(), &grown))
			<< c.what << ": " << answer;
		EXPECT_LE(grown, c.most + slack) << c.what << ": the process grew by " << (grown >> 20) << " MiB";
	}
}

// Where the machine has less memory than the budget, an entry that does
// not fit is the reader's out-of-memory error, never std::bad_alloc out of
// it, nor a signal.
TEST(SevenZip, OutOfMemoryIsTheReadersError)
{
#if defined(__SANITIZE_ADDRESS__)
	GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space for its shadow";
#endif
	const Bytes archives[] = {sevenzip::hostile("zeros-28x250m"), sevenzip::zerosInOneBlock({100000000, 100000000})};
	for (const rlim_t megabytes : {300, 600, 800})
	{
		for (const Bytes& archive : archives)
		{
			const size_t count = archive.size() > 100000 ? 28 : 2;
			const std::string answer = inChild([&] {
				const rlim_t bytes = megabytes * 1000000;
				const struct rlimit limit = {bytes, bytes};
				if (setrlimit(RLIMIT_AS, &limit) != 0)
					return std::string("setrlimit failed");
				return readEntries(archive, count);
			});
			EXPECT_EQ(0u, answer.find_first_of("0123456789")) << megabytes << " MB, " << count << " entries: " << answer;
		}
	}
}

// Where the machine, not the budget, has no memory for what an archive
// asks (an address space too small for it, the budget's room to spare: a
// header said to unpack to 64 MiB; a block's PPMd model, the block's own
// buffer, the PPMd model of a BCJ2 block's main stream), the archive or the
// entry fails with the out-of-memory code saying so and naming the size,
// not the budget. A block of one method costs nothing of what the archive
// may decode; a BCJ2 block, whose first coders may have worked before the
// model is asked for, counts once however often it is tried again. Once the
// memory is there the same reader reads every entry, at no more cost.
TEST(SevenZip, TheMachinesLackOfMemoryIsNotTheBudgetsAndCostsNothing)
{
#if defined(__SANITIZE_ADDRESS__)
	GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space for its shadow";
#endif
	const uint32_t model = 64 << 20;
	const uint64_t ppmdBlock = uint64_t(4) << 20;
	const uint64_t ownBlock = uint64_t(64) << 20;
	const uint64_t mainStream = uint64_t(1) << 20;
	const uint64_t ppmdWork = ppmdBlock * io::ZipFile7Zip::ppmdWeight(model);
	const uint64_t bcj2Work = mainStream * io::ZipFile7Zip::ppmdWeight(model) + mainStream;
	const struct
	{
		const char* what;
		Bytes archive;
		size_t count;
		uint64_t failed;
		uint64_t chargedWhileFailing;
		uint64_t work;
	} cases[] = {
		{"PPMd blocks", sevenzip::ppmdZeroBlocks(3, ppmdBlock, model), 3, model, 0, 3 * ppmdWork},
		{"LZMA2 blocks of 64 MiB", sevenzip::zerosInOneBlock({ownBlock}), 1, ownBlock, 0, ownBlock},
		{"BCJ2 blocks whose main stream is PPMd", sevenzip::bcj2PpmdBlocks(3, mainStream, model), 3, model,
			3 * bcj2Work, 3 * bcj2Work},
	};
	const Bytes header = sevenzip::packedHeader({}, Bytes{0x01, 0x00}, 64 << 20);
	for (const auto& c : cases)
	{
		const std::string answer = inChild([&] {
			io::ByteArrayInputStream source(c.archive.data(), static_cast<int>(c.archive.size()));
			io::ZipFile7Zip zip;
			if (zip.open(source) != 0)
				return "open: " + zip.lastError();
			struct rlimit limit;
			if (getrlimit(RLIMIT_AS, &limit) != 0)
				return std::string("getrlimit failed");
			const rlim_t before = limit.rlim_cur;
			// Room for a small block, not for a model or a block of 64 MiB.
			limit.rlim_cur = testsupport::statusBytes("VmSize") + (32 << 20);
			if (setrlimit(RLIMIT_AS, &limit) != 0)
				return std::string("setrlimit failed");
			io::ByteArrayInputStream headerSource(header.data(), static_cast<int>(header.size()));
			io::ZipFile7Zip large;
			std::string seen = std::to_string(large.open(headerSource));
			seen += ": " + large.lastError() + "; ";
			std::vector<char> out;
			std::string why;
			// Each entry twice: a block tried again.
			for (size_t i = 0; i < 2 * c.count; ++i)
			{
				seen += std::to_string(zip.extract(static_cast<int>(i % c.count), out)) + " ";
				why = zip.lastError();
			}
			seen += "work " + std::to_string(zip.decodeWork()) + ";";
			limit.rlim_cur = before;
			if (setrlimit(RLIMIT_AS, &limit) != 0)
				return std::string("setrlimit back failed");
			for (size_t i = 0; i < c.count; ++i)
				seen += " " + std::to_string(zip.extract(static_cast<int>(i), out));
			return seen + " work " + std::to_string(zip.decodeWork()) + "; " + why;
		});
		std::string failing;
		std::string reading;
		for (size_t i = 0; i < c.count; ++i)
		{
			failing += "2 2 ";
			reading += " 0";
		}
		const std::string opened = "2: the archive does not open: the machine is out of memory (an allocation of " +
			std::to_string(64 << 20) + " bytes failed); ";
		EXPECT_EQ(0u, answer.find(opened + failing + "work " + std::to_string(c.chargedWhileFailing) + ";" + reading +
						   " work " + std::to_string(c.work) + "; "))
			<< c.what << ": " << answer;
		EXPECT_NE(std::string::npos,
			answer.find("; its block does not decode: the machine is out of memory (an allocation of " +
				std::to_string(c.failed) + " bytes failed)"))
			<< c.what << ": " << answer;
		EXPECT_EQ(std::string::npos, answer.find("budget")) << c.what << ": " << answer;
	}
}

// Archives 7-Zip made with the other methods: PPMd reads; BZip2 and
// Deflate are not among the decoder's methods, so their entries fail with
// its code for an unsupported method, while the archive opens and lists
// them. Many files, the header packed or not, and zeros (which each method
// packs the most, so their dictionary or model is the largest for their
// size) read whole.
TEST(SevenZip, ArchivesOfTheToolOpenWhole)
{
	const Bytes payload = fixture("payload.bin");
	auto expected = [&](const std::string& name) {
		if (name == "payload.bin")
			return payload;
		if (name == "zeros.bin")
			return Bytes(65 << 20, 0);
		if (name == "zeros8.bin")
			return Bytes(8 << 20, 0);
		if (name.compare(0, 5, "level") == 0)
		{
			const std::string digits = name.substr(5, 3);
			const std::string text = "level" + digits + " = { score = " + std::to_string(std::stoi(digits) * 7) + " }\n";
			return Bytes(text.begin(), text.end());
		}
		EXPECT_EQ(0u, name.find("empty/")) << name;
		return Bytes();
	};
	const struct
	{
		const char* file;
		int files;
		const char* unsupported;
	} cases[] = {
		{"ppmd.7z", 1, nullptr},
		{"bzip2.7z", 1, "BZip2"},
		{"deflate.7z", 1, "Deflate"},
		{"many-files.7z", 402, nullptr},
		{"many-files-plain-header.7z", 402, nullptr},
		{"zeros-lzma2.7z", 1, nullptr},
		{"zeros-ppmd.7z", 1, nullptr},
		{"zeros-bzip2.7z", 1, "BZip2"},
	};
	for (const auto& c : cases)
	{
		Bytes archive = fixture(c.file);
		io::ByteArrayInputStream source(archive.data(), static_cast<int>(archive.size()));
		EXPECT_EQ("(no exception)", failure([&] {
			io::ZipFileInputStream zip(source, io::ZipFileInputStream::FILEFORMAT_7ZIP);
			EXPECT_THROW(zip.getEntryName(c.files), lang::Exception) << c.file;
			for (int i = 0; i < c.files; ++i)
			{
				const std::string name = zip.getEntryName(i);
				if (c.unsupported)
				{
					const std::string message = failure([&] { zip.getEntryStream(i); });
					EXPECT_EQ(0u, message.find("Error extracting archive entry " + name + ". Error 4: ")) << message;
					EXPECT_NE(std::string::npos, message.find(c.unsupported)) << message;
					continue;
				}
				EXPECT_TRUE(expected(name) == readAll(*zip.getEntryStream(i))) << c.file << " " << name;
			}
		})) << c.file;
	}
}

la_ssize_t appendTo(archive*, void* data, const void* buffer, size_t size)
{
	Bytes* out = static_cast<Bytes*>(data);
	out->insert(out->end(), static_cast<const uint8_t*>(buffer), static_cast<const uint8_t*>(buffer) + size);
	return static_cast<la_ssize_t>(size);
}

// libarchive's writer at its strongest level, which gives LZMA a dictionary
// of 64 MiB and PPMd a model of 16 MiB whatever the data.
TEST(SevenZip, ArchivesOfLibarchivesWriterOpenWhole)
{
	const Bytes payload = fixture("payload.bin");
	for (const char* compression : {"store", "lzma1", "lzma2", "ppmd"})
	{
		Bytes archiveBytes;
		archive* writer = archive_write_new();
		archive_write_set_format_7zip(writer);
		ASSERT_EQ(ARCHIVE_OK, archive_write_set_format_option(writer, "7zip", "compression", compression));
		ASSERT_EQ(ARCHIVE_OK, archive_write_set_format_option(writer, "7zip", "compression-level", "9"));
		ASSERT_EQ(ARCHIVE_OK, archive_write_open(writer, &archiveBytes, nullptr, appendTo, nullptr));
		// Every tenth file is empty.
		for (int i = 0; i < 30; ++i)
		{
			archive_entry* entry = archive_entry_new();
			archive_entry_set_pathname(entry, ("file" + std::to_string(i) + ".lua").c_str());
			archive_entry_set_filetype(entry, AE_IFREG);
			archive_entry_set_perm(entry, 0644);
			archive_entry_set_size(entry, i % 10 * 800);
			archive_write_header(writer, entry);
			archive_write_data(writer, payload.data(), i % 10 * 800);
			archive_entry_free(entry);
		}
		ASSERT_EQ(ARCHIVE_OK, archive_write_close(writer));
		archive_write_free(writer);

		io::ByteArrayInputStream source(archiveBytes.data(), static_cast<int>(archiveBytes.size()));
		EXPECT_EQ("(no exception)", failure([&] {
			io::ZipFileInputStream zip(source, io::ZipFileInputStream::FILEFORMAT_7ZIP);
			for (int i = 0; i < 30; ++i)
			{
				const std::string name = zip.getEntryName(i);
				const int size = std::stoi(name.substr(4)) % 10 * 800;
				EXPECT_EQ(Bytes(payload.begin(), payload.begin() + size), readAll(*zip.getEntryStream(i)))
					<< compression << " " << name;
			}
		})) << compression;
	}
}

TEST(Archives, NotAnArchiveFailsToOpenWithACode)
{
	Bytes lzma2 = fixture("lzma2.7z");
	Bytes zipBytes = fixture("deflate.zip");
	struct Case
	{
		const char* what;
		Bytes bytes;
		io::ZipFileInputStream::FileFormat format;
	} cases[] = {
		{"empty 7z", {}, io::ZipFileInputStream::FILEFORMAT_7ZIP},
		{"empty zip", {}, io::ZipFileInputStream::FILEFORMAT_ZIP},
		{"text as 7z", Bytes(100, 'x'), io::ZipFileInputStream::FILEFORMAT_7ZIP},
		{"text as zip", Bytes(100, 'x'), io::ZipFileInputStream::FILEFORMAT_ZIP},
		{"zip as 7z", zipBytes, io::ZipFileInputStream::FILEFORMAT_7ZIP},
		{"7z as zip", lzma2, io::ZipFileInputStream::FILEFORMAT_ZIP},
		{"truncated 7z", Bytes(lzma2.begin(), lzma2.end() - 40), io::ZipFileInputStream::FILEFORMAT_7ZIP},
		{"truncated zip", Bytes(zipBytes.begin(), zipBytes.end() - 10), io::ZipFileInputStream::FILEFORMAT_ZIP},
	};
	for (const Case& c : cases)
	{
		io::ByteArrayInputStream source(c.bytes.data(), static_cast<int>(c.bytes.size()));
		std::string message = failure([&] { io::ZipFileInputStream zip(source, c.format); });
		EXPECT_EQ(0u, message.find("Error opening 7zip file. Error ")) << c.what << ": " << message;
		EXPECT_NE("Error opening 7zip file. Error 0", message) << c.what;
		// The 7z reader says why after the code; the zip one has no words of its own.
		const size_t said = message.find(": ");
		if (c.format == io::ZipFileInputStream::FILEFORMAT_7ZIP)
			EXPECT_TRUE(said != std::string::npos && message.size() > said + 2) << c.what << ": " << message;
		else
			EXPECT_EQ(std::string::npos, said) << c.what << ": " << message;
	}
}

TEST(Archives, EntryIndexOutOfBounds)
{
	for (const char* file : {"lzma2.7z", "deflate.zip"})
	{
		Bytes archive = fixture(file);
		io::ByteArrayInputStream source(archive.data(), static_cast<int>(archive.size()));
		io::ZipFileInputStream zip(source, formatOf(file));
		EXPECT_EQ("Entry index out of bounds! (index: -1, size: 1)", failure([&] { zip.getEntryStream(-1); })) << file;
		EXPECT_EQ("Entry index out of bounds! (index: 1, size: 1)", failure([&] { zip.getEntryStream(1); })) << file;
		EXPECT_EQ("Entry index out of bounds! (index: 1, size: 1)", failure([&] { zip.getEntryName(1); })) << file;
	}
}

TEST(Archives, DamagedEntryThrowsInsteadOfGivingPartialBytes)
{
	struct Case
	{
		const char* file;
		std::function<void(Bytes&)> damage;
	} cases[] = {
		// Stored bytes: only the checksum can tell.
		{"copy.7z", [](Bytes& b) { b[32 + 4000] ^= 0x01; }},
		{"lzma2.7z", [](Bytes& b) { b[32 + 200] ^= 0x55; }},
		{"stored.zip", [](Bytes& b) { b[find(b, "PK\x03\x04") + 30 + 11 + 4000] ^= 0x01; }},
		{"deflate.zip", [](Bytes& b) { b[find(b, "PK\x03\x04") + 30 + 11 + 300] ^= 0x55; }},
		// The entry holds more than its headers declare: the copy must stop
		// at the declared size and the entry must not pass as intact.
		{"deflate.zip",
			[](Bytes& b) {
				put32(b, find(b, "PK\x03\x04") + 22, 100);
				put32(b, find(b, "PK\x01\x02") + 24, 100);
			}},
		// ... and fewer.
		{"stored.zip",
			[](Bytes& b) {
				put32(b, find(b, "PK\x01\x02") + 24, 9000);
			}},
	};
	for (Case& c : cases)
	{
		Bytes archive = fixture(c.file);
		c.damage(archive);
		io::ByteArrayInputStream source(archive.data(), static_cast<int>(archive.size()));
		io::ZipFileInputStream zip(source, formatOf(c.file));
		EXPECT_THROW(zip.getEntryStream(0), io::IOException) << c.file;
	}
}

TEST(Zip, EveryEntryIsNumberedDirectoriesIncluded)
{
	Bytes archive = fixture("dir-first.zip");
	io::ByteArrayInputStream source(archive.data(), static_cast<int>(archive.size()));
	io::ZipFileInputStream zip(source, io::ZipFileInputStream::FILEFORMAT_ZIP);

	EXPECT_EQ("dir/", zip.getEntryName(0));
	EXPECT_EQ(Bytes(), readAll(*zip.getEntryStream(0)));
	// Going back and forth re-reads through the source stream each time.
	for (int index : {2, 1, 2})
		EXPECT_EQ(fixture(index == 1 ? "payload.bin" : "second.lua"), readAll(*zip.getEntryStream(index)));
	EXPECT_EQ("dir/a.txt", zip.getEntryName(1));
	EXPECT_EQ("second.lua", zip.getEntryName(2));
	EXPECT_EQ("Entry index out of bounds! (index: 3, size: 3)", failure([&] { zip.getEntryName(3); }));
}

// Info-ZIP's -fz gives every entry a zip64 extra field and 0xFFFFFFFF in
// the central directory's 32-bit size.
TEST(Zip, Zip64EntriesReadInAnyOrder)
{
	Bytes archive = fixture("zip64.zip");
	io::ByteArrayInputStream source(archive.data(), static_cast<int>(archive.size()));
	io::ZipFileInputStream zip(source, io::ZipFileInputStream::FILEFORMAT_ZIP);
	const char* names[] = {"dir/", "dir/a.txt", "second.lua"};
	const Bytes bytes[] = {Bytes(), fixture("payload.bin"), fixture("second.lua")};
	for (int index : {2, 1, 0, 1, 2})
	{
		EXPECT_EQ(names[index], zip.getEntryName(index));
		EXPECT_EQ(bytes[index], readAll(*zip.getEntryStream(index))) << index;
	}
}

TEST(Zip, Zip64EntryFailsWhenDamaged)
{
	struct Case
	{
		const char* what;
		std::function<void(Bytes&)> damage;
	} cases[] = {
		// second.lua is stored: only the CRC tells.
		{"stored bytes", [](Bytes& b) { b[text(b).find("second = ")] ^= 0x01; }},
		// The extra field after second.lua's name in the central directory
		// no longer holds the sizes.
		{"no zip64 field", [](Bytes& b) { b[text(b).rfind("second.lua") + 10] = 2; }},
		{"zip64 field too short", [](Bytes& b) { b[text(b).rfind("second.lua") + 12] = 4; }},
	};
	for (Case& c : cases)
	{
		Bytes archive = fixture("zip64.zip");
		c.damage(archive);
		io::ByteArrayInputStream source(archive.data(), static_cast<int>(archive.size()));
		io::ZipFileInputStream zip(source, io::ZipFileInputStream::FILEFORMAT_ZIP);
		EXPECT_THROW(zip.getEntryStream(2), io::IOException) << c.what;
		EXPECT_EQ(fixture("payload.bin"), readAll(*zip.getEntryStream(1))) << c.what;
	}
}

TEST(Zip, LongEntryNamesAreKeptWhole)
{
	Bytes archive = fixture("long-name.zip");
	io::ByteArrayInputStream source(archive.data(), static_cast<int>(archive.size()));
	io::ZipFileInputStream zip(source, io::ZipFileInputStream::FILEFORMAT_ZIP);
	EXPECT_EQ(std::string(200, 'd') + "/" + std::string(100, 'f'), zip.getEntryName(0));
	EXPECT_EQ(fixture("second.lua"), readAll(*zip.getEntryStream(0)));
}

TEST(Zip, EmptyArchiveHasNoEntries)
{
	Bytes empty = {'P', 'K', 5, 6};
	empty.resize(22, 0);
	io::ByteArrayInputStream source(empty.data(), static_cast<int>(empty.size()));
	io::ZipFileInputStream zip(source, io::ZipFileInputStream::FILEFORMAT_ZIP);
	EXPECT_EQ("Entry index out of bounds! (index: 0, size: 0)", failure([&] { zip.getEntryStream(0); }));
}

// A source whose reads start throwing on demand.
class FailingStream : public io::ByteArrayInputStream
{
public:
	FailingStream(const Bytes& bytes) : io::ByteArrayInputStream(bytes.data(), static_cast<int>(bytes.size())) {}

	int read(void* data, int size) override
	{
		if (failing)
			throw io::IOException(lang::Format("read failed"));
		return io::ByteArrayInputStream::read(data, size);
	}

	bool failing = false;
};

TEST(Zip, SourceStreamFailureBecomesAnErrorNotAnExceptionThroughMinizip)
{
	Bytes archive = fixture("dir-first.zip");
	FailingStream source(archive);
	io::ZipFileInputStream zip(source, io::ZipFileInputStream::FILEFORMAT_ZIP);
	source.failing = true;
	EXPECT_THROW(zip.getEntryStream(1), io::IOException);
	source.failing = false;
	EXPECT_EQ(fixture("payload.bin"), readAll(*zip.getEntryStream(1)));

	FailingStream broken(archive);
	broken.failing = true;
	EXPECT_EQ("Error opening 7zip file. Error 1",
		failure([&] { io::ZipFileInputStream z(broken, io::ZipFileInputStream::FILEFORMAT_ZIP); }));
}

// The source's own failures reach the decoder as its read error, with the
// source's words; they are not the block's, so a source that reads again
// gives the entry.
TEST(SevenZip, SourceStreamFailureIsAReadErrorThatPasses)
{
	Bytes archive = fixture("solid.7z");
	FailingStream source(archive);
	io::ZipFileInputStream zip(source, io::ZipFileInputStream::FILEFORMAT_7ZIP);
	source.failing = true;
	EXPECT_EQ("Error extracting archive entry " + zip.getEntryName(0) +
			". Error 8: its block does not decode: the archive's stream cannot be read: read failed",
		failure([&] { zip.getEntryStream(0); }));
	source.failing = false;
	EXPECT_EQ(fixture(zip.getEntryName(0)), readAll(*zip.getEntryStream(0)));

	FailingStream broken(archive);
	broken.failing = true;
	EXPECT_EQ("Error opening 7zip file. Error 8: the archive's stream cannot be read: read failed",
		failure([&] { io::ZipFileInputStream z(broken, io::ZipFileInputStream::FILEFORMAT_7ZIP); }));
}

} // namespace
