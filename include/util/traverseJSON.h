#ifndef UTIL_TRAVERSEJSON_H
#define UTIL_TRAVERSEJSON_H

#include <util/JSONVisitor.h>

struct cJSON;

namespace util
{

/**
 * Parses the text and walks the members (or elements) of its root value; the root
 * itself produces no call, so a root scalar gives none. Nothing happens for a null
 * text. Throws lang::Exception "JSON parsing failed here: {0}" on text that does not parse.
 */
void traverseJSON(const char* text, JSONVisitor& visitor);

/** Walks the item and each following sibling. */
void traverseJSON(const cJSON* item, JSONVisitor& visitor);

} // util

#endif
