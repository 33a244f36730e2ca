/*
 * Wraps a Lua table held through a registry reference, so C++ code can read and write its fields
 * and turn it into Lua-table text and back. Each field access pushes the table from the registry,
 * uses a raw get or set so no metamethod runs, and lets LuaStackRestore drop whatever was pushed.
 * Copies take a reference of their own and destructors release it, so each handle keeps the table
 * alive on its own. write hands the table to TextWriter, which builds all the text in memory
 * before a single write. read runs text as a chunk with this table as its environment.
 */
#include <lua/LuaTable.h>

#include <io/InputStream.h>
#include <io/OutputStream.h>
#include <lang/Format.h>
#include <lang/log.h>
#include <lua/LuaKeywordChecker.h>
#include <lua/LuaStackRestore.h>
#include <lua/LuaState.h>

#include <lauxlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace lua
{

namespace
{

// Pushes the table, then the value stored under the key (raw access).
void pushField(lua_State* lua, int ref, const char* name)
{
	lua_rawgeti(lua, LUA_REGISTRYINDEX, ref);
	lua_pushstring(lua, name);
	// Raw get: an __index metamethod is never consulted.
	lua_rawget(lua, -2);
}

void pushField(lua_State* lua, int ref, int index)
{
	lua_rawgeti(lua, LUA_REGISTRYINDEX, ref);
	lua_rawgeti(lua, -1, index);
}

// Numbers come back in their Lua text form; any other type gives an empty string.
std::string stringValue(lua_State* lua)
{
	int type = lua_type(lua, -1);
	if (type != LUA_TSTRING && type != LUA_TNUMBER)
		return std::string();
	size_t len = 0;
	const char* s = lua_tolstring(lua, -1, &len);
	return std::string(s, len);
}

float numberValue(lua_State* lua)
{
	// Strings that convert to numbers count, and anything else reads as 0. Narrowing to float
	// loses precision: 16777217 reads back as 16777216.
	return lua_isnumber(lua, -1) ? static_cast<float>(lua_tonumber(lua, -1)) : 0.0f;
}

bool isNilValue(lua_State* lua)
{
	return lua_type(lua, -1) == LUA_TNIL;
}

bool isStringValue(lua_State* lua)
{
	// lua_isstring is true for numbers too.
	return lua_isstring(lua, -1) != 0;
}

bool isNumberValue(lua_State* lua)
{
	return lua_isnumber(lua, -1) != 0;
}

bool isTableValue(lua_State* lua)
{
	return lua_type(lua, -1) == LUA_TTABLE;
}

bool isBooleanValue(lua_State* lua)
{
	return lua_type(lua, -1) == LUA_TBOOLEAN;
}

bool booleanValue(lua_State* lua)
{
	// Lua truthiness: only nil and false are false, so a missing field reads as false and 0 reads
	// as true.
	return lua_toboolean(lua, -1) != 0;
}

template <class R, class Key>
R readField(LuaState* state, int ref, Key key, R (*read)(lua_State*))
{
	lua_State* L = state->getLuaState();
	// The restore drops both the table and the value once read has taken its result.
	LuaStackRestore restore(L);
	pushField(L, ref, key);
	return read(L);
}

// A new registry reference to the table stored under the key; anything else
// stored there is an error.
template <class Key>
int tableFieldRef(LuaState* state, int ref, Key key)
{
	lua_State* L = state->getLuaState();
	LuaStackRestore restore(L);
	pushField(L, ref, key);
	int type = lua_type(L, -1);
	if (type != LUA_TTABLE)
	{
		throw LuaException(lang::Format("Tried to get value {0} from table, but type was {1} instead of {2}",
			key, LuaState::toString(static_cast<LuaState::Type>(type)), "TABLE"));
	}
	// luaL_ref pops the field's table, and the restore then drops the outer one.
	return luaL_ref(L, LUA_REGISTRYINDEX);
}

// Raw store under a name or an array index; push leaves the value on the top.
template <class Push>
void storeField(LuaState* state, int ref, const char* name, Push push)
{
	lua_State* L = state->getLuaState();
	LuaStackRestore restore(L);
	lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
	lua_pushstring(L, name);
	push(L);
	// A raw set, so __newindex never runs; storing nil deletes the key.
	lua_rawset(L, -3);
}

template <class Push>
void storeField(LuaState* state, int ref, int index, Push push)
{
	lua_State* L = state->getLuaState();
	LuaStackRestore restore(L);
	lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
	push(L);
	// lua_rawseti pops the value and leaves the table for the restore.
	lua_rawseti(L, -2, index);
}

// Writer of the Lua-table text. Everything goes into one string first and
// reaches the stream in one write.
class TextWriter
{
public:
	explicit TextWriter(lua_State* lua) : m_lua(lua) {}

	std::string& text() { return m_text; }

	void writeTable(int table, int indent, bool nested);

private:
	lua_State* m_lua;
	std::string m_text;
	// Tables enclosing the one being written: meeting one of them again
	// would never end.
	std::vector<const void*> m_open;

	// A zero or negative count writes nothing.
	void spaces(int n) { m_text.append(static_cast<size_t>(n > 0 ? n : 0), ' '); }
	void checkSize() const;
	void writeValue(int index, int indent);
	void writeNumber(lua_Number n);
	void writeString(int index);
	bool isOpen(int index) const;
};

// A table that shares one sub-table among several entries is written once
// per entry, so a few lines of script can make text of any size; it stops
// at the cap, long before memory runs out.
void TextWriter::checkSize() const
{
	// Checked after each string and each entry, so the text can pass the cap by at most what was
	// written since the last check before the throw.
	if (m_text.size() > LuaTable::MAX_TEXT_SIZE)
		throw LuaException(lang::Format("Lua table text would pass {0} bytes; nothing is written",
			std::to_string(LuaTable::MAX_TEXT_SIZE)));
}

bool TextWriter::isOpen(int index) const
{
	if (lua_type(m_lua, index) != LUA_TTABLE)
		return false;
	// Tables are compared by identity through lua_topointer.
	const void* p = lua_topointer(m_lua, index);
	for (const void* q : m_open)
	{
		if (q == p)
			return true;
	}
	return false;
}

void TextWriter::writeNumber(lua_Number n)
{
	double d = n;
	// Non-finite values are written as expressions that Lua evaluates back to them.
	if (std::isnan(d))
		m_text += "0/0";
	else if (std::isinf(d))
		m_text += d > 0 ? "1/0" : "-1/0";
	else if (d == 0)
	{
		// Never "-0": Lua keeps one constant slot for 0 and -0, so a later 1/0
		// in the same text would read back as -1/0.
		m_text += "0";
	}
	else
	{
		char buf[64];
		// Nine significant digits are enough to give back any float. A double with more digits,
		// such as 0.123456789012, is written as 0.123456789.
		std::snprintf(buf, sizeof(buf), "%.9g", d);
		m_text += buf;
	}
}

// Lua's quoted form, so that the text reads back to the same bytes. The
// string ends at its first NUL byte, as files written before expect.
void TextWriter::writeString(int index)
{
	const char* s = lua_tostring(m_lua, index);
	m_text += '"';
	for (; *s != 0; ++s)
	{
		switch (*s)
		{
		case '"':
		case '\\':
		// A newline is written as a backslash followed by the newline itself, which Lua reads back
		// as a newline.
		case '\n':
			m_text += '\\';
			m_text += *s;
			break;
		case '\r':
			// A raw carriage return inside a quoted string would stop Lua's parser with an
			// unfinished string.
			m_text += "\\r";
			break;
		default:
			m_text += *s;
			break;
		}
	}
	m_text += '"';
}

// Functions, userdata, threads and nil come out as "nil"; writeTable filters such values out
// before calling.
void TextWriter::writeValue(int index, int indent)
{
	switch (lua_type(m_lua, index))
	{
	case LUA_TBOOLEAN:
		m_text += lua_toboolean(m_lua, index) ? "true" : "false";
		break;
	case LUA_TNUMBER:
		writeNumber(lua_tonumber(m_lua, index));
		break;
	case LUA_TSTRING:
		writeString(index);
		checkSize();
		break;
	case LUA_TTABLE:
		m_text += "{\n";
		// Entries of a nested table are indented four more spaces, and its closing brace lines up
		// with the entry that holds it.
		writeTable(index, indent + 4, true);
		spaces(indent);
		m_text += '}';
		break;
	default:
		m_text += "nil";
		break;
	}
}

// At the top level (nested false), only string keys that are identifiers are written, as name =
// value lines without commas, which read back as assignments to the chunk's environment. Nested
// tables take every key type that passes the filters below, with a comma after each entry. Keys 1,
// 2, 3 ... at the start of the walk are written in array form on one line.
void TextWriter::writeTable(int table, int indent, bool nested)
{
	// Lua's parser takes at most 200 nested levels of an expression: deeper
	// text would be written, but could never be read back.
	const std::size_t maxDepth = 190;
	// Also throws when the Lua stack cannot grow by four slots for this level.
	if (m_open.size() >= maxDepth || !lua_checkstack(m_lua, 4))
		throw LuaException(lang::Format("Lua table nested too deeply to write ({0} levels)",
			static_cast<int>(m_open.size())));
	// A relative index is made absolute, because the pushes below would shift it.
	if (table < 0 && table > LUA_REGISTRYINDEX)
		table = lua_gettop(m_lua) + table + 1;
	m_open.push_back(lua_topointer(m_lua, table));

	bool first = true;
	bool inArray = true;
	int lastIndex = 0;
	lua_pushnil(m_lua);
	while (lua_next(m_lua, table) != 0)
	{
		// Key at -2, value at -1; popping the value keeps the key for next.
		struct PopValue
		{
			lua_State* lua;
			// Runs on every continue and on a throw, so lua_next always finds the key on the top.
			~PopValue() { lua_pop(lua, 1); }
		} popValue{m_lua};

		int keyType = lua_type(m_lua, -2);
		int valueType = lua_type(m_lua, -1);
		// Keys of other types, such as tables and functions, have no text form and are skipped.
		if (keyType != LUA_TBOOLEAN && keyType != LUA_TNUMBER && keyType != LUA_TSTRING)
			continue;
		if (valueType != LUA_TBOOLEAN && valueType != LUA_TNUMBER && valueType != LUA_TSTRING
			&& valueType != LUA_TTABLE)
			continue;

		bool bare = false;
		const char* keyText = nullptr;
		if (keyType == LUA_TSTRING)
		{
			keyText = lua_tostring(m_lua, -2);
			bare = LuaKeywordChecker::isValidKeyName(keyText);
			// A top-level line must be an assignment, so a key that is not an identifier cannot be
			// written there; neither can a non-string key.
			if (!nested && !bare)
				continue;
		}
		else if (!nested)
			continue;

		// "_G" and "this", which LuaObject puts in its table, are never written. Because they are
		// string keys, they still end an array run.
		bool skippedKey = keyType == LUA_TSTRING
			&& (std::strcmp(keyText, "_G") == 0 || std::strcmp(keyText, "this") == 0);
		// A value that is one of the enclosing tables would recurse forever, so it is logged and
		// left out.
		if (!skippedKey && isOpen(-1))
		{
			if (keyType == LUA_TSTRING)
				lang::log::log("LuaTable", __FILE__, __FUNCTION__, __LINE__, lang::log::WARNING,
					"Skipped entry %s: its table contains itself", keyText);
			else
				lang::log::log("LuaTable", __FILE__, __FUNCTION__, __LINE__, lang::log::WARNING,
					"Skipped an entry whose table contains itself");
			continue;
		}

		if (inArray)
		{
			if (keyType == LUA_TNUMBER)
			{
				int n = lastIndex + 1;
				// The run goes on only while keys come as exactly 1, 2, 3 ... in lua_next order.
				// With keys 1, 2, 4, values 1 and 2 are written in array form and 4 is written as
				// [4] = value.
				inArray = lua_tonumber(m_lua, -2) == static_cast<lua_Number>(n);
				if (inArray)
				{
					// Only the first array value is indented; the rest follow on the same line.
					if (first && indent > 0)
						spaces(indent);
					writeValue(-1, indent);
					m_text += ',';
					first = false;
					lastIndex = n;
					checkSize();
					continue;
				}
				// Ends the array line before the keyed entries begin.
				if (!first)
					m_text += '\n';
			}
			else if (!first)
				m_text += '\n';
		}

		if (keyType == LUA_TSTRING)
		{
			inArray = false;
			if (skippedKey)
				continue;
		}
		spaces(indent);
		// At the top level, every key that gets this far is an identifier.
		if (bare || !nested)
			m_text += keyText;
		else
		{
			m_text += '[';
			// Other keys are written as bracketed values, such as ["a b"], [2.5] or [true].
			writeValue(-2, indent);
			m_text += ']';
		}
		m_text += " = ";
		writeValue(-1, indent);
		// Top-level lines take no comma, since each one is a statement.
		if (nested)
			m_text += ',';
		m_text += '\n';
		first = false;
		inArray = false;
		checkSize();
	}
	// A table that held only an array run, or nothing, still ends with a newline.
	if (inArray)
		m_text += '\n';
	m_open.pop_back();
}

} // namespace

// Holds no table; a copy of it is another empty handle.
LuaTable::LuaTable() : m_state(nullptr), m_ref(LUA_NOREF) {}

// Creates a new empty table and keeps it in the registry; a null state gives an empty handle.
LuaTable::LuaTable(LuaState* state) : m_state(state), m_ref(LUA_NOREF)
{
	if (state != nullptr)
	{
		lua_State* L = state->getLuaState();
		lua_createtable(L, 0, 0);
		m_ref = luaL_ref(L, LUA_REGISTRYINDEX);
	}
}

// The copy refers to the same table through a reference of its own, so either handle can be
// destroyed first.
LuaTable::LuaTable(const LuaTable& other) : lang::Object(other), m_state(other.m_state), m_ref(LUA_NOREF)
{
	if (m_state != nullptr && other.m_ref >= 0)
	{
		lua_State* L = m_state->getLuaState();
		lua_rawgeti(L, LUA_REGISTRYINDEX, other.m_ref);
		m_ref = luaL_ref(L, LUA_REGISTRYINDEX);
	}
}

// The new reference is taken before the old one is released, so assigning a handle to itself keeps
// the table. A source without a state, a lua_State or a table leaves this handle empty.
LuaTable& LuaTable::operator=(const LuaTable& other)
{
	LuaState* oldState = m_state;
	int oldRef = m_ref;
	if (other.m_state != nullptr && other.m_state->getLuaState() != nullptr && other.m_ref >= 0)
	{
		lua_State* L = other.m_state->getLuaState();
		lua_rawgeti(L, LUA_REGISTRYINDEX, other.m_ref);
		m_ref = luaL_ref(L, LUA_REGISTRYINDEX);
		m_state = other.m_state;
	}
	else
	{
		m_state = nullptr;
		m_ref = LUA_NOREF;
	}
	if (oldState != nullptr && oldRef >= 0)
		luaL_unref(oldState->getLuaState(), LUA_REGISTRYINDEX, oldRef);
	return *this;
}

// Releases only this handle's reference; Lua may collect the table once nothing else refers to it.
LuaTable::~LuaTable()
{
	if (m_state != nullptr && m_ref >= 0)
		luaL_unref(m_state->getLuaState(), LUA_REGISTRYINDEX, m_ref);
}

void LuaTable::setString(int index, const std::string& value)
{
	// The std::string forms keep embedded NUL bytes; the char* forms stop at the first one.
	storeField(m_state, m_ref, index, [&](lua_State* L) { lua_pushlstring(L, value.data(), value.size()); });
}

void LuaTable::setString(int index, const char* value)
{
	storeField(m_state, m_ref, index, [&](lua_State* L) { lua_pushstring(L, value); });
}

void LuaTable::setString(const char* name, const std::string& value)
{
	storeField(m_state, m_ref, name, [&](lua_State* L) { lua_pushlstring(L, value.data(), value.size()); });
}

void LuaTable::setString(const char* name, const char* value)
{
	storeField(m_state, m_ref, name, [&](lua_State* L) { lua_pushstring(L, value); });
}

void LuaTable::setNumber(int index, float value)
{
	storeField(m_state, m_ref, index, [&](lua_State* L) { lua_pushnumber(L, value); });
}

void LuaTable::setNumber(const char* name, float value)
{
	storeField(m_state, m_ref, name, [&](lua_State* L) { lua_pushnumber(L, value); });
}

void LuaTable::setBoolean(int index, bool value)
{
	storeField(m_state, m_ref, index, [&](lua_State* L) { lua_pushboolean(L, value ? 1 : 0); });
}

void LuaTable::setBoolean(const std::string& name, bool value)
{
	setBoolean(name.c_str(), value);
}

void LuaTable::setBoolean(const char* name, bool value)
{
	storeField(m_state, m_ref, name, [&](lua_State* L) { lua_pushboolean(L, value ? 1 : 0); });
}

void LuaTable::setTable(int index, const LuaTable& value)
{
	// A handle without a table pushes nil, which removes the entry.
	storeField(m_state, m_ref, index, [&](lua_State* L) { LuaState::pushTable(L, &value); });
}

void LuaTable::setTable(const std::string& name, const LuaTable& value)
{
	setTable(name.c_str(), &value);
}

void LuaTable::setTable(const char* name, const LuaTable& value)
{
	setTable(name, &value);
}

void LuaTable::setTable(const std::string& name, const LuaTable* value)
{
	setTable(name.c_str(), value);
}

void LuaTable::setTable(const char* name, const LuaTable* value)
{
	storeField(m_state, m_ref, name, [&](lua_State* L) { LuaState::pushTable(L, value); });
}

void LuaTable::remove(int index)
{
	// Storing nil deletes the key.
	storeField(m_state, m_ref, index, [&](lua_State* L) { lua_pushnil(L); });
}

void LuaTable::remove(const std::string& name)
{
	remove(name.c_str());
}

void LuaTable::remove(const char* name)
{
	storeField(m_state, m_ref, name, [&](lua_State* L) { lua_pushnil(L); });
}

std::string LuaTable::getString(const char* name) const
{
	return readField(m_state, m_ref, name, stringValue);
}

std::string LuaTable::getString(int index) const
{
	return readField(m_state, m_ref, index, stringValue);
}

float LuaTable::getNumber(const std::string& name) const
{
	return getNumber(name.c_str());
}

float LuaTable::getNumber(const char* name) const
{
	return readField(m_state, m_ref, name, numberValue);
}

float LuaTable::getNumber(int index) const
{
	return readField(m_state, m_ref, index, numberValue);
}

bool LuaTable::getBoolean(const char* name) const
{
	return readField(m_state, m_ref, name, booleanValue);
}

LuaTable LuaTable::getTable(const std::string& name) const
{
	return getTable(name.c_str());
}

LuaTable LuaTable::getTable(const char* name) const
{
	// Throws a LuaException that names the key when the field is not a table, including when it is
	// nil.
	return LuaTable(m_state, tableFieldRef(m_state, m_ref, name));
}

LuaTable LuaTable::getTable(int index) const
{
	return LuaTable(m_state, tableFieldRef(m_state, m_ref, index));
}

bool LuaTable::isNil(const char* name) const
{
	return readField(m_state, m_ref, name, isNilValue);
}

bool LuaTable::isNil(int index) const
{
	return readField(m_state, m_ref, index, isNilValue);
}

bool LuaTable::isString(const char* name) const
{
	return readField(m_state, m_ref, name, isStringValue);
}

bool LuaTable::isString(int index) const
{
	return readField(m_state, m_ref, index, isStringValue);
}

bool LuaTable::isNumber(const char* name) const
{
	return readField(m_state, m_ref, name, isNumberValue);
}

bool LuaTable::isNumber(const std::string& name) const
{
	return isNumber(name.c_str());
}

bool LuaTable::isNumber(int index) const
{
	return readField(m_state, m_ref, index, isNumberValue);
}

bool LuaTable::isTable(const char* name) const
{
	return readField(m_state, m_ref, name, isTableValue);
}

bool LuaTable::isTable(const std::string& name) const
{
	return isTable(name.c_str());
}

bool LuaTable::isTable(int index) const
{
	return readField(m_state, m_ref, index, isTableValue);
}

bool LuaTable::isBoolean(const char* name) const
{
	return readField(m_state, m_ref, name, isBooleanValue);
}

// Leaves only the value on the stack and restores nothing, so the caller must pop it. The read is
// raw, so __index is not consulted.
void LuaTable::pushMember(const char* name) const
{
	lua_State* L = m_state->getLuaState();
	pushField(L, m_ref, name);
	lua_remove(L, -2);
}

// Counts every key by walking lua_next, unlike the # operator, which counts the array part: {1, 2,
// x = 3} has size 3.
int LuaTable::size() const
{
	lua_State* L = m_state->getLuaState();
	LuaStackRestore restore(L);
	lua_rawgeti(L, LUA_REGISTRYINDEX, m_ref);
	int count = 0;
	lua_pushnil(L);
	while (lua_next(L, -2) != 0)
	{
		++count;
		lua_pop(L, 1);
	}
	return count;
}

// Nothing reaches the stream when TextWriter throws, whether for size, depth or stack room,
// because the only write comes after the walk.
void LuaTable::write(io::OutputStream& stream, int indent, bool nested) const
{
	lua_State* L = m_state->getLuaState();
	LuaStackRestore restore(L);
	TextWriter writer(L);
	lua_checkstack(L, 1);
	lua_rawgeti(L, LUA_REGISTRYINDEX, m_ref);
	writer.writeTable(lua_gettop(L), indent, nested);
	const std::string& text = writer.text();
	if (!text.empty())
		stream.write(text.data(), static_cast<int>(text.size()));
}

// Runs the text with this table as its environment, so top-level name = value lines become its
// fields. Text-only mode refuses precompiled chunks, and the stream's toString names the chunk in
// errors.
void LuaTable::read(io::InputStream& stream)
{
	m_state->compile(stream, stream.toString(), this, true);
}

// Same as read, but the run is held to the budget's instruction and memory limits.
void LuaTable::read(io::InputStream& stream, const LuaBudget& budget)
{
	m_state->compile(stream, stream.toString(), this, true, &budget);
}

} // lua
