#include <io/ByteArrayInputStream.h>
#include <io/IOException.h>
#include <io/ZipFileInputStream.h>
#include <lang/Exception.h>
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<uint8_t>;

Bytes fixture(const std::string& name)
{
	const char* root = std::getenv("QUARRY_SOURCE_DIR");
	std::string path = std::string(root ? root : ".") + "/tests/io/data/" + name;
	std::ifstream in(path, std::ios::binary);
	EXPECT_TRUE(in.good()) << path;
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
	EXPECT_EQ(fixture("payload.bin"), readAll(*entry));
}

INSTANTIATE_TEST_SUITE_P(Methods, SevenZipDecoders,
	::testing::Values(
		SevenZipCase{"lzma.7z", "payload.bin"},
		SevenZipCase{"lzma2.7z", "payload.bin"},
		SevenZipCase{"bcj-lzma.7z", "payload.bin"},
		SevenZipCase{"bcj2.7z", "payload.bin"},
		SevenZipCase{"arm-lzma2.7z", "payload.bin"},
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

// Known gap of libarchive's 7z decoder: the ARM filter after LZMA1 over a
// size that is not a multiple of 4 does not decode. It must fail loudly
// rather than hand out wrong bytes. Should this start decoding, the gap is
// closed: compare the bytes here instead.
TEST(SevenZip, KnownGap_ArmFilterOverLzma1WithOddSize)
{
	Bytes archive = fixture("arm-lzma-odd.7z");
	io::ByteArrayInputStream source(archive.data(), static_cast<int>(archive.size()));
	io::ZipFileInputStream zip(source, io::ZipFileInputStream::FILEFORMAT_7ZIP);
	EXPECT_EQ("odd.bin", zip.getEntryName(0));
	EXPECT_THROW(zip.getEntryStream(0), io::IOException);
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

} // namespace
