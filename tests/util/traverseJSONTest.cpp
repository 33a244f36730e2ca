/*
 * Tests util::traverseJSON by feeding it JSON text and a Recorder visitor, which turns each
 * callback into one token of a space-separated trace; each test then compares that trace. The
 * cases cover root scalars and empty containers (no calls at all), member names against unnamed
 * array elements, nesting, number formatting and escapes, and a null text. They also cover parse
 * failures whose message quotes the unparsed rest, and a visitor exception that must pass out of
 * traverseJSON.
 */
#include <util/traverseJSON.h>

#include <lang/Exception.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace
{

// Writes every call as one token: name=value, "-" for an unnamed value.
class Recorder : public util::JSONVisitor
{
public:
	std::string trace;

	void visit(const char* name, const char* value) override { add(name, std::string("'") + value + "'"); }
	void visit(const char* name, double value) override
	{
		char buf[32];
		// %g drops trailing zeros and the exponent where it can, so -1.5e2 traces as -150 and 1 as
		// 1.
		snprintf(buf, sizeof(buf), "%g", value);
		add(name, buf);
	}
	void visit(const char* name, bool value) override { add(name, value ? "true" : "false"); }
	void visit(const char* name) override { add(name, "null"); }
	void startObject(const char* name) override { add(name, "{"); }
	void endObject() override { token("}"); }
	void startArray(const char* name) override { add(name, "["); }
	void endArray() override { token("]"); }

private:
	void add(const char* name, const std::string& value) { token(std::string(name ? name : "-") + "=" + value); }
	// No separator goes before the first token, so a walk without calls leaves trace empty, which
	// several cases expect.
	void token(const std::string& t) { trace += (trace.empty() ? "" : " ") + t; }
};

class ThrowingVisitor : public Recorder
{
public:
	// Only the number callback throws, so the string and the array start met before the first
	// number are still in the trace.
	void visit(const char*, double) override { throw std::runtime_error("stop"); }
};

} // namespace

TEST(traverseJSON, WalksMembersOfTheRoot)
{
	struct Case
	{
		const char* json;
		const char* trace;
	};
	const Case cases[] = {
		{"{}", ""},
		{"[]", ""},
		{"42", ""}, // a root scalar gives no calls
		{"\"x\"", ""},
		{"{\"a\":1,\"b\":\"x\",\"c\":true,\"d\":false,\"e\":null}", "a=1 b='x' c=true d=false e=null"},
		{"[1,\"x\",null]", "-=1 -='x' -=null"},
		{"{\"o\":{\"p\":[1,{\"q\":2}]},\"z\":{}}", "o={ p=[ -=1 -={ q=2 } ] } z={ }"},
		{"[[],{}]", "-=[ ] -={ }"},
		{" {\"a\" : -1.5e2 } ", "a=-150"},
		{"{\"s\":\"\\u00e9\\n\"}", "s='\xC3\xA9\n'"},
	};
	for (const Case& c : cases)
	{
		Recorder r;
		util::traverseJSON(c.json, r);
		EXPECT_EQ(c.trace, r.trace) << c.json;
	}

	Recorder r;
	util::traverseJSON(static_cast<const char*>(nullptr), r);
	EXPECT_EQ("", r.trace);
}

TEST(traverseJSON, ParseFailureNamesTheRemainingText)
{
	struct Case
	{
		const char* json;
		const char* message;
	};
	const Case cases[] = {
		{"{\"a\":tru}", "JSON parsing failed here: tru}"},
		{"[1 2]", "JSON parsing failed here: 2]"},
		{"{\"a\":1,}", "JSON parsing failed here: "},
		{"", "JSON parsing failed here: "},
		// Braces in the remaining text must not be read as placeholders.
		{"{\"a\":x{0}}", "JSON parsing failed here: x{0}}"},
	};
	for (const Case& c : cases)
	{
		Recorder r;
		try
		{
			util::traverseJSON(c.json, r);
			ADD_FAILURE() << "no exception for " << c.json;
		}
		catch (const lang::Exception& e)
		{
			EXPECT_STREQ(c.message, e.what());
		}
		// A failed parse must reach no visitor call, even for members that come before the faulty
		// text.
		EXPECT_EQ("", r.trace);
	}
}

// The parsed tree must be freed when a visitor throws (the leak checker sees it otherwise).
TEST(traverseJSON, VisitorExceptionPropagates)
{
	ThrowingVisitor v;
	EXPECT_THROW(util::traverseJSON("{\"a\":\"x\",\"b\":[1]}", v), std::runtime_error);
	// The trace ends at the array start because its first element, a number, throws.
	EXPECT_EQ("a='x' b=[", v.trace);
}
