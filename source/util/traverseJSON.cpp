/*
 * Reports each value of a JSON tree to a JSONVisitor depth-first in document order, bracketing
 * arrays and objects with start and end calls. The text overload parses first, throws a
 * lang::Exception quoting the text from where parsing stopped, and walks the root's children
 * rather than the root itself.
 */
#include <util/traverseJSON.h>

#include <lang/Exception.h>
#include <lang/Format.h>

#include <cjson/cJSON.h>

#include <memory>

namespace util
{

void traverseJSON(const char* text, JSONVisitor& visitor)
{
	if (!text)
		return;

	// The parse end pointer is per call, unlike cJSON_GetErrorPtr's global.
	const char* end = nullptr;
	std::unique_ptr<cJSON, void (*)(cJSON*)> root(cJSON_ParseWithOpts(text, &end, false), cJSON_Delete);
	if (!root)
		throw lang::Exception(lang::Format("JSON parsing failed here: {0}", end ? end : ""));

	// The tree is freed even when a visitor throws.
	traverseJSON(root->child, visitor);
}

void traverseJSON(const cJSON* item, JSONVisitor& visitor)
{
	for (; item; item = item->next)
	{
		// Null for array elements.
		const char* name = item->string;
		// Only the low byte is the type; flag bits above it are masked off.
		switch (item->type & 0xFF)
		{
		case cJSON_False:
			visitor.visit(name, false);
			break;
		case cJSON_True:
			visitor.visit(name, true);
			break;
		case cJSON_NULL:
			visitor.visit(name);
			break;
		case cJSON_Number:
			visitor.visit(name, item->valuedouble);
			break;
		case cJSON_String:
			visitor.visit(name, static_cast<const char*>(item->valuestring));
			break;
		case cJSON_Array:
			visitor.startArray(name);
			traverseJSON(item->child, visitor);
			visitor.endArray();
			break;
		case cJSON_Object:
			visitor.startObject(name);
			traverseJSON(item->child, visitor);
			visitor.endObject();
			break;
		default:
			break;
		}
	}
}

} // util
