/*
 * Tests how lang::Format puts Formattable arguments into {n} placeholders, with an optional number
 * layout after the index. It also checks the exact text and position that FormatException gives
 * for a malformed template, how the result is written into a caller's buffer that may be too
 * small, that long results come out whole, and that copies are independent. The make helper lets
 * each table drive any of the constructors.
 */
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/FormatException.h>
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{

const double NaN = std::numeric_limits<double>::quiet_NaN();

// Format takes at most four arguments in its constructors; past four, only the first four are
// passed.
lang::Format make(const std::string& fmt, const std::vector<lang::Formattable>& args)
{
	switch (args.size())
	{
	case 0: return lang::Format(fmt);
	case 1: return lang::Format(fmt, args[0]);
	case 2: return lang::Format(fmt, args[0], args[1]);
	case 3: return lang::Format(fmt, args[0], args[1], args[2]);
	default: return lang::Format(fmt, args[0], args[1], args[2], args[3]);
	}
}

struct FormatCase
{
	const char* fmt;
	std::vector<lang::Formattable> args;
	const char* expected;
};

TEST(FormatTest, Placeholders)
{
	// Escaping works with a backslash: it keeps the next character, and a lone one at the end is
	// dropped. A '{' left open at the end, or a stray '}', stays as text. The index is one digit:
	// "{12}" picks argument 1, and the "2" after it leaves 3.14159 as it is.
	const FormatCase cases[] = {
		{"Value {0}", {5}, "Value 5"},
		{"Value {0}", {"x"}, "Value x"},
		{"{1} then {0}", {"a", "b"}, "b then a"},
		{"{3}{2}{1}{0}", {1, 2, 3, 4}, "4321"},
		{"only {1}", {"unused", 7}, "only 7"},
		{"\\{0}", {1}, "{0}"},
		{"a\\\\b", {}, "a\\b"},
		{"trailing\\", {}, "trailing"},
		{"abc{", {}, "abc{"},
		{"a}b", {}, "a}b"},
		{"{0}", {""}, ""},
		{"{0}", {lang::Formattable()}, ""},
		// Outside text is safe as an argument: braces and backslashes stay.
		{"open {0}", {"/a/{b}\\c"}, "open /a/{b}\\c"},
		{"{12}", {0, 3.14159}, "3.14159"},
		{"", {}, ""},
	};
	for (const FormatCase& c : cases)
		EXPECT_EQ(c.expected, make(c.fmt, c.args).format()) << "template " << c.fmt;
}

TEST(FormatTest, NumberLayouts)
{
	const double big = 1e10;
	// "x" gives lower-case hex, and an "X" straight after the index gives upper case. "d" and "i"
	// cut toward zero (-7.9 gives -7), a negative number in hex gives "0", and an unknown layout
	// such as "zz" leaves the plain text.
	const FormatCase cases[] = {
		{"{0}", {3.14159}, "3.14159"},
		{"{0,.00}", {3.14159}, "3.14"},
		{"{0,.##}", {3.14159}, "3.14"},
		{"{0,#}", {3.14159}, "3"},
		{"{0,000.0}", {3.14159}, "3.1"},
		{"{0,0000.0}", {3.14159}, "03.1"},
		{"{0,x}", {255}, "ff"},
		{"{0X}", {255}, "FF"},
		{"{0,d}", {-7.9}, "-7"},
		{"{0,i}", {7.9}, "7"},
		{"{0}", {5}, "5"},
		{"{0,.00}", {2}, "2.00"},
		{"{0,#}", {2.4}, "2"},
		{"{0,x}", {-1}, "0"},
		{"{0,zz}", {1.5}, "1.5"},
		{"{0,00.}", {7}, "07"},
		// Beyond 32 bits the integer forms saturate; NaN becomes 0.
		{"{0,d}", {big}, "2147483647"},
		{"{0,d}", {-big}, "-2147483648"},
		{"{0,x}", {big}, "ffffffff"},
		{"{0,d}", {NaN}, "0"},
		{"{0,x}", {NaN}, "0"},
		{"{0,d}", {std::numeric_limits<double>::infinity()}, "2147483647"},
		{"{0,i}", {-std::numeric_limits<double>::infinity()}, "-2147483648"},
		// Wide fixed-notation texts arrive whole.
		{"{0,.00}", {1e40}, "10000000000000000303786028427003666890752.00"},
		{"{0,.0000000000000000000000000000000000000000}", {0.5},
			"0.5000000000000000000000000000000000000000"},
	};
	for (const FormatCase& c : cases)
		EXPECT_EQ(c.expected, make(c.fmt, c.args).format()) << "template " << c.fmt;
}

struct ErrorCase
{
	const char* fmt;
	int argc;
	const char* message;
};

TEST(FormatTest, MalformedTemplatesThrowWithExactMessage)
{
	// Positions are zero-based offsets into the template, pointing just past the '{': in "ab{}"
	// the missing index is at 3, the '}'.
	const ErrorCase cases[] = {
		{"{0", 1, "Failed to format \"{0\", '}' not found after 1"},
		{"ab{}", 1, "Failed to format \"ab{}\", argument index not found at 3"},
		{"{a}", 1, "Failed to format \"{a}\", digit expected at 1"},
		{"x{1}", 1, "Failed to format \"x{1}\", invalid argument index at 2"},
		{"{0}", 0, "Failed to format \"{0}\", invalid argument index at 1"},
		// The first failing placeholder wins, after earlier text was produced.
		{"ok {0} {x", 1, "Failed to format \"ok {0} {x\", '}' not found after 8"},
	};
	for (const ErrorCase& c : cases)
	{
		// Every argument is the number 1; only their count, argc, varies.
		std::vector<lang::Formattable> args(static_cast<size_t>(c.argc), lang::Formattable(1));
		lang::Format f = make(c.fmt, args);
		try
		{
			f.format();
			ADD_FAILURE() << "no exception for " << c.fmt;
		}
		catch (const lang::FormatException& e)
		{
			EXPECT_STREQ(c.message, e.what());
			// The message's first argument carries the template text unchanged.
			EXPECT_EQ(c.fmt, e.getMessage().argument(0).stringValue());
		}
	}
}

TEST(FormatTest, ExceptionFromMalformedTemplateBecomesFormatException)
{
	// The Exception constructor formats its message, so a bad template throws from it.
	EXPECT_THROW(lang::Exception(lang::Format("bad {x}", 1)), lang::FormatException);
}

TEST(FormatTest, BufferTooSmallReportsFullLength)
{
	const std::string text(40, 'a');
	lang::Format f("[{0}]", text);

	std::vector<char> buf(16, '#');
	// The result "[" + 40 'a' + "]" is 42 characters; 16 bytes hold 15 of them plus the
	// terminator, and the return value tells that more was needed.
	int result = f.format(buf.data(), static_cast<int>(buf.size()));
	EXPECT_GT(result, 16);
	EXPECT_EQ("[" + std::string(14, 'a'), std::string(buf.data()));

	std::vector<char> exact(43, '#');
	// 43 bytes fit all 42 characters and the terminator, and the count returned includes the
	// terminator.
	EXPECT_EQ(43, f.format(exact.data(), 43));
	EXPECT_EQ("[" + text + "]", std::string(exact.data()));

	char none = '#';
	// A size of 0 writes nothing, not even a terminator.
	f.format(&none, 0);
	EXPECT_EQ('#', none);
}

TEST(FormatTest, LongResultsArriveWhole)
{
	// Lengths below, at and above 512 check that a long result is not cut at that size.
	for (size_t length : {511u, 512u, 600u, 5000u})
	{
		const std::string text(length - 2, 'q');
		EXPECT_EQ("<" + text + ">", lang::Format("<{0}>", text).format()) << length;
	}
}

TEST(FormatTest, CopiesAreIndependentValues)
{
	lang::Format a("{0}-{1}", "left", 2);
	lang::Format b(a);
	// Reassigning a must not touch b's template or arguments, and b's argument 1 keeps its number
	// type.
	a = lang::Format("other");
	EXPECT_EQ("left-2", b.format());
	EXPECT_EQ(2, b.argumentCount());
	EXPECT_EQ(lang::Formattable::VALUE_NUMBER, b.argument(1).type());
	EXPECT_EQ("other", a.format());
}

} // namespace
