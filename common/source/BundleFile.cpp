#include "BundleFile.h"
#include "Encryption.h"
#include "EncryptionKeys.h"
#include <io/BundleInputStream.h>
#include <io/ByteArrayInputStream.h>
#include <io/ZipFileInputStream.h>
#include <lang/Exception.h>
#include <lua/LuaState.h>
#include <vector>

lang::Ptr<io::ZipEntryInputStream> openBundleEntry(io::InputStream& file)
{
	io::ByteArrayInputStream whole(file);
	const std::vector<unsigned char> cipher(whole.data(), whole.data() + whole.available());

	std::vector<unsigned char> plain;
	if (!decrypt(getStaticKey(), cipher, plain))
		throw lang::Exception();

	io::ByteArrayInputStream archive(plain.data(), static_cast<int>(plain.size()));
	io::ZipFileInputStream zip(archive, io::ZipFileInputStream::FILEFORMAT_7ZIP);
	return zip.getEntryStream(0);
}

lang::Ptr<io::ZipEntryInputStream> openBundleEntry(const std::string& name)
{
	io::BundleInputStream file(name);
	return openBundleEntry(file);
}

lua::LuaTable readBundleTable(lua::LuaState& lua, io::InputStream& file)
{
	lang::Ptr<io::ZipEntryInputStream> entry = openBundleEntry(file);
	lua::LuaTable table(&lua);
	table.read(*entry);
	return table;
}

lua::LuaTable readBundleTable(lua::LuaState& lua, const std::string& name)
{
	io::BundleInputStream file(name);
	return readBundleTable(lua, file);
}
