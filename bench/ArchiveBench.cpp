// Loading an encrypted level file of about 1 MB: decryption, 7z and the Lua
// table text, against decryption and 7z alone. Reading every file of a 7z
// archive of forty blocks (made by 7-Zip) in order and backwards, listing
// the 10,000 entries of one archive, and reading one entry of 300 MB, by
// the game's reader and by libarchive's, in the same run. How fast the
// decoder works through a block of each method, and through the slowest
// bytes of LZMA and of PPMd (the weight of PPMd in what an archive may
// decode). Opening and reading whole each of the hostile
// archives of the tests (tests/support/SevenZipForge.cpp): the time and the
// process's memory a small archive that declares or decodes to far more may
// cost.
#include <benchmark/benchmark.h>

#include "BundleFile.h"
#include "Encryption.h"
#include "EncryptionKeys.h"
#include "io/ZipFile7Zip.h"
#include "support/SevenZipForge.h"
#include "support/ResidentMemory.h"
#include "support/SevenZipReading.h"
#include <io/ByteArrayInputStream.h>
#include <io/ZipFileInputStream.h>
#include <lua/LuaState.h>
#include <lua/LuaTable.h>
#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <malloc.h>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace
{

using Bytes = std::vector<unsigned char>;
using sevenzip::operator+;

const size_t TARGET_FILE_SIZE = 1 << 20;
const size_t LARGE_ENTRY = 300000000;

// Level-like Lua table text: blocks with positions, angles and materials
// from a fixed-seed generator, so the archive compresses as real levels do.
std::string levelText(int blocks)
{
	static const char* const MATERIALS[] = {"wood", "stone", "glass", "ice", "metal"};
	uint32_t seed = 12345;
	auto next = [&seed] {
		seed = seed * 1103515245u + 12345u;
		return (seed >> 8) & 0xffff;
	};
	std::string text = "worldAttributes = { gravity = -10, name = \"Benchmark level\" }\nblocks = {\n";
	char line[200];
	for (int i = 0; i < blocks; ++i)
	{
		std::snprintf(line, sizeof(line),
			"\t{ x = %u.%02u, y = %u.%02u, angle = %u, material = \"%s\", damage = %u },\n",
			next() % 400, next() % 100, next() % 200, next() % 100, next() % 360,
			MATERIALS[next() % 5], next() % 1000);
		text += line;
	}
	text += "}\n";
	return text;
}

la_ssize_t appendTo(archive*, void* data, const void* buffer, size_t size)
{
	Bytes* out = static_cast<Bytes*>(data);
	out->insert(out->end(), static_cast<const unsigned char*>(buffer),
		static_cast<const unsigned char*>(buffer) + size);
	return static_cast<la_ssize_t>(size);
}

// A 7z archive of the files (name, text), written by libarchive.
Bytes sevenZip(const std::vector<std::pair<std::string, std::string>>& files, const char* compression)
{
	Bytes out;
	archive* writer = archive_write_new();
	archive_write_set_format_7zip(writer);
	archive_write_set_format_option(writer, "7zip", "compression", compression);
	archive_write_open(writer, &out, nullptr, appendTo, nullptr);
	for (const auto& [name, text] : files)
	{
		archive_entry* entry = archive_entry_new();
		archive_entry_set_pathname(entry, name.c_str());
		archive_entry_set_filetype(entry, AE_IFREG);
		archive_entry_set_perm(entry, 0644);
		archive_entry_set_size(entry, static_cast<la_int64_t>(text.size()));
		archive_write_header(writer, entry);
		archive_write_data(writer, text.data(), text.size());
		archive_entry_free(entry);
	}
	archive_write_close(writer);
	archive_write_free(writer);
	return out;
}

struct LevelFile
{
	Bytes file;
	size_t textSize;
};

// Grows the level until its encrypted file reaches the target size.
const LevelFile& levelFile()
{
	static const LevelFile level = [] {
		LevelFile made;
		for (int blocks = 100000;; blocks += blocks / 10)
		{
			std::string text = levelText(blocks);
			Bytes cipher;
			if (!encrypt(getStaticKey(), sevenZip({{"level.lua", text}}, "lzma1"), cipher))
				throw std::runtime_error("encryption failed");
			if (cipher.size() >= TARGET_FILE_SIZE)
			{
				made.file = cipher;
				made.textSize = text.size();
				return made;
			}
		}
	}();
	return level;
}

void report(benchmark::State& state)
{
	state.counters["file_bytes"] = static_cast<double>(levelFile().file.size());
	state.counters["text_bytes"] = static_cast<double>(levelFile().textSize);
}

void BM_DecryptAndExtract(benchmark::State& state)
{
	const Bytes& file = levelFile().file;
	for (auto _ : state)
	{
		io::ByteArrayInputStream in(file.data(), static_cast<int>(file.size()));
		lang::Ptr<io::ZipEntryInputStream> entry = openBundleEntry(in);
		benchmark::DoNotOptimize(entry->available());
	}
	report(state);
}
BENCHMARK(BM_DecryptAndExtract)->Unit(benchmark::kMillisecond);

void BM_LoadLevelTable(benchmark::State& state)
{
	const Bytes& file = levelFile().file;
	lua::LuaState lua;
	for (auto _ : state)
	{
		io::ByteArrayInputStream in(file.data(), static_cast<int>(file.size()));
		lua::LuaTable level = readBundleTable(lua, in);
		benchmark::DoNotOptimize(level.size());
	}
	report(state);
}
BENCHMARK(BM_LoadLevelTable)->Unit(benchmark::kMillisecond);

const Bytes& fortyBlocks()
{
	static const Bytes archive = [] {
		std::ifstream in(QUARRY_IO_DATA_DIR "/forty-blocks.7z", std::ios::binary);
		if (!in)
			throw std::runtime_error("missing " QUARRY_IO_DATA_DIR "/forty-blocks.7z");
		return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	}();
	return archive;
}

// state.range(0): 1 reads the files first to last, 0 last to first.
void BM_SevenZipEveryFile(benchmark::State& state)
{
	const Bytes& archive = fortyBlocks();
	const bool forwards = state.range(0) != 0;
	int64_t bytes = 0;
	for (auto _ : state)
	{
		io::ByteArrayInputStream in(archive.data(), static_cast<int>(archive.size()));
		io::ZipFileInputStream zip(in, io::ZipFileInputStream::FILEFORMAT_7ZIP);
		for (int i = 0; i < 40; ++i)
			bytes += zip.getEntryStream(forwards ? i : 39 - i)->available();
	}
	state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_SevenZipEveryFile)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// libarchive reads forwards only: going back means a new reader that passes
// over the files before the one wanted.
struct LibarchiveReader
{
	explicit LibarchiveReader(const Bytes& archiveBytes) : reader(archive_read_new())
	{
		archive_read_support_format_7zip(reader);
		if (archive_read_open_memory(reader, archiveBytes.data(), archiveBytes.size()) != ARCHIVE_OK)
			throw std::runtime_error(archive_error_string(reader));
	}
	~LibarchiveReader() { archive_read_free(reader); }

	// Moves to the next file (folders passed over); false at the end.
	bool next(archive_entry*& entry)
	{
		for (;;)
		{
			const int status = archive_read_next_header(reader, &entry);
			if (status == ARCHIVE_EOF)
				return false;
			if (status != ARCHIVE_OK && status != ARCHIVE_WARN)
				throw std::runtime_error(archive_error_string(reader));
			if (archive_entry_filetype(entry) != AE_IFDIR)
				return true;
		}
	}

	int64_t readData()
	{
		char buffer[65536];
		int64_t total = 0;
		for (la_ssize_t got; (got = archive_read_data(reader, buffer, sizeof(buffer))) != 0; total += got)
			if (got < 0)
				throw std::runtime_error(archive_error_string(reader));
		return total;
	}

	archive* reader;
};

void BM_LibarchiveEveryFile(benchmark::State& state)
{
	const Bytes& archiveBytes = fortyBlocks();
	const bool forwards = state.range(0) != 0;
	int64_t bytes = 0;
	archive_entry* entry = nullptr;
	for (auto _ : state)
	{
		if (forwards)
		{
			LibarchiveReader reader(archiveBytes);
			while (reader.next(entry))
				bytes += reader.readData();
			continue;
		}
		for (int i = 39; i >= 0; --i)
		{
			LibarchiveReader reader(archiveBytes);
			for (int skipped = 0; skipped <= i; ++skipped)
				reader.next(entry);
			bytes += reader.readData();
		}
	}
	state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_LibarchiveEveryFile)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// 10,000 small level files in one LZMA2 block, as libarchive writes them.
const Bytes& tenThousandFiles()
{
	static const Bytes made = [] {
		std::vector<std::pair<std::string, std::string>> files;
		for (int i = 0; i < 10000; ++i)
			files.emplace_back("levels/level" + std::to_string(i) + ".lua", "score = " + std::to_string(i * 7) + "\n");
		return sevenZip(files, "lzma2");
	}();
	return made;
}

// Opening the archive and listing its names.
void BM_SevenZipListTenThousand(benchmark::State& state)
{
	const Bytes& archiveBytes = tenThousandFiles();
	for (auto _ : state)
	{
		io::ByteArrayInputStream in(archiveBytes.data(), static_cast<int>(archiveBytes.size()));
		io::ZipFileInputStream zip(in, io::ZipFileInputStream::FILEFORMAT_7ZIP);
		benchmark::DoNotOptimize(zip.getEntryName(9999).size());
	}
}
BENCHMARK(BM_SevenZipListTenThousand)->Unit(benchmark::kMillisecond);

void BM_LibarchiveListTenThousand(benchmark::State& state)
{
	const Bytes& archiveBytes = tenThousandFiles();
	archive_entry* entry = nullptr;
	for (auto _ : state)
	{
		LibarchiveReader reader(archiveBytes);
		std::vector<std::string> names;
		while (reader.next(entry))
			names.push_back(archive_entry_pathname(entry));
		benchmark::DoNotOptimize(names.size());
	}
}
BENCHMARK(BM_LibarchiveListTenThousand)->Unit(benchmark::kMillisecond);

// One entry of 300 MB, a block of its own in LZMA2 (zeros, as 7-Zip packs a
// large file, or level text), read whole into memory as a loader takes it.
const Bytes& largeEntry(bool text)
{
	static std::map<bool, Bytes> made;
	const auto found = made.find(text);
	if (found != made.end())
		return found->second;
	Bytes properties;
	if (!text)
	{
		const Bytes packed = sevenzip::lzma2Zeros(LARGE_ENTRY, properties);
		return made[text] = sevenzip::solidBlock(packed,
				   Bytes{0x01} + sevenzip::coder(sevenzip::lzma2Method(), properties), {Bytes(LARGE_ENTRY, 0)}, true);
	}
	std::string level;
	while (level.size() < LARGE_ENTRY)
		level += levelText(200000);
	const Bytes plain(level.begin(), level.begin() + LARGE_ENTRY);
	level = std::string();
	const Bytes packed = sevenzip::lzma2(plain, properties);
	return made[text] =
			   sevenzip::solidBlock(packed, Bytes{0x01} + sevenzip::coder(sevenzip::lzma2Method(), properties), {plain}, true);
}

void BM_SevenZipLargeEntry(benchmark::State& state, bool text)
{
	const Bytes& archiveBytes = largeEntry(text);
	for (auto _ : state)
	{
		io::ByteArrayInputStream in(archiveBytes.data(), static_cast<int>(archiveBytes.size()));
		io::ZipFileInputStream zip(in, io::ZipFileInputStream::FILEFORMAT_7ZIP);
		benchmark::DoNotOptimize(zip.getEntryStream(0)->available());
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * LARGE_ENTRY);
}
BENCHMARK_CAPTURE(BM_SevenZipLargeEntry, zeros, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_SevenZipLargeEntry, text, true)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LibarchiveLargeEntry(benchmark::State& state, bool text)
{
	const Bytes& archiveBytes = largeEntry(text);
	archive_entry* entry = nullptr;
	for (auto _ : state)
	{
		LibarchiveReader reader(archiveBytes);
		reader.next(entry);
		std::vector<char> whole(static_cast<size_t>(archive_entry_size(entry)));
		size_t done = 0;
		for (la_ssize_t got; done < whole.size() &&
			 (got = archive_read_data(reader.reader, whole.data() + done, whole.size() - done)) > 0;)
			done += static_cast<size_t>(got);
		benchmark::DoNotOptimize(done);
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * LARGE_ENTRY);
}
BENCHMARK_CAPTURE(BM_LibarchiveLargeEntry, zeros, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_LibarchiveLargeEntry, text, true)->Unit(benchmark::kMillisecond)->UseRealTime();

// A block of 16 MiB of zeros or of level text in one method: small enough
// that the allocator hands the same memory back each time, so the figure is
// the decoder's speed, not the kernel's first touches of fresh memory (on a
// virtual machine they can take as long as the decoding).
const Bytes& methodBlock(const std::string& method, bool zeros)
{
	static std::map<std::string, Bytes> made;
	const std::string key = method + (zeros ? "/zeros" : "/text");
	auto found = made.find(key);
	if (found != made.end())
		return found->second;
	Bytes plain;
	if (zeros)
	{
		plain.assign(16 << 20, 0);
	}
	else
	{
		const std::string text = levelText(240000).substr(0, 16 << 20);
		plain.assign(text.begin(), text.end());
	}
	Bytes properties;
	Bytes packed;
	Bytes id;
	if (method == "LZMA")
	{
		packed = sevenzip::lzma(plain, properties, 1 << 24);
		id = sevenzip::lzmaMethod();
	}
	else if (method == "LZMA2")
	{
		packed = sevenzip::lzma2(plain, properties);
		id = sevenzip::lzma2Method();
	}
	else
	{
		packed = sevenzip::ppmd(plain, properties);
		id = sevenzip::ppmdMethod();
	}
	return made[key] = sevenzip::solidBlock(packed, Bytes{0x01} + sevenzip::coder(id, properties), {plain}, true);
}

// Opens the archive and extracts its first entry: the entry's size, and the
// decoder's work in *work. Throws naming what failed.
int64_t extractFirst(const Bytes& archiveBytes, const std::string& what, uint64_t* work = nullptr)
{
	io::ByteArrayInputStream in(archiveBytes.data(), static_cast<int>(archiveBytes.size()));
	io::ZipFile7Zip zip;
	std::vector<std::string> names;
	std::vector<char> out;
	if (zip.open(in) != 0 || zip.readHeader(names) != 0 || zip.extract(0, out) != 0)
		throw std::runtime_error(what + ": " + zip.lastError());
	if (work != nullptr)
		*work = zip.decodeWork();
	return static_cast<int64_t>(out.size());
}

// Bytes of block decoded a second, the entry's checksum included.
void BM_DecodeSpeed(benchmark::State& state, const std::string& method, bool zeros)
{
	const Bytes& archiveBytes = methodBlock(method, zeros);
	int64_t bytes = 0;
	for (auto _ : state)
		bytes += extractFirst(archiveBytes, method);
	state.SetBytesProcessed(bytes);
}
BENCHMARK_CAPTURE(BM_DecodeSpeed, LZMA2/zeros, std::string("LZMA2"), true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeSpeed, PPMd/zeros, std::string("PPMd"), true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeSpeed, LZMA/text, std::string("LZMA"), false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeSpeed, LZMA2/text, std::string("LZMA2"), false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeSpeed, PPMd/text, std::string("PPMd"), false)->Unit(benchmark::kMillisecond);

// The slowest bytes of each coder, 16 MiB in a block of its own: LZMA of
// random bytes as literals alone (what PPMd is weighed against), and PPMd
// of random bytes and of two letters at random (a and b alike likely, and
// one b in ten) at an order and a model size. The time is the whole
// process's CPU time, a fresh model's first touches included, as a reader
// meets them block after block; bytes_per_second is that CPU's.
struct SlowBlock
{
	const char* bytes;
	unsigned order;
	uint32_t modelMiB;
};

const Bytes& slowBlock(const SlowBlock& b)
{
	static std::map<std::string, Bytes> made;
	const std::string key = std::string(b.bytes) + "/" + std::to_string(b.order) + "/" + std::to_string(b.modelMiB);
	auto found = made.find(key);
	if (found != made.end())
		return found->second;
	const size_t size = 16 << 20;
	const std::string bytes = b.bytes;
	const Bytes plain = bytes == "random" ? sevenzip::randomBytes(size)
		: bytes == "ab"                   ? sevenzip::twoLetters(size, 0.5)
										  : sevenzip::twoLetters(size, 0.1);
	Bytes properties;
	if (b.order == 0)
	{
		const Bytes packed = sevenzip::lzmaLiterals(plain, properties);
		return made[key] = sevenzip::sameBlocks(1, packed, sevenzip::coder(sevenzip::lzmaMethod(), properties), size);
	}
	const Bytes packed = sevenzip::ppmd(plain, properties, 1, b.order, b.modelMiB << 20);
	return made[key] = sevenzip::sameBlocks(1, packed, sevenzip::coder(sevenzip::ppmdMethod(), properties), size);
}

void BM_SlowestDecode(benchmark::State& state, SlowBlock b)
{
	const Bytes& archiveBytes = slowBlock(b);
	int64_t bytes = 0;
	uint64_t work = 0;
	for (auto _ : state)
		bytes += extractFirst(archiveBytes, b.bytes, &work);
	state.SetBytesProcessed(bytes);
	state.counters["work_per_byte"] = static_cast<double>(work) / (16 << 20);
}

const int slowestRegistered = [] {
	const SlowBlock blocks[] = {
		{"random", 0, 0},
		{"random", 2, 1},
		{"random", 6, 1},
		{"random", 64, 1},
		{"ab", 64, 1},
		{"random", 2, 16},
		{"random", 6, 16},
		{"random", 64, 16},
		{"ab", 64, 16},
		{"random", 2, 64},
		{"random", 6, 64},
		{"random", 64, 64},
		{"ab", 64, 64},
		{"random", 2, 256},
		{"random", 6, 256},
		{"random", 64, 256},
		{"ab", 6, 256},
		{"ab", 64, 256},
		{"abbbbbbbbb", 64, 256},
	};
	for (const SlowBlock& b : blocks)
	{
		const std::string name = b.order == 0
			? "BM_SlowestDecode/LZMA/literals/" + std::string(b.bytes)
			: "BM_SlowestDecode/PPMd/o" + std::to_string(b.order) + "/" + std::to_string(b.modelMiB) + "MiB/" + b.bytes;
		benchmark::RegisterBenchmark(name.c_str(), BM_SlowestDecode, b)
			->Unit(benchmark::kMillisecond)
			->MeasureProcessCPUTime();
	}
	return 0;
}();

// Opening one hostile archive and extracting every entry it lists; the
// counters say how far it got, the most memory the reader counted, and the
// most the whole process held for it beside what it held before.
void BM_HostileArchive(benchmark::State& state, const std::string& name)
{
	const Bytes& bytes = sevenzip::hostile(name);
	sevenzip::Reading reading;
	size_t processPeak = 0;
	for (auto _ : state)
	{
		// Freed memory goes back first, so that what the archive takes is
		// counted as it comes, not lent from what an earlier one left.
		malloc_trim(0);
		testsupport::resetResidentPeak();
		const size_t before = testsupport::residentBytes();
		reading = sevenzip::readWhole(bytes);
		const size_t peak = testsupport::residentPeakBytes();
		processPeak = std::max(processPeak, peak > before ? peak - before : 0);
	}
	size_t failed = 0;
	for (const auto& [code, count] : reading.failed)
		failed += count;
	state.counters["archive_bytes"] = static_cast<double>(bytes.size());
	state.counters["entries_read"] = static_cast<double>(reading.read);
	state.counters["entries_failed"] = static_cast<double>(failed);
	state.counters["peak_MiB"] = static_cast<double>(reading.peak) / (1 << 20);
	state.counters["process_peak_MiB"] = static_cast<double>(processPeak) / (1 << 20);
	state.counters["work_MiB"] = static_cast<double>(reading.decoded) / (1 << 20);
}

const int registered = [] {
	// By name: each archive is made when its benchmark runs, not all of
	// them whichever runs.
	for (const std::string& name : sevenzip::hostileNames())
		benchmark::RegisterBenchmark(("BM_HostileArchive/" + name).c_str(), BM_HostileArchive, name)
			->Unit(benchmark::kMillisecond)
			->MeasureProcessCPUTime()
			->UseRealTime();
	return 0;
}();

} // namespace
