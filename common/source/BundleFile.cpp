/*
 * Reads and writes encrypted bundle files. Opening one reads the whole stream, decrypts it under
 * the static key, opens the plaintext as a 7z archive and returns a stream over entry 0. The read
 * functions run that stream into a Lua table, and each overload taking a name opens a
 * BundleInputStream and passes it to the stream overload. Writing goes the other way:
 * packBundleArchive builds a one-entry 7z archive in memory with libarchive, and packBundleFile
 * encrypts it. Errors are rethrown with the file's name, so the message says which file failed.
 */
#include "BundleFile.h"
#include "Encryption.h"
#include "EncryptionKeys.h"
#include <io/BundleInputStream.h>
#include <io/ByteArrayInputStream.h>
#include <io/IOException.h>
#include <io/ZipFileInputStream.h>
#include <lang/Exception.h>
#include <lua/LuaState.h>
#include <archive.h>
#include <archive_entry.h>
#include <memory>
#include <vector>

namespace
{

// The libarchive write callback. It appends each chunk to the vector passed as client data and
// reports the whole size as written, so libarchive never sees a short write.
la_ssize_t appendTo(archive*, void* data, const void* buffer, size_t size)
{
	std::vector<unsigned char>* out = static_cast<std::vector<unsigned char>*>(data);
	out->insert(out->end(), static_cast<const unsigned char*>(buffer),
		static_cast<const unsigned char*>(buffer) + size);
	return static_cast<la_ssize_t>(size);
}

// Builds the message from the writer's last libarchive error, or uses "unknown error" when
// libarchive gives none.
[[noreturn]] void archiveFailed(archive* writer, const std::string& entryName)
{
	const char* reason = archive_error_string(writer);
	throw lang::Exception(lang::Format("Cannot pack {0} into a 7z archive: {1}", entryName,
		std::string(reason ? reason : "unknown error")));
}

// The cipher says no more than that it failed; the size tells a cut or
// padded copy apart from one damaged inside or never encrypted.
[[noreturn]] void undecryptable(const std::string& name, size_t size)
{
	const size_t block = 16;
	if (size == 0)
		throw lang::Exception(lang::Format("Cannot decrypt {0}: the file is empty", name));
	// A 100-byte file leaves 4 bytes past its last whole block and gets this message; a 96-byte
	// file goes on to the padding message.
	if (size % block != 0)
		throw lang::Exception(lang::Format(
			"Cannot decrypt {0}: its size, {1} bytes, is not a whole number of {2}-byte cipher blocks (cut short, "
			"bytes added, or never encrypted)", name, size, block));
	throw lang::Exception(lang::Format(
		"Cannot decrypt {0}: the padding of its last block is wrong (damaged, or not encrypted under the static key)",
		name));
}

} // namespace

lang::Ptr<io::ZipEntryInputStream> openBundleEntry(io::InputStream& file)
{
	// Reads from the stream's current position to its end into memory, because the cipher needs
	// the whole ciphertext at once.
	io::ByteArrayInputStream whole(file);
	const std::vector<unsigned char> cipher(whole.data(), whole.data() + whole.available());

	std::vector<unsigned char> plain;
	if (!decrypt(getStaticKey(), cipher, plain))
		undecryptable(file.toString(), cipher.size());

	// The archive's own words say what is wrong, not where: a modder with
	// forty level files needs to know which one.
	try
	{
		io::ByteArrayInputStream archive(plain.data(), static_cast<int>(plain.size()));
		io::ZipFileInputStream zip(archive, io::ZipFileInputStream::FILEFORMAT_7ZIP);
		// Only entry 0 is opened; any further entries in the archive are never read.
		return zip.getEntryStream(0);
	}
	catch (const io::IOException& e)
	{
		// Each kind of error is rethrown as the same kind, now with the file's name in front of
		// the archive's own message.
		throw io::IOException(lang::Format("Cannot unpack {0}: {1}", file.toString(), std::string(e.what())));
	}
	catch (const lang::Exception& e)
	{
		throw lang::Exception(lang::Format("Cannot unpack {0}: {1}", file.toString(), std::string(e.what())));
	}
}

lang::Ptr<io::ZipEntryInputStream> openBundleEntry(const std::string& name)
{
	io::BundleInputStream file(name);
	return openBundleEntry(file);
}

void readBundleFile(io::InputStream& file, lua::LuaTable& destination)
{
	destination.read(*openBundleEntry(file));
}

void readBundleFile(const std::string& name, lua::LuaTable& destination)
{
	io::BundleInputStream file(name);
	readBundleFile(file, destination);
}

lua::LuaTable readBundleTable(lua::LuaState& lua, io::InputStream& file)
{
	lua::LuaTable table(&lua);
	readBundleFile(file, table);
	return table;
}

lua::LuaTable readBundleTable(lua::LuaState& lua, const std::string& name)
{
	io::BundleInputStream file(name);
	return readBundleTable(lua, file);
}

std::vector<unsigned char> packBundleArchive(const std::string& text, const std::string& entryName)
{
	std::vector<unsigned char> out;
	// The deleters free the writer and the entry on every path out, including the throws from
	// archiveFailed.
	std::unique_ptr<archive, int (*)(archive*)> writer(archive_write_new(), archive_write_free);
	std::unique_ptr<archive_entry, void (*)(archive_entry*)> entry(archive_entry_new(), archive_entry_free);
	if (!writer || !entry)
		throw lang::Exception(lang::Format("Cannot pack {0}: out of memory", entryName));
	// No time stamps: the same text always packs to the same bytes.
	archive_entry_set_pathname(entry.get(), entryName.c_str());
	archive_entry_set_filetype(entry.get(), AE_IFREG);
	archive_entry_set_perm(entry.get(), 0644);
	archive_entry_set_size(entry.get(), static_cast<la_int64_t>(text.size()));
	// The three set-up calls stop at the first one that fails, and its error is reported.
	if (archive_write_set_format_7zip(writer.get()) != ARCHIVE_OK ||
		archive_write_open(writer.get(), &out, nullptr, appendTo, nullptr) != ARCHIVE_OK ||
		archive_write_header(writer.get(), entry.get()) != ARCHIVE_OK)
		archiveFailed(writer.get(), entryName);
	// Empty text skips the data write, since the header already records a size of 0.
	if (!text.empty() &&
		archive_write_data(writer.get(), text.data(), text.size()) != static_cast<la_ssize_t>(text.size()))
		archiveFailed(writer.get(), entryName);
	// Closing flushes the compressed data through appendTo, so out is complete only once this
	// succeeds.
	if (archive_write_close(writer.get()) != ARCHIVE_OK)
		archiveFailed(writer.get(), entryName);
	return out;
}

std::vector<unsigned char> packBundleFile(const std::string& text, const std::string& entryName)
{
	std::vector<unsigned char> cipher;
	if (!encrypt(getStaticKey(), packBundleArchive(text, entryName), cipher))
		throw lang::Exception(lang::Format("Cannot encrypt {0}", entryName));
	return cipher;
}
