#include "PersistentFile.h"
#include "Encryption.h"
#include "EncryptionKeys.h"
#include <io/AppDataInputStream.h>
#include <io/AppDataOutputStream.h>
#include <io/ByteArrayInputStream.h>
#include <io/ByteArrayOutputStream.h>
#include <lang/log.h>
#include <lua/LuaState.h>
#include <vector>

namespace
{

// Without this copy the player's data would be gone at the next save.
void keepUnreadable(const std::string& fileName, const std::vector<unsigned char>& bytes)
{
	// An empty file holds nothing worth keeping, and must not replace an
	// older copy that may.
	if (bytes.empty())
		return;
	std::string badName = fileName + ".bad";
	{
		io::AppDataOutputStream bad(badName);
		bad.write(bytes.data(), static_cast<int>(bytes.size()));
	}
	lang::log::log("PersistentFile", __FILE__, __func__, __LINE__, lang::log::WARNING,
		"%s does not decrypt and reads as empty; its bytes are kept in %s", fileName.c_str(),
		badName.c_str());
}

} // namespace

void writePersistentTable(const lua::LuaTable& owner, const std::string& tableName,
	const std::string& fileName)
{
	if (!owner.isTable(tableName))
		return;

	io::ByteArrayOutputStream text;
	owner.getTable(tableName).write(text, 0, false);
	std::vector<unsigned char> plain(text.data().begin(), text.data().end());
	std::vector<unsigned char> cipher;
	const std::vector<unsigned char>& bytes = encrypt(getVariableKey(), plain, cipher) ? cipher : plain;

	io::AppDataOutputStream file(fileName);
	file.write(bytes.data(), static_cast<int>(bytes.size()));
}

lua::LuaTable readPersistentTable(lua::LuaState& lua, const std::string& fileName)
{
	lua::LuaTable table(&lua);
	std::vector<unsigned char> bytes;
	{
		io::AppDataInputStream file(fileName);
		io::ByteArrayInputStream whole(file);
		bytes.assign(whole.data(), whole.data() + whole.available());
	}

	std::vector<unsigned char> plain;
	if (decrypt(getVariableKey(), bytes, plain))
	{
		io::ByteArrayInputStream text(plain.data(), static_cast<int>(plain.size()));
		table.read(text);
	}
	else
	{
		keepUnreadable(fileName, bytes);
	}
	return table;
}
