#ifndef UTIL_JSONVISITOR_H
#define UTIL_JSONVISITOR_H

namespace util
{

/**
 * Receives the values of a JSON walk (see util::traverseJSON). The name is the
 * member name, null for array elements.
 */
class JSONVisitor
{
public:
	virtual ~JSONVisitor() {}

	virtual void visit(const char* name, const char* value) = 0;
	virtual void visit(const char* name, double value) = 0;
	virtual void visit(const char* name, bool value) = 0;
	/** A JSON null. */
	virtual void visit(const char* name) = 0;
	virtual void startObject(const char* name) = 0;
	virtual void endObject() = 0;
	virtual void startArray(const char* name) = 0;
	virtual void endArray() = 0;
};

} // util

#endif
