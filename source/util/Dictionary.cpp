/*
 * Stores key-value pairs in two parallel vectors kept in insertion order; set overwrites an
 * existing key in place, and get searches linearly and returns null when the key is absent.
 */
#include <util/Dictionary.h>

namespace util
{

void Dictionary::set(const std::string& key, const DictionaryValue& value)
{
	for (size_t i = 0; i < m_keys.size(); ++i)
	{
		if (m_keys[i] == key)
		{
			m_values[i] = value;
			return;
		}
	}
	m_keys.push_back(key);
	m_values.push_back(value);
}

const DictionaryValue* Dictionary::get(const std::string& key) const
{
	for (size_t i = 0; i < m_keys.size(); ++i)
		if (m_keys[i] == key)
			return &m_values[i];
	return nullptr;
}

} // util
