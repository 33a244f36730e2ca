// Loading an encrypted level file of about 1 MB: decryption, 7z and the Lua
// table text, against decryption and 7z alone. Reading every file of a 7z
// archive of forty blocks (made by 7-Zip) in order and backwards, and
// listing the 10,000 entries of one archive, by the game's reader and by
// libarchive's, in the same run. Opening and reading whole each of the
// hostile archives of the tests (tests/support/SevenZipForge.cpp): the
// time a small archive that declares or decodes to far more may cost.
#include <benchmark/benchmark.h>

#include "BundleFile.h"
#include "Encryption.h"
#include "EncryptionKeys.h"
#include "io/ZipFile7Zip.h"
#include "support/SevenZipForge.h"
#include "support/SevenZipReading.h"
#include <io/ByteArrayInputStream.h>
#include <io/ZipFileInputStream.h>
#include <lua/LuaState.h>
#include <lua/LuaTable.h>
#include <archive.h>
#include <archive_entry.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace
{

using Bytes = std::vector<unsigned char>;

const size_t TARGET_FILE_SIZE = 1 << 20;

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

// Opening one hostile archive and extracting every entry it lists; the
// counters say how far it got and the most memory it held.
void BM_HostileArchive(benchmark::State& state, const std::string& name)
{
	const Bytes& bytes = sevenzip::hostile(name);
	sevenzip::Reading reading;
	for (auto _ : state)
		reading = sevenzip::readWhole(bytes);
	size_t failed = 0;
	for (const auto& [code, count] : reading.failed)
		failed += count;
	state.counters["archive_bytes"] = static_cast<double>(bytes.size());
	state.counters["entries_read"] = static_cast<double>(reading.read);
	state.counters["entries_failed"] = static_cast<double>(failed);
	state.counters["peak_MiB"] = static_cast<double>(reading.peak) / (1 << 20);
}

const int registered = [] {
	for (const sevenzip::Hostile& h : sevenzip::hostileArchives())
		benchmark::RegisterBenchmark(("BM_HostileArchive/" + h.name).c_str(), BM_HostileArchive, h.name)
			->Unit(benchmark::kMillisecond)
			->MeasureProcessCPUTime()
			->UseRealTime();
	return 0;
}();

} // namespace
