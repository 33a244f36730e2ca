#include <io/ByteArrayInputStream.h>
#include <io/IOException.h>
#include <io/ZipFileInputStream.h>
#include <lang/Exception.h>
#include <lang/log.h>
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <lzma.h>
#include <zlib.h>
#include <cerrno>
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

// What a 7z archive's header declares is written as 7-Zip's numbers: the
// leading 1 bits of the first byte count the bytes after it.
Bytes number(uint64_t value)
{
	int extra = 0;
	while (extra < 8 && value >= (uint64_t(1) << (7 * (extra + 1))))
		++extra;
	Bytes out(1 + extra);
	out[0] = static_cast<uint8_t>(0xFF00 >> extra);
	if (extra < 8)
		out[0] |= static_cast<uint8_t>(value >> (8 * extra));
	for (int i = 0; i < extra; ++i)
		out[1 + i] = static_cast<uint8_t>(value >> (8 * i));
	return out;
}

Bytes operator+(Bytes a, const Bytes& b)
{
	a.insert(a.end(), b.begin(), b.end());
	return a;
}

void putLe(Bytes& bytes, size_t at, uint64_t value, int count)
{
	for (int i = 0; i < count; ++i)
		bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// An archive of the packed bytes and the header after them, its checksums
// right; the start header declares the header's own size unless told.
Bytes sevenZip(const Bytes& packed, const Bytes& header, uint64_t declaredSize = 0)
{
	Bytes out = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C, 0, 4};
	out.resize(32);
	putLe(out, 12, packed.size(), 8);
	putLe(out, 20, declaredSize ? declaredSize : header.size(), 8);
	putLe(out, 28, crc32(0, header.data(), static_cast<uInt>(header.size())), 4);
	putLe(out, 8, crc32(0, out.data() + 12, 20), 4);
	return out + packed + header;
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
	return sevenZip(packed, header);
}

// An archive whose header is packed (kEncodedHeader) as one stream by one
// coder: its method id and properties, and the packed bytes.
Bytes encodedHeader(const Bytes& method, const Bytes& properties, const Bytes& packed, uint64_t unpacked)
{
	const uint8_t flags = static_cast<uint8_t>(method.size() | (properties.empty() ? 0 : 0x20));
	Bytes coder = Bytes{flags} + method;
	if (!properties.empty())
		coder = coder + number(properties.size()) + properties;
	Bytes header = Bytes{0x17, 0x06, 0x00, 0x01, 0x09} + number(packed.size()) +
		Bytes{0x00, 0x07, 0x0B, 0x01, 0x00, 0x01} + coder + Bytes{0x0C} + number(unpacked) + Bytes{0x00, 0x00};
	return sevenZip(packed, header);
}

Bytes lzmaPacked(const Bytes& plain, Bytes& properties)
{
	lzma_options_lzma options;
	lzma_lzma_preset(&options, 6);
	options.dict_size = 1 << 16;
	lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
	Bytes out(plain.size() + 4096);
	size_t written = 0;
	EXPECT_EQ(LZMA_OK, lzma_raw_buffer_encode(filters, nullptr, plain.data(), plain.size(), out.data(), &written,
		out.size()));
	out.resize(written);
	properties.assign(5, 0);
	uint32_t size = 0;
	EXPECT_EQ(LZMA_OK, lzma_properties_size(&size, &filters[0]));
	EXPECT_EQ(LZMA_OK, lzma_properties_encode(&filters[0], properties.data()));
	return out;
}

