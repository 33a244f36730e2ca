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

void readBundleFile(io::InputStream& file, lua::LuaTable& destination)
{
	lang::Ptr<io::ZipEntryInputStream> entry = openBundleEntry(file);
	if (!entry)
		throw lang::Exception();
	destination.read(*entry);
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
