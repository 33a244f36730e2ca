#ifndef UTIL_DIFFCJSON_H
#define UTIL_DIFFCJSON_H

struct cJSON;

namespace util
{

/**
 * Orders the members of the item, and of every object below it, by name (byte order).
 * Array elements keep their order.
 */
void sortcJSON(cJSON* item);

/**
 * The changes that turn the old object into the new one, as a new object the caller
 * deletes: changed and added members with their new values, removed members as null.
 * Both roots must have been sorted with sortcJSON. The result references parts of the
 * new document, so delete the result before the new document. Roots that are not both
 * objects give an empty object.
 */
cJSON* diffcJSON(cJSON* oldRoot, cJSON* newRoot);

} // util

#endif
