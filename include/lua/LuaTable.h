#ifndef LUA_LUATABLE_H
#define LUA_LUATABLE_H

#include <lang/Object.h>
#include <lua/LuaBudget.h>
#include <cstddef>
#include <string>

namespace io
{
class InputStream;
class OutputStream;
}

namespace lua
{

class LuaState;
class LuaTableVisitor;

/**
 * Handle to one Lua table through a registry reference.
 *
 * Access is raw (metatables are never consulted) and lenient: a missing or
 * unconvertible value reads as 0, the empty string or false. Every operation
 * leaves the Lua stack as it found it (except pushMember), so a LuaTable can
 * be kept anywhere as long as its lua::LuaState lives. Operations on an
 * unbound table are a programming error.
 */
class LuaTable : public lang::Object
{
public:
	/** Unbound: no state, no reference. */
	LuaTable();

	/** A new empty table on state (unbound when state is null). */
	explicit LuaTable(LuaState* state);

	/** A second, independent reference to the same Lua table. */
	LuaTable(const LuaTable& other);
	LuaTable& operator=(const LuaTable& other);

	~LuaTable() override;

	void setString(int index, const std::string& value);
	void setString(int index, const char* value);
	void setString(const char* name, const std::string& value);
	void setString(const char* name, const char* value);

	void setNumber(int index, float value);
	void setNumber(const char* name, float value);

	void setBoolean(int index, bool value);
	void setBoolean(const std::string& name, bool value);
	void setBoolean(const char* name, bool value);

	/** Stores the referenced table; a null pointer or unbound table stores nil. */
	void setTable(int index, const LuaTable& value);
	void setTable(const std::string& name, const LuaTable& value);
	void setTable(const char* name, const LuaTable& value);
	void setTable(const std::string& name, const LuaTable* value);
	void setTable(const char* name, const LuaTable* value);

	void remove(int index);
	void remove(const std::string& name);
	void remove(const char* name);

	/** A string as is, a number as Lua prints it ("%.9g"), anything else "". */
	std::string getString(const char* name) const;
	std::string getString(int index) const;

	/** A number or a numeric string; anything else 0. */
	float getNumber(const std::string& name) const;
	float getNumber(const char* name) const;
	float getNumber(int index) const;

	/** False for nil and false only. */
	bool getBoolean(const char* name) const;

	/** A new reference to a table value; any other value throws lua::LuaException. */
	LuaTable getTable(const std::string& name) const;
	LuaTable getTable(const char* name) const;
	LuaTable getTable(int index) const;

	bool isNil(const char* name) const;
	bool isNil(int index) const;
	/** A string or a number. */
	bool isString(const char* name) const;
	bool isString(int index) const;
	/** A number or a numeric string. */
	bool isNumber(const char* name) const;
	bool isNumber(const std::string& name) const;
	bool isNumber(int index) const;
	bool isTable(const char* name) const;
	bool isTable(const std::string& name) const;
	bool isTable(int index) const;
	bool isBoolean(const char* name) const;

	/** Pushes the named field's value and leaves it on the stack. */
	void pushMember(const char* name) const;

	/** Number of key/value pairs, every pair counted. */
	int size() const;

	/**
	 * Renders the table as Lua-table text: at the top level (nested false) one
	 * "name = value" line per entry whose key is a valid bare name; nested, a
	 * table constructor body. Strings are written in Lua's quoted form up to
	 * their first NUL byte, numbers with "%.9g" (1/0, -1/0 and 0/0 when not
	 * finite); functions, userdata, threads, table keys and the keys "_G" and
	 * "this" are skipped, and so is a table that already encloses the one
	 * being written (the skip is logged). A table shared by several entries
	 * is written once for each. Text that would pass MAX_TEXT_SIZE bytes is
	 * not written: lua::LuaException, and the stream gets nothing.
	 */
	void write(io::OutputStream& stream, int indent, bool nested) const;

	/** The most Lua-table text write() produces for one table: 64 MiB. */
	static constexpr size_t MAX_TEXT_SIZE = 64u << 20;

	/**
	 * Runs the stream's Lua-table text with this table as its environment, so
	 * every top-level assignment sets a field here. Precompiled chunks are
	 * refused with lua::LuaException: data files are text.
	 */
	void read(io::InputStream& stream);

	/**
	 * read() of text that is not trusted: it runs on the budget, and reaches
	 * no library while it runs (strings have no methods then). Text that
	 * passes the budget stops with lua::LuaException, this table keeping
	 * what it assigned until then.
	 */
	void read(io::InputStream& stream, const LuaBudget& budget);

	/** visitor.start(), the walk of traverseRecursively, then visitor.end(). */
	void traverse(LuaTableVisitor& visitor) const;

	/**
	 * Visits the pairs: string keys by name (except "_G" and "this"), other keys as
	 * integer indices when 0 or more (a non-number key throws the type error); nested
	 * tables between openTable and closeTable, each table entered only once.
	 */
	void traverseRecursively(LuaTableVisitor& visitor) const;

	/** The owning state, null when unbound. */
	LuaState* getState() const { return m_state; }

	/** The registry reference, below 0 when the table holds none. */
	int getReference() const { return m_ref; }

private:
	friend class LuaState;

	LuaState* m_state;
	int m_ref;

	// Takes over a registry reference that the caller made.
	LuaTable(LuaState* state, int ref) : m_state(state), m_ref(ref) {}
};

} // lua

#endif
