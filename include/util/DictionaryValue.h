#ifndef UTIL_DICTIONARYVALUE_H
#define UTIL_DICTIONARYVALUE_H

#include <memory>
#include <string>
#include <vector>

namespace util
{

class Dictionary;

/** One value of a util::Dictionary: null, a boolean, a number, a text, an array or a nested dictionary. */
class DictionaryValue
{
public:
	enum Type
	{
		TYPE_NULL,
		TYPE_BOOLEAN,
		TYPE_NUMBER,
		TYPE_STRING,
		TYPE_ARRAY,
		TYPE_DICTIONARY,
	};

	/** The null value. */
	DictionaryValue();
	DictionaryValue(bool value);
	DictionaryValue(double value);
	DictionaryValue(int value) : DictionaryValue(static_cast<double>(value)) {}
	DictionaryValue(const std::string& text);
	DictionaryValue(const char* text);
	DictionaryValue(const std::vector<DictionaryValue>& elements);
	DictionaryValue(const Dictionary& dictionary);

	DictionaryValue(const DictionaryValue& other);
	DictionaryValue(DictionaryValue&& other) noexcept;
	DictionaryValue& operator=(DictionaryValue other) noexcept;
	~DictionaryValue();

	Type type() const { return m_type; }
	bool booleanValue() const { return m_boolean; }
	double numberValue() const { return m_number; }
	const std::string& stringValue() const { return m_string; }
	const std::vector<DictionaryValue>& elements() const { return m_elements; }
	/** The nested dictionary; only for TYPE_DICTIONARY. */
	const Dictionary& dictionary() const { return *m_dictionary; }

private:
	Type m_type;
	bool m_boolean;
	double m_number;
	std::string m_string;
	std::vector<DictionaryValue> m_elements;
	std::unique_ptr<Dictionary> m_dictionary;
};

} // util

#endif
