#ifndef LUA_LUATABLEVISITOR_H
#define LUA_LUATABLEVISITOR_H

namespace lua
{

/**
 * Receives the pairs of a Lua table walk (lua::LuaTable::traverse): string keys by
 * name, non-negative integer keys by index; nested tables between openTable and closeTable.
 */
class LuaTableVisitor
{
public:
	virtual ~LuaTableVisitor() {}

	virtual void visit(const char* name, const char* value) = 0;
	virtual void visit(const char* name, double value) = 0;
	virtual void visit(const char* name, bool value) = 0;
	/** A nil value. */
	virtual void visit(const char* name) = 0;
	virtual void visit(int index, const char* value) = 0;
	virtual void visit(int index, double value) = 0;
	virtual void visit(int index, bool value) = 0;
	/** A nil value. */
	virtual void visit(int index) = 0;
	/** A nested table under a name, or under an index when name is null. */
	virtual void openTable(const char* name) = 0;
	virtual void closeTable() = 0;
	virtual void start() = 0;
	virtual void end() = 0;

	/**
	 * A nested table under an index. The walk calls this for index keys so that a
	 * visitor can tell which index it is; by default it is openTable(nullptr).
	 */
	virtual void openTableAt(int index)
	{
		(void)index;
		openTable(nullptr);
	}
};

} // lua

#endif
