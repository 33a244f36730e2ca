/*
 * Builds bundle files for tests in memory. packArchive streams a 7z archive through libarchive
 * into a byte vector via appendTo; the archive holds one regular file with mode 0644.
 * packBundleFile encrypts that archive under the static key and throws std::runtime_error when
 * encrypt reports failure.
 */
#ifndef TESTS_COMMON_BUNDLEWRITER_H
#define TESTS_COMMON_BUNDLEWRITER_H

#include "Encryption.h"
#include "EncryptionKeys.h"
#include <archive.h>
#include <archive_entry.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace coretest
{

namespace detail
{

// libarchive write callback: data is the output vector handed to archive_write_open, and returning
// size tells libarchive that every byte was taken.
inline la_ssize_t appendTo(archive*, void* data, const void* buffer, size_t size)
{
	std::vector<unsigned char>* out = static_cast<std::vector<unsigned char>*>(data);
	out->insert(out->end(), static_cast<const unsigned char*>(buffer),
		static_cast<const unsigned char*>(buffer) + size);
	return static_cast<la_ssize_t>(size);
}

} // detail

/** A 7z archive (LZMA) whose single entry holds text. */
inline std::vector<unsigned char> packArchive(const std::string& text, const std::string& entryName = "file.lua")
{
	std::vector<unsigned char> out;
	archive* writer = archive_write_new();
	archive_write_set_format_7zip(writer);
	archive_write_open(writer, &out, nullptr, detail::appendTo, nullptr);
	archive_entry* entry = archive_entry_new();
	archive_entry_set_pathname(entry, entryName.c_str());
	archive_entry_set_filetype(entry, AE_IFREG);
	archive_entry_set_perm(entry, 0644);
	archive_entry_set_size(entry, static_cast<la_int64_t>(text.size()));
	archive_write_header(writer, entry);
	archive_write_data(writer, text.data(), text.size());
	archive_entry_free(entry);
	// Closing writes the archive's remaining bytes through appendTo, so out is complete only after
	// this call.
	archive_write_close(writer);
	archive_write_free(writer);
	return out;
}

/** The encrypted bundle file: the archive of packArchive under the static key. */
inline std::vector<unsigned char> packBundleFile(const std::string& text, const std::string& entryName = "file.lua")
{
	std::vector<unsigned char> cipher;
	if (!encrypt(getStaticKey(), packArchive(text, entryName), cipher))
		throw std::runtime_error("encryption failed");
	return cipher;
}

} // coretest

#endif