Bytes deflatePacked(const Bytes& plain)
{
	z_stream stream = {};
	EXPECT_EQ(Z_OK, deflateInit2(&stream, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY));
	Bytes out(plain.size() + 64);
	stream.next_in = const_cast<Bytef*>(plain.data());
	stream.avail_in = static_cast<uInt>(plain.size());
	stream.next_out = out.data();
	stream.avail_out = static_cast<uInt>(out.size());
	EXPECT_EQ(Z_STREAM_END, deflate(&stream, Z_FINISH));
	out.resize(stream.total_out);
	deflateEnd(&stream);
	return out;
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

// Headers that declare far more than their archive holds, each of which
// made libarchive reserve that much memory at once (hundreds of megabytes
// to gigabytes) before it found out. They are refused before libarchive
// sees them, with the reason in the log.
TEST(SevenZip, DeclarationsTheArchiveCannotHoldAreRefusedBeforeLibarchiveReads)
{
	const Bytes hundredMillion = number(100000000);
	// Eight bytes: 28557696 files, none with data or marked empty.
	const Bytes fileCount = {0x01, 0x05, 0xE1, 0x80, 0xC1, 0xB3, 0x00, 0x00};
	Bytes lzmaProperties;
	const Bytes lzmaFileCount = lzmaPacked(fileCount, lzmaProperties);
	// A name property of 900 MB, or 150 MB, in a header of 128 KiB: libarchive
	// unpacks 64 KiB of it before it reads on.
	Bytes bigName;
	const Bytes lzmaBigName =
		lzmaPacked(Bytes{0x01, 0x05, 0x01, 0x11} + number(900000001) + Bytes(1 << 17, 0), bigName);
	Bytes smallerName;
	const Bytes lzmaSmallerName =
		lzmaPacked(Bytes{0x01, 0x05, 0x01, 0x11} + number(150000001) + Bytes(1 << 17, 0), smallerName);
	const struct
	{
		const char* what;
		Bytes archive;
		int code;
		std::string reason;
	} cases[] = {
		{"a file property of 14611623639 bytes", fixture("huge-property.7z"), EILSEQ,
			"the header of 1099511627776 bytes at 0 reaches past the archive's end at 11"},
		{"28557696 files", fixture("huge-file-count.7z"), EILSEQ,
			"the header declares 28557696 files, 0 of them with data, and 2 bytes left to mark the others empty"},
		{"LZMA dictionary", withHeader("lzma.7z", {0x05, 0x5D}, 2, 4, {0xFF, 0xFF, 0xFF, 0xFF}), EILSEQ,
			"a folder's LZMA dictionary of 4294967295 bytes is more than its 868 packed bytes can use"},
		// libarchive finds an archive behind a self-extracting program too.
		{"LZMA dictionary, self-extracting",
			Bytes{'M', 'Z'} + Bytes(0x27000 - 2, 0) + withHeader("lzma.7z", {0x05, 0x5D}, 2, 4, {0xFF, 0xFF, 0xFF, 0xFF}),
			EILSEQ, "a folder's LZMA dictionary of 4294967295 bytes is more than its 868 packed bytes can use"},
		{"LZMA2 dictionary", withHeader("lzma2.7z", {0x21, 0x21, 0x01}, 3, 1, {40}), EILSEQ,
			"a folder's LZMA2 dictionary of 4294967295 bytes is more than its 875 packed bytes can use"},
		{"PPMd model", withHeader("ppmd.7z", {0x05, 0x06}, 2, 4, {0xDB, 0xFF, 0xFF, 0xFF}), EILSEQ,
			"a folder's PPMd model of 4294967259 bytes is more than its 745 packed bytes can use"},
		// Out stream 0 feeds BCJ2's second in-stream.
		{"BCJ2 side stream", withHeader("bcj2.7z", {0x0C, 0x00, 0x00, 0xA0}, 1, 1, number(14611623639)), EILSEQ,
			"a BCJ2 side stream of 14611623639 bytes is more than its folder's 883 packed bytes can hold"},
		{"packed streams", sevenZip({}, Bytes{0x01, 0x04, 0x06, 0x00} + hundredMillion + Bytes{0x09, 0x00}), EILSEQ,
			"the header declares 100000000 packed streams with 1 of its bytes left"},
		{"folders", sevenZip({}, Bytes{0x01, 0x04, 0x07, 0x0B} + number(10000000) + Bytes{0x00, 0x01}), EILSEQ,
			"the header declares 10000000 folders with 1 of its bytes left"},
		{"packed streams of a folder",
			sevenZip({}, Bytes{0x01, 0x04, 0x07, 0x0B, 0x01, 0x00, 0x01, 0x11, 0x00} + hundredMillion +
				Bytes{0x01, 0x00, 0x00}), EILSEQ,
			"the header declares 100000000 packed streams of a folder with 2 of its bytes left"},
		{"files in a folder",
			sevenZip({}, Bytes{0x01, 0x04, 0x06, 0x00, 0x01, 0x09, 0x00, 0x00, 0x07, 0x0B, 0x01, 0x00, 0x01, 0x01, 0x00,
							 0x0C, 0x00, 0x00, 0x08, 0x0D} + hundredMillion + Bytes{0x09, 0x00}), EILSEQ,
			"the header declares 99999999 files in folders with 1 of its bytes left"},
		// The counts inside a packed header count as well.
		{"28557696 files, Copy", encodedHeader({0x00}, {}, fileCount, fileCount.size()), EILSEQ,
			"the header declares 28557696 files"},
		{"28557696 files, LZMA", encodedHeader({0x03, 0x01, 0x01}, lzmaProperties, lzmaFileCount, fileCount.size()),
			EILSEQ, "the header declares 28557696 files"},
		{"a header of 1000000000 bytes",
			encodedHeader({0x03, 0x01, 0x01}, bigName, lzmaBigName, 1000000000), EFBIG,
			"the header unpacks to 1000000000 bytes, more than the 268435456 this reader takes"},
		{"a name of 150000001 bytes",
			encodedHeader({0x03, 0x01, 0x01}, smallerName, lzmaSmallerName, 200000000), EILSEQ,
			"the header declares 150000001 bytes of a file property with"},
		// A method this check cannot unpack.
		{"28557696 files, Deflate", encodedHeader({0x04, 0x01, 0x08}, {}, deflatePacked(fileCount), fileCount.size()),
			EILSEQ, "the header is packed with a method other than Copy, LZMA and LZMA2"},
	};
	for (const auto& c : cases)
	{
		Warnings warnings;
		io::ByteArrayInputStream source(c.archive.data(), static_cast<int>(c.archive.size()));
		const std::string message =
			failure([&] { io::ZipFileInputStream zip(source, io::ZipFileInputStream::FILEFORMAT_7ZIP); });
		EXPECT_EQ(0u, message.rfind("Error opening 7zip file. Error " + std::to_string(c.code) + ": " + c.reason, 0))
			<< c.what << ": " << message;
		EXPECT_NE(std::string::npos, warnings.text.find("7z: " + c.reason)) << c.what << "\n" << warnings.text;
	}
}

// Archives 7-Zip makes with the other methods libarchive reads, with many
// files, the header packed or not, and zeros, which each method packs the
// most, so that their dictionary or model is the largest for their size:
// none of them is refused.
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
	} cases[] = {
		{"ppmd.7z", 1},
		{"bzip2.7z", 1},
		{"deflate.7z", 1},
		{"many-files.7z", 402},
		{"many-files-plain-header.7z", 402},
		{"zeros-lzma2.7z", 1},
		{"zeros-ppmd.7z", 1},
		{"zeros-bzip2.7z", 1},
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
