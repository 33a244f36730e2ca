#ifndef LUA_JSONEXPORTER_H
#define LUA_JSONEXPORTER_H

#include <lua/LuaTableVisitor.h>

#include <string>
#include <vector>

namespace lua
{

/**
 * Renders a Lua table walk (lua::LuaTable::traverse) as compact JSON text. A table
 * with only index keys becomes an array of its values in walk order (the indices
 * themselves are not written, so gaps close up); any other table becomes an object.
 * A table with both string and index keys becomes an object whose index keys are
 * written as their decimal text. Numbers are printed with "%.16g"; values that
 * are not finite are written as null.
 */
class JSONExporter : public LuaTableVisitor
{
public:
	JSONExporter();

	void visit(const char* name, const char* value) override;
	void visit(const char* name, double value) override;
	void visit(const char* name, bool value) override;
	void visit(const char* name) override;
	void visit(int index, const char* value) override;
	void visit(int index, double value) override;
	void visit(int index, bool value) override;
	void visit(int index) override;
	void openTable(const char* name) override;
	void openTableAt(int index) override;
	void closeTable() override;
	void start() override;
	void end() override;

	/** The JSON text; "{}" for an empty table. */
	std::string getJSON() const;

private:
	// One entry of a table being written: its key (escaped name, or index) and its value's text.
	struct Entry
	{
		bool named;
		std::string name;
		int index;
		std::string value;
	};

	// The tables being written, innermost last; a nested table becomes an entry
	// of its parent when it closes, once its form is known.
	struct Level
	{
		std::vector<Entry> entries;
		bool named;
		std::string name;
		int index;
	};

	std::vector<Level> m_levels;
	std::string m_json;

	void add(const char* name, const std::string& value);
	void add(int index, const std::string& value);
	static std::string render(const Level& level);
	static std::string quote(const char* text);
	static std::string number(double value);
};

} // lua

#endif
