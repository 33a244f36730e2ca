#include <util/diffcJSON.h>

#include <cjson/cJSON.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace util
{

namespace
{

int typeOf(const cJSON* item)
{
	return item->type & 0xFF;
}

bool isEmpty(const cJSON* object)
{
	return object->child == nullptr;
}

// Equal by the diff rules: numbers and texts by value, objects without difference,
// arrays element by element.
bool sameValue(const cJSON* a, const cJSON* b);

bool sameArray(const cJSON* a, const cJSON* b)
{
	const cJSON* x = a->child;
	const cJSON* y = b->child;
	for (; x && y; x = x->next, y = y->next)
		if (typeOf(x) != typeOf(y) || !sameValue(x, y))
			return false;
	return x == nullptr && y == nullptr;
}

bool sameValue(const cJSON* a, const cJSON* b)
{
	switch (typeOf(b))
	{
	case cJSON_Number:
		return a->valuedouble == b->valuedouble;
	case cJSON_String:
		return std::strcmp(a->valuestring, b->valuestring) == 0;
	case cJSON_Array:
		return sameArray(a, b);
	case cJSON_Object:
	{
		cJSON* diff = diffcJSON(const_cast<cJSON*>(a), const_cast<cJSON*>(b));
		const bool same = isEmpty(diff);
		cJSON_Delete(diff);
		return same;
	}
	default:
		return true;
	}
}

// Adds to out what changed from the old member o to the new member n of the same name.
void diffMember(cJSON* out, cJSON* o, cJSON* n)
{
	const char* name = n->string;
	if (typeOf(o) != typeOf(n))
	{
		cJSON_AddItemReferenceToObject(out, name, n);
		return;
	}
	switch (typeOf(n))
	{
	case cJSON_Number:
		if (o->valuedouble != n->valuedouble)
			cJSON_AddNumberToObject(out, name, n->valuedouble);
		break;
	case cJSON_String:
		if (std::strcmp(o->valuestring, n->valuestring) != 0)
			cJSON_AddStringToObject(out, name, n->valuestring);
		break;
	case cJSON_Object:
	{
		cJSON* sub = diffcJSON(o, n);
		if (isEmpty(sub))
			cJSON_Delete(sub);
		else
			cJSON_AddItemToObject(out, name, sub);
		break;
	}
	case cJSON_Array:
		if (!sameArray(o, n))
			cJSON_AddItemReferenceToObject(out, name, n);
		break;
	default:
		break;
	}
}

} // namespace

void sortcJSON(cJSON* item)
{
	if (!item)
		return;

	std::vector<cJSON*> children;
	for (cJSON* child = item->child; child; child = child->next)
	{
		children.push_back(child);
		// Objects inside arrays are sorted too, so arrays of objects compare reliably.
		if (cJSON_IsObject(child) || cJSON_IsArray(child))
			sortcJSON(child);
	}
	if (children.size() < 2 || !cJSON_IsObject(item))
		return;

	std::stable_sort(children.begin(), children.end(), [](const cJSON* a, const cJSON* b) {
		return std::strcmp(a->string ? a->string : "", b->string ? b->string : "") < 0;
	});
	for (size_t i = 0; i < children.size(); ++i)
	{
		children[i]->next = i + 1 < children.size() ? children[i + 1] : nullptr;
		children[i]->prev = i > 0 ? children[i - 1] : nullptr;
	}
	item->child = children.front();
	// cJSON keeps the last child in the head's prev and appends through it; without
	// it every later cJSON_AddItemTo... call would silently do nothing.
	item->child->prev = children.back();
}

cJSON* diffcJSON(cJSON* oldRoot, cJSON* newRoot)
{
	cJSON* out = cJSON_CreateObject();
	if (!out || !cJSON_IsObject(oldRoot) || !cJSON_IsObject(newRoot))
		return out;

	cJSON* o = oldRoot->child;
	for (cJSON* n = newRoot->child; n; n = n->next)
	{
		if (!n->string)
			continue;
		while (o && (!o->string || std::strcmp(o->string, n->string) < 0))
		{
			if (o->string)
				cJSON_AddNullToObject(out, o->string);
			o = o->next;
		}
		if (o && std::strcmp(o->string, n->string) == 0)
		{
			diffMember(out, o, n);
			o = o->next;
		}
		else
		{
			cJSON_AddItemReferenceToObject(out, n->string, n);
		}
	}
	for (; o; o = o->next)
		if (o->string)
			cJSON_AddNullToObject(out, o->string);
	return out;
}

} // util
