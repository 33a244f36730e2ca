#include <lua/JSONImporter.h>

#include <lua/LuaTable.h>

namespace lua
{

JSONImporter::JSONImporter(LuaTable& table)
{
	m_frames.push_back(Frame{&table, -1, nullptr});
}

JSONImporter::~JSONImporter()
{
}

namespace
{

// Stores one value in the frame's table: under its name in an object, at the next
// index in an array. Nothing happens in a skipped frame or for a nameless object member.
template <class Store>
void storeValue(LuaTable* table, int& next, const char* name, Store store)
{
	if (!table)
		return;
	if (next >= 0)
		store(*table, next++);
	else if (name)
		store(*table, name);
}

} // namespace

void JSONImporter::visit(const char* name, const char* value)
{
	Frame& f = m_frames.back();
	storeValue(f.table, f.next, name, [value](LuaTable& t, auto key) { t.setString(key, value); });
}

void JSONImporter::visit(const char* name, double value)
{
	Frame& f = m_frames.back();
	storeValue(f.table, f.next, name,
		[value](LuaTable& t, auto key) { t.setNumber(key, static_cast<float>(value)); });
}

void JSONImporter::visit(const char* name, bool value)
{
	Frame& f = m_frames.back();
	storeValue(f.table, f.next, name, [value](LuaTable& t, auto key) { t.setBoolean(key, value); });
}

void JSONImporter::visit(const char* name)
{
	Frame& f = m_frames.back();
	storeValue(f.table, f.next, name, [](LuaTable& t, auto key) { t.remove(key); });
}

void JSONImporter::startObject(const char* name)
{
	startTable(name, -1);
}

void JSONImporter::endObject()
{
	pop();
}

void JSONImporter::startArray(const char* name)
{
	startTable(name, 1);
}

void JSONImporter::endArray()
{
	pop();
}

void JSONImporter::startTable(const char* name, int next)
{
	Frame& f = m_frames.back();
	if (!f.table || (f.next < 0 && !name))
	{
		// Nowhere to store it: walk its contents without effect.
		m_frames.push_back(Frame{nullptr, next, nullptr});
		return;
	}
	std::unique_ptr<LuaTable> table(new LuaTable(f.table->getState()));
	if (f.next < 0)
		f.table->setTable(name, *table);
	else
		f.table->setTable(f.next++, *table);
	LuaTable* raw = table.get();
	m_frames.push_back(Frame{raw, next, std::move(table)});
}

void JSONImporter::pop()
{
	// The bottom frame is the caller's table; unbalanced calls leave it in place.
	if (m_frames.size() > 1)
		m_frames.pop_back();
}

} // lua
