// Loading an encrypted bundle file. The input is what goes inside the
// cipher, encrypted under the static key first so that every input gets
// past it: with an even first byte the rest is the 7z archive itself; with
// an odd one the rest is Lua text, stored as entry 0 of a 7z archive made
// here, so that mutations reach the Lua-table text instead of dying on the
// archive's checksums.
#include "BundleFile.h"
#include "Encryption.h"
#include "EncryptionKeys.h"
#include "LimitedLuaState.h"
#include <io/ByteArrayInputStream.h>
#include <lang/Exception.h>
#include <archive.h>
#include <archive_entry.h>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{

la_ssize_t appendTo(archive*, void* data, const void* buffer, size_t size)
{
	std::vector<unsigned char>* out = static_cast<std::vector<unsigned char>*>(data);
	out->insert(out->end(), static_cast<const unsigned char*>(buffer),
		static_cast<const unsigned char*>(buffer) + size);
	return static_cast<la_ssize_t>(size);
}

std::vector<unsigned char> storedArchive(const uint8_t* text, size_t size)
{
	std::vector<unsigned char> out;
	archive* writer = archive_write_new();
	archive_write_set_format_7zip(writer);
	archive_write_set_format_option(writer, "7zip", "compression", "store");
	archive_write_open(writer, &out, nullptr, appendTo, nullptr);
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size < 1 || size > (1 << 20))
		return 0;
	std::vector<unsigned char> plain = (data[0] & 1) ? storedArchive(data + 1, size - 1)
	                                                  : std::vector<unsigned char>(data + 1, data + size);
	std::vector<unsigned char> cipher;
	if (!encrypt(getStaticKey(), plain, cipher))
		abort();
	io::ByteArrayInputStream file(cipher.data(), static_cast<int>(cipher.size()));
	// Data files are trusted code; the limits are only the fuzzer's.
	lua::LuaState& lua = fuzzsupport::limitedLuaState();
	try
	{
		lua::LuaTable table = readBundleTable(lua, file);
		table.size();
	}
	catch (const lang::Exception&)
	{
	}
	lua_gc(lua.getLuaState(), LUA_GCCOLLECT, 0);
	return 0;
}
