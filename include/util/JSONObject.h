#ifndef UTIL_JSONOBJECT_H
#define UTIL_JSONOBJECT_H

struct cJSON;

namespace util
{

/**
 * Read access to the members of a parsed JSON document. Never throws: a document
 * that does not parse gives a null object whose getters return their fallbacks.
 */
class JSONObject
{
public:
	/** An object without root, owning nothing. */
	static const JSONObject nullObject;

	JSONObject();

	/** Parses the text and owns the result; no root when parsing fails. */
	explicit JSONObject(const char* text);

	/**
	 * A copy of an owning object owns a duplicate of the tree, so neither copy can
	 * free the other's nodes; a copy of a non-owning object shares the same nodes.
	 */
	JSONObject(const JSONObject& other);
	JSONObject(JSONObject&& other) noexcept;
	JSONObject& operator=(JSONObject other) noexcept;
	~JSONObject();

	bool isNull() const;

	/**
	 * The member's value truncated toward zero when it exists and is a number,
	 * otherwise the fallback. Member names are matched ignoring letter case.
	 */
	int getInt(const char* name, int fallback) const;

	/** The member's text when it exists and is a string, otherwise null. */
	const char* getString(const char* name) const;

	/** A non-owning view of the member (no root when it is missing); valid while this object lives. */
	JSONObject getObject(const char* name) const;

private:
	JSONObject(cJSON* root, bool owned);

	bool m_owned;
	cJSON* m_root;
};

} // util

#endif
