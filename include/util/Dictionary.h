#ifndef UTIL_DICTIONARY_H
#define UTIL_DICTIONARY_H

#include <util/DictionaryValue.h>

#include <string>
#include <vector>

namespace util
{

/**
 * Key/value payload (for example a push notification's user info) with unique text
 * keys, enumerated in the order they were first set.
 */
class Dictionary
{
public:
	/** Replaces the value of an existing key (keeping its place) or appends the key. */
	void set(const std::string& key, const DictionaryValue& value);

	/** The value under the key, or null when there is none. */
	const DictionaryValue* get(const std::string& key) const;

	int size() const { return static_cast<int>(m_keys.size()); }
	bool empty() const { return m_keys.empty(); }
	const std::string& key(int index) const { return m_keys[index]; }
	const DictionaryValue& value(int index) const { return m_values[index]; }

private:
	std::vector<std::string> m_keys;
	std::vector<DictionaryValue> m_values;
};

} // util

#endif
