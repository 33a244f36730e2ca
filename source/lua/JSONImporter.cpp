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

void JSONImporter::visit(const char* name, const char* value)
{
	Frame& f = m_frames.back();
	if (!f.table)
		return;
	if (f.next < 0)
	{
		if (name)
			f.table->setString(name, value);
	}
	else
		f.table->setString(f.next++, value);
}

void JSONImporter::visit(const char* name, double value)
{
	Frame& f = m_frames.back();
	if (!f.table)
		return;
	if (f.next < 0)
	{
		if (name)
			f.table->setNumber(name, static_cast<float>(value));
	}
	else
		f.table->setNumber(f.next++, static_cast<float>(value));
}

void JSONImporter::visit(const char* name, bool value)
{
	Frame& f = m_frames.back();
	if (!f.table)
		return;
	if (f.next < 0)
	{
		if (name)
			f.table->setBoolean(name, value);
	}
	else
		f.table->setBoolean(f.next++, value);
}

void JSONImporter::visit(const char* name)
{
	Frame& f = m_frames.back();
	if (!f.table)
		return;
	if (f.next < 0)
	{
		if (name)
			f.table->remove(name);
	}
	else
		f.table->remove(f.next++);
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
