/*
 * Holds one value tagged as null, boolean, number, string, array or nested Dictionary; each
 * constructor sets the tag and its matching field and leaves the rest false, zero or empty.
 * Copying duplicates a nested Dictionary, moving hands it over, and assignment takes its argument
 * by value and swaps it in.
 */
#include <util/DictionaryValue.h>

#include <util/Dictionary.h>

#include <utility>

namespace util
{

DictionaryValue::DictionaryValue() :
	m_type(TYPE_NULL), m_boolean(false), m_number(0)
{
}

DictionaryValue::DictionaryValue(bool value) :
	m_type(TYPE_BOOLEAN), m_boolean(value), m_number(0)
{
}

DictionaryValue::DictionaryValue(double value) :
	m_type(TYPE_NUMBER), m_boolean(false), m_number(value)
{
}

DictionaryValue::DictionaryValue(const std::string& text) :
	m_type(TYPE_STRING), m_boolean(false), m_number(0), m_string(text)
{
}

// A null pointer becomes an empty string, since std::string cannot be built from one.
DictionaryValue::DictionaryValue(const char* text) :
	DictionaryValue(std::string(text ? text : ""))
{
}

DictionaryValue::DictionaryValue(const std::vector<DictionaryValue>& elements) :
	m_type(TYPE_ARRAY), m_boolean(false), m_number(0), m_elements(elements)
{
}

DictionaryValue::DictionaryValue(const Dictionary& dictionary) :
	m_type(TYPE_DICTIONARY), m_boolean(false), m_number(0), m_dictionary(new Dictionary(dictionary))
{
}

DictionaryValue::DictionaryValue(const DictionaryValue& other) :
	m_type(other.m_type),
	m_boolean(other.m_boolean),
	m_number(other.m_number),
	m_string(other.m_string),
	m_elements(other.m_elements),
	m_dictionary(other.m_dictionary ? new Dictionary(*other.m_dictionary) : nullptr)
{
}

DictionaryValue::DictionaryValue(DictionaryValue&& other) noexcept :
	m_type(other.m_type),
	m_boolean(other.m_boolean),
	m_number(other.m_number),
	m_string(std::move(other.m_string)),
	m_elements(std::move(other.m_elements)),
	m_dictionary(std::move(other.m_dictionary))
{
}

// other is already a copy or a moved-from value, so swapping with it lets its destructor free the
// old contents.
DictionaryValue& DictionaryValue::operator=(DictionaryValue other) noexcept
{
	m_type = other.m_type;
	m_boolean = other.m_boolean;
	m_number = other.m_number;
	m_string.swap(other.m_string);
	m_elements.swap(other.m_elements);
	m_dictionary.swap(other.m_dictionary);
	return *this;
}

DictionaryValue::~DictionaryValue()
{
}

} // util
