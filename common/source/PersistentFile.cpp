#include "PersistentFile.h"
#include "Encryption.h"
#include "EncryptionKeys.h"
#include <io/AppDataInputStream.h>
#include <io/AppDataOutputStream.h>
#include <io/ByteArrayInputStream.h>
#include <io/ByteArrayOutputStream.h>
#include <io/KeptFiles.h>
#include <lang/Exception.h>
#include <lua/LuaState.h>
#include <openssl/evp.h>
#include <cstdint>
#include <cstring>

namespace
{

// The check line: OPEN_TAG, the digest in lower-case hexadecimal, CLOSE_TAG.
// Each tag fills one cipher block; a damaged cipher block garbles its own
// plaintext block and one bit of the next, so no single damage reaches both.
const char OPEN_TAG[] = "-- save sha256: ";
const char CLOSE_TAG[] = " -- save end --\n";
const size_t TAG_SIZE = 16;
const size_t DIGEST_SIZE = 64;
static_assert(sizeof(OPEN_TAG) - 1 == TAG_SIZE && sizeof(CLOSE_TAG) - 1 == TAG_SIZE, "a tag is one block");
static_assert(2 * TAG_SIZE + DIGEST_SIZE == CHECK_LINE_SIZE, "the check line is whole blocks");

// Empty when libcrypto fails, which no stored digest matches.
std::string sha256(const unsigned char* data, size_t size)
{
	unsigned char digest[EVP_MAX_MD_SIZE];
	unsigned int length = 0;
	if (EVP_Digest(data, size, digest, &length, EVP_sha256(), nullptr) != 1)
		return std::string();
	static const char hex[] = "0123456789abcdef";
	std::string text;
	for (unsigned int i = 0; i < length; ++i)
	{
		text += hex[digest[i] >> 4];
		text += hex[digest[i] & 15];
	}
	return text;
}

bool showsEitherTag(const std::vector<unsigned char>& plain)
{
	return plain.size() >= CHECK_LINE_SIZE
		&& (std::memcmp(plain.data(), OPEN_TAG, TAG_SIZE) == 0
			|| std::memcmp(plain.data() + CHECK_LINE_SIZE - TAG_SIZE, CLOSE_TAG, TAG_SIZE) == 0);
}

bool passesCheck(const std::vector<unsigned char>& plain)
{
	if (std::memcmp(plain.data(), OPEN_TAG, TAG_SIZE) != 0
		|| std::memcmp(plain.data() + CHECK_LINE_SIZE - TAG_SIZE, CLOSE_TAG, TAG_SIZE) != 0)
		return false;
	const std::string digest = sha256(plain.data() + CHECK_LINE_SIZE, plain.size() - CHECK_LINE_SIZE);
	return digest.size() == DIGEST_SIZE && std::memcmp(plain.data() + TAG_SIZE, digest.data(), DIGEST_SIZE) == 0;
}

// Names the Lua chunk after the file, so that an error says which save it is in.
class NamedStream : public io::InputStream
{
public:
	NamedStream(io::InputStream& source, const std::string& name) : io::InputStream(source), m_name(name) {}
	std::string toString() const override { return m_name; }

private:
	std::string m_name;
};

// Text the writer makes runs about one instruction per byte or less, and
// what it builds takes a few times its size in memory; hostile text (a
// loop, a string doubled again and again) soon passes both.
lua::LuaBudget budgetFor(size_t textSize)
{
	lua::LuaBudget budget;
	budget.instructions = 1000000u + 4u * static_cast<uint64_t>(textSize);
	budget.memory = (16u << 20) + 64u * textSize;
	return budget;
}

} // namespace

bool encodePersistentFile(const std::string& text, std::vector<unsigned char>& out, SaveCipher cipher)
{
	const std::string digest = sha256(reinterpret_cast<const unsigned char*>(text.data()), text.size());
	if (digest.size() != DIGEST_SIZE)
		return false;
	std::vector<unsigned char> plain;
	plain.reserve(CHECK_LINE_SIZE + text.size());
	plain.insert(plain.end(), OPEN_TAG, OPEN_TAG + TAG_SIZE);
	plain.insert(plain.end(), digest.begin(), digest.end());
	plain.insert(plain.end(), CLOSE_TAG, CLOSE_TAG + TAG_SIZE);
	plain.insert(plain.end(), text.begin(), text.end());
	return (cipher ? cipher : encrypt)(getVariableKey(), plain, out);
}

