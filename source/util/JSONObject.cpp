/*
 * Reads named members of a cJSON tree. A tree parsed from text is owned and deleted with the
 * object; getObject returns views that borrow a node of the parent's tree and own nothing, so they
 * must not outlive it. A failed parse, null text or missing member leaves a null root, which the
 * getters turn into their fallback, nullptr or nullObject.
 */
#include <util/JSONObject.h>

#include <cjson/cJSON.h>

#include <utility>

namespace util
{

const JSONObject JSONObject::nullObject;

JSONObject::JSONObject() :
	m_owned(false), m_root(nullptr)
{
}

JSONObject::JSONObject(const char* text) :
	m_owned(true), m_root(text ? cJSON_Parse(text) : nullptr)
{
}

JSONObject::JSONObject(cJSON* root, bool owned) :
	m_owned(owned), m_root(root)
{
}

// Owned trees are duplicated deeply so each object deletes its own; a borrowed view just copies
// its pointer.
JSONObject::JSONObject(const JSONObject& other) :
	m_owned(other.m_owned),
	m_root(other.m_owned && other.m_root ? cJSON_Duplicate(other.m_root, true) : other.m_root)
{
}

JSONObject::JSONObject(JSONObject&& other) noexcept :
	m_owned(other.m_owned), m_root(other.m_root)
{
	other.m_owned = false;
	other.m_root = nullptr;
}

JSONObject& JSONObject::operator=(JSONObject other) noexcept
{
	std::swap(m_owned, other.m_owned);
	std::swap(m_root, other.m_root);
	return *this;
}

JSONObject::~JSONObject()
{
	if (m_owned)
		cJSON_Delete(m_root);
}

bool JSONObject::isNull() const
{
	return m_root == nullptr;
}

int JSONObject::getInt(const char* name, int fallback) const
{
	const cJSON* item = m_root ? cJSON_GetObjectItem(m_root, name) : nullptr;
	// valueint is the number truncated toward zero, saturated to the int range.
	return cJSON_IsNumber(item) ? item->valueint : fallback;
}

const char* JSONObject::getString(const char* name) const
{
	const cJSON* item = m_root ? cJSON_GetObjectItem(m_root, name) : nullptr;
	return cJSON_IsString(item) ? item->valuestring : nullptr;
}

JSONObject JSONObject::getObject(const char* name) const
{
	if (!m_root)
		return nullObject;
	return JSONObject(cJSON_GetObjectItem(m_root, name), false);
}

} // util
