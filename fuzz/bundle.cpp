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
#include "StoredArchive.h"
#include <io/ByteArrayInputStream.h>
#include <lang/Exception.h>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size < 1 || size > (1 << 20))
		return 0;
	std::vector<unsigned char> plain = (data[0] & 1) ? fuzzsupport::storedArchive(data + 1, size - 1)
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
