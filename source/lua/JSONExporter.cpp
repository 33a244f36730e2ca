/*
 * Builds JSON text from a walk over a table's values. Visit calls append entries to the innermost
 * level, and openTable or openTableAt push a new level. closeTable renders that level and stores
 * the text as one entry of its parent. end renders the bottom level into m_json, which getJSON
 * returns, so every open needs its matching close before end.
 */
#include <lua/JSONExporter.h>

#include <cmath>
#include <cstdio>

namespace lua
{

JSONExporter::JSONExporter()
{
	// The bottom level is the whole document; closeTable never pops it.
	m_levels.push_back(Level{{}, false, std::string(), 0});
}

void JSONExporter::visit(const char* name, const char* value)
{
	add(name, quote(value));
}

void JSONExporter::visit(const char* name, double value)
{
	add(name, number(value));
}

void JSONExporter::visit(const char* name, bool value)
{
	add(name, value ? "true" : "false");
}

// A nil value adds no entry, so its key is absent from the output.
void JSONExporter::visit(const char*)
{
}

void JSONExporter::visit(int index, const char* value)
{
	add(index, quote(value));
}

void JSONExporter::visit(int index, double value)
{
	add(index, number(value));
}

void JSONExporter::visit(int index, bool value)
{
	add(index, value ? "true" : "false");
}

void JSONExporter::visit(int)
{
}

void JSONExporter::openTable(const char* name)
{
	// Only the walk's index form carries the index; without it the table counts as index 0.
	if (name)
		m_levels.push_back(Level{{}, true, quote(name), 0});
	else
		m_levels.push_back(Level{{}, false, std::string(), 0});
}

void JSONExporter::openTableAt(int index)
{
	m_levels.push_back(Level{{}, false, std::string(), index});
}

void JSONExporter::closeTable()
{
	// An unmatched close leaves the bottom level in place.
	if (m_levels.size() < 2)
		return;
	Level level = std::move(m_levels.back());
	m_levels.pop_back();
	// The nested table becomes an entry under its own name or index, holding its rendered text.
	Entry entry{level.named, std::move(level.name), level.index, render(level)};
	m_levels.back().entries.push_back(std::move(entry));
}

void JSONExporter::start()
{
}

void JSONExporter::end()
{
	m_json = render(m_levels.front());
}

std::string JSONExporter::getJSON() const
{
	return m_json;
}

void JSONExporter::add(const char* name, const std::string& value)
{
	// A value without a name is dropped.
	if (name)
		m_levels.back().entries.push_back(Entry{true, quote(name), 0, value});
}

void JSONExporter::add(int index, const std::string& value)
{
	m_levels.back().entries.push_back(Entry{false, std::string(), index, value});
}

// An empty level gives "{}", even for an array. If any entry has a name, the level is an object
// and indexed entries get their index as a quoted key: a named entry a="x" and index 2 with true
// give {"a":"x","2":true}. Without names it is an array in entry order, and the indices themselves
// are not written.
std::string JSONExporter::render(const Level& level)
{
	if (level.entries.empty())
		return "{}";

	bool allIndexed = true;
	for (const Entry& e : level.entries)
		allIndexed = allIndexed && !e.named;

	std::string out(1, allIndexed ? '[' : '{');
	for (size_t i = 0; i < level.entries.size(); ++i)
	{
		const Entry& e = level.entries[i];
		if (i > 0)
			out += ',';
		if (!allIndexed)
		{
			out += e.named ? e.name : "\"" + std::to_string(e.index) + "\"";
			out += ':';
		}
		out += e.value;
	}
	out += allIndexed ? ']' : '}';
	return out;
}

std::string JSONExporter::quote(const char* text)
{
	std::string out(1, '"');
	// Walked as unsigned bytes, so UTF-8 bytes of 128 and up are copied as they are instead of
	// failing the < 32 test as negative chars.
	for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
	{
		switch (*p)
		{
		case '\b': out += "\\b"; break;
		case '\t': out += "\\t"; break;
		case '\n': out += "\\n"; break;
		case '\f': out += "\\f"; break;
		case '\r': out += "\\r"; break;
		case '"': out += "\\\""; break;
		case '/': out += "\\/"; break;
		case '\\': out += "\\\\"; break;
		default:
			if (*p < 32)
			{
				char buf[8];
				std::snprintf(buf, sizeof(buf), "\\u%04x", *p);
				out += buf;
			}
			else
				out += static_cast<char>(*p);
		}
	}
	out += '"';
	return out;
}

std::string JSONExporter::number(double value)
{
	// JSON has no spelling for infinities and NaN.
	if (!std::isfinite(value))
		return "null";
	char buf[32];
	// 16 significant digits: 0.1 prints as 0.1 and 1e20 as 1e+20.
	std::snprintf(buf, sizeof(buf), "%.16g", value);
	return buf;
}

} // lua