PersistentFileLoad decodePersistentFile(lua::LuaState& lua, const std::string& name,
	const std::vector<unsigned char>& bytes)
{
	PersistentFileLoad load(PersistentFileLoad::DAMAGED, lua::LuaTable(&lua));
	std::vector<unsigned char> plain;
	if (!decrypt(getVariableKey(), bytes, plain))
	{
		load.reason = "it does not decrypt";
		return load;
	}
	if (showsEitherTag(plain) && !passesCheck(plain))
	{
		load.reason = "its text does not match its checksum";
		return load;
	}
	try
	{
		io::ByteArrayInputStream text(plain.data(), static_cast<int>(plain.size()));
		NamedStream named(text, "@" + name);
		load.table.read(named, budgetFor(plain.size()));
	}
	catch (const lang::Exception& e)
	{
		load.reason = e.what();
		return load;
	}
	load.state = PersistentFileLoad::LOADED;
	return load;
}

bool persistentTableText(const lua::LuaTable& owner, const std::string& tableName, std::string& text)
{
	if (!owner.isTable(tableName))
		return false;
	io::ByteArrayOutputStream out;
	owner.getTable(tableName).write(out, 0, false);
	text.assign(out.data().begin(), out.data().end());
	return true;
}

void writePersistentFile(const std::string& fileName, const std::string& text, SaveCipher cipher)
{
	std::vector<unsigned char> bytes;
	// Plain text in its place would read back as an empty table.
	if (!encodePersistentFile(text, bytes, cipher))
		throw lang::Exception(lang::Format("Encrypting {0} failed; the saved file stays as it was", fileName));

	io::AppDataOutputStream file(fileName);
	file.write(bytes.data(), static_cast<int>(bytes.size()));
	file.commit();
}

void writePersistentTable(const lua::LuaTable& owner, const std::string& tableName,
	const std::string& fileName, SaveCipher cipher)
{
	std::string text;
	if (persistentTableText(owner, tableName, text))
		writePersistentFile(fileName, text, cipher);
}

PersistentFileLoad readPersistentFile(lua::LuaState& lua, const std::string& fileName, io::KeptFiles& kept)
{
	std::vector<unsigned char> bytes;
	std::string tooLarge;
	try
	{
		io::AppDataInputStream file(fileName);
		const int size = file.available();
		if (size < 0 || static_cast<size_t>(size) > MAX_PERSISTENT_FILE_SIZE)
			tooLarge = "it is larger than any save (" + std::to_string(size) + " bytes)";
		else
		{
			io::ByteArrayInputStream whole(file);
			bytes.assign(whole.data(), whole.data() + whole.available());
		}
	}
	catch (const lang::Exception& e)
	{
		PersistentFileLoad load(PersistentFileLoad::UNREADABLE, lua::LuaTable(&lua));
		load.reason = *e.what() ? e.what() : "it cannot be read, and no reason was given";
		try
		{
			const io::KeptFiles::Outcome outcome = kept.unreadable(fileName, e.what(), "PersistentFile");
			if (outcome == io::KeptFiles::MISSING)
				load.state = PersistentFileLoad::MISSING;
			load.keptInPlace = outcome == io::KeptFiles::KEPT;
		}
		catch (const lang::Exception&)
		{
			// Refused by the streams: there is nothing of ours on disk.
		}
		return load;
	}
	if (!tooLarge.empty())
	{
		PersistentFileLoad load(PersistentFileLoad::UNREADABLE, lua::LuaTable(&lua));
		load.reason = tooLarge;
		load.keptInPlace = kept.damaged(fileName, load.reason, "PersistentFile") == io::KeptFiles::KEPT;
		return load;
	}

	PersistentFileLoad load = decodePersistentFile(lua, fileName, bytes);
	// Out of the way of the next save, which would otherwise replace the only
	// copy of the player's data with whatever the game holds by then; one
	// that cannot be moved must not be saved over either. An empty file
	// holds nothing worth keeping, and stays to be saved over.
	if (load.state == PersistentFileLoad::DAMAGED)
		load.keptInPlace = kept.damaged(fileName, load.reason, "PersistentFile") == io::KeptFiles::KEPT;
	return load;
}

PersistentFileLoad readPersistentFile(lua::LuaState& lua, const std::string& fileName)
{
	io::KeptFiles kept;
	return readPersistentFile(lua, fileName, kept);
}
