#ifndef FUZZ_STOREDARCHIVE_H
#define FUZZ_STOREDARCHIVE_H

// A 7z archive whose entry 0 holds the given bytes uncompressed: targets that
// fuzz the Lua text inside bundle files pack it themselves, so that mutations
// reach the text instead of dying on the archive's checksums.
#include <archive.h>
#include <archive_entry.h>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace fuzzsupport
{

inline la_ssize_t appendToVector(archive*, void* data, const void* buffer, size_t size)
{
	std::vector<unsigned char>* out = static_cast<std::vector<unsigned char>*>(data);
	out->insert(out->end(), static_cast<const unsigned char*>(buffer),
		static_cast<const unsigned char*>(buffer) + size);
	return static_cast<la_ssize_t>(size);
}

inline std::vector<unsigned char> storedArchive(const uint8_t* text, size_t size)
{
	std::vector<unsigned char> out;
	archive* writer = archive_write_new();
	archive_write_set_format_7zip(writer);
	archive_write_set_format_option(writer, "7zip", "compression", "store");
	archive_write_open(writer, &out, nullptr, appendToVector, nullptr);
	archive_entry* entry = archive_entry_new();
	archive_entry_set_pathname(entry, "level.lua");
	archive_entry_set_filetype(entry, AE_IFREG);
	archive_entry_set_perm(entry, 0644);
	archive_entry_set_size(entry, static_cast<la_int64_t>(size));
	archive_write_header(writer, entry);
	archive_write_data(writer, text, size);
	archive_entry_free(entry);
	archive_write_close(writer);
	archive_write_free(writer);
	return out;
}

} // fuzzsupport

#endif
