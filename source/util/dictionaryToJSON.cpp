/*
 * Serializes a Dictionary to compact JSON text by building a cJSON tree recursively from its
 * values and printing it unformatted. A failed allocation or insertion frees the partial tree, and
 * the result is then an empty string rather than partial text.
 */
#include <util/dictionaryToJSON.h>

#include <cjson/cJSON.h>

#include <cstdlib>

namespace util
{

namespace
{

// Declared ahead because dictionary and value conversion call each other for nested values.
cJSON* toJSON(const Dictionary& dictionary);

cJSON* toJSON(const DictionaryValue& value)
{
	switch (value.type())
	{
	case DictionaryValue::TYPE_NULL:
		return cJSON_CreateNull();
	case DictionaryValue::TYPE_BOOLEAN:
		return cJSON_CreateBool(value.booleanValue());
	case DictionaryValue::TYPE_NUMBER:
		return cJSON_CreateNumber(value.numberValue());
	case DictionaryValue::TYPE_STRING:
		return cJSON_CreateString(value.stringValue().c_str());
	case DictionaryValue::TYPE_ARRAY:
	{
		cJSON* array = cJSON_CreateArray();
		for (const DictionaryValue& element : value.elements())
			if (array && !cJSON_AddItemToArray(array, toJSON(element)))
			{
				cJSON_Delete(array);
				return nullptr;
			}
		return array;
	}
	case DictionaryValue::TYPE_DICTIONARY:
		return toJSON(value.dictionary());
	}
	return nullptr;
}

cJSON* toJSON(const Dictionary& dictionary)
{
	cJSON* object = cJSON_CreateObject();
	for (int i = 0; object && i < dictionary.size(); ++i)
	{
		cJSON* item = toJSON(dictionary.value(i));
		// An item that could not be added belongs to no tree yet, so it is deleted on its own
		// before the object.
		if (!cJSON_AddItemToObject(object, dictionary.key(i).c_str(), item))
		{
			cJSON_Delete(item);
			cJSON_Delete(object);
			return nullptr;
		}
	}
	return object;
}

} // namespace

std::string dictionaryToJSON(const Dictionary& dictionary)
{
	cJSON* root = toJSON(dictionary);
	if (!root)
		return std::string();
	char* text = cJSON_PrintUnformatted(root);
	cJSON_Delete(root);
	if (!text)
		return std::string();
	std::string out(text);
	cJSON_free(text);
	return out;
}

} // util
