#ifndef LUA_JSONIMPORTER_H
#define LUA_JSONIMPORTER_H

#include <util/JSONVisitor.h>

#include <memory>
#include <vector>

namespace lua
{

class LuaTable;

/**
 * Applies a JSON walk (util::traverseJSON) to a Lua table: members set fields, JSON
 * null removes them, nested objects and arrays become new tables that replace the
 * old values. Values without a name inside an object (the elements of a root array)
 * have no key to go under and are skipped.
 */
class JSONImporter : public util::JSONVisitor
{
public:
	/** Fills table; the caller keeps it. */
	explicit JSONImporter(LuaTable& table);
	~JSONImporter() override;

	void visit(const char* name, const char* value) override;
	void visit(const char* name, double value) override;
	void visit(const char* name, bool value) override;
	void visit(const char* name) override;
	void startObject(const char* name) override;
	void endObject() override;
	void startArray(const char* name) override;
	void endArray() override;

private:
	struct Frame
	{
		// Null while inside a value that is being skipped.
		LuaTable* table;
		// Next array index; -1 in an object frame.
		int next;
		std::unique_ptr<LuaTable> owned;
	};

	std::vector<Frame> m_frames;

	JSONImporter(const JSONImporter&) = delete;
	JSONImporter& operator=(const JSONImporter&) = delete;

	void startTable(const char* name, int next);
	void pop();
};

} // lua

#endif
