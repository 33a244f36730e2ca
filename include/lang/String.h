#ifndef LANG_STRING_H
#define LANG_STRING_H

#include <string>
#include <vector>

namespace lang
{
namespace string
{

/** UTF-16 code units in memory order. */
typedef std::basic_string<unsigned short> UTF16string;

/** One code point per element. */
typedef std::basic_string<unsigned int> UTF32string;

/** ASCII letters only; bytes of multi-byte sequences are kept. */
std::string tolower(const std::string& text);
std::string toupper(const std::string& text);

/** Drops leading and trailing blanks, tabs, line feeds and carriage returns. */
std::string trim(const std::string& text);

/** The texts between separators; always at least one, empty ones kept. */
std::vector<std::string> split(const std::string& text, const std::string& separator);

/**
 * The conversions skip what does not convert instead of failing. From UTF-16,
 * a surrogate without its other half becomes U+FFFD, except a high one that
 * ends the text, which is skipped.
 */
std::string toUTF8string(const UTF16string& text);
std::string toUTF8string(const UTF32string& text);
UTF32string toUTF32string(const std::string& text);

} // string
} // lang

#endif
