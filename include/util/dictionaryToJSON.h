#ifndef UTIL_DICTIONARYTOJSON_H
#define UTIL_DICTIONARYTOJSON_H

#include <util/Dictionary.h>

#include <string>

namespace util
{

/**
 * The dictionary as compact JSON text in its enumeration order, keys and texts escaped
 * as JSON requires; booleans become true and false. The empty text when printing fails.
 */
std::string dictionaryToJSON(const Dictionary& dictionary);

} // util

#endif
