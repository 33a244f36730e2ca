/*
 * Table-driven tests of UTFConverter decoding and encoding, one converter per encoding. They pin
 * down what each encoding accepts, how many bytes it consumes or writes, and how it fails. The
 * file also tests the lang::string helpers built on the same conversions: UTF-8 to and from
 * UTF-32, UTF-16 to UTF-8 with U+FFFD for broken surrogates, ASCII-only case mapping, whitespace
 * trimming and splitting on a separator string.
 */
#include <lang/String.h>
#include <lang/UTFConverter.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

typedef lang::UTFConverter U;
typedef std::vector<unsigned char> Bytes;

// One decode case: the encoding, the input bytes, the expected return (1 for success, 0 for
// failure), the bytes consumed, and the code point.
struct DecodeCase
{
	U::EncodingType enc;
	Bytes input;
	int result;
	int consumed;
	int code;  // checked only on success
};

TEST(UTFConverterTest, Decode)
{
	// Examples of the expected decoding: C3 A4 gives (0x03<<6)|0x24 = 0xE4. In C3 41 the second
	// byte's top bits are not checked, so it gives (0x03<<6)|0x01 = 0xC1. The pair D83D DE00 gives
	// 0x10000 + (0x3D<<10) + 0x200 = 0x1F600. On failure, a truncated or invalid UTF-8 lead
	// consumes 1 byte and a high surrogate at the end consumes 2, while too few bytes for one unit
	// consume 0.
	const DecodeCase cases[] = {
		{U::ENCODING_ASCII, {}, 0, 0, 0},
		{U::ENCODING_ASCII, {0xE9, 0x41}, 1, 1, 0xE9},

		{U::ENCODING_UTF8, {}, 0, 0, 0},
		{U::ENCODING_UTF8, {0x41, 0x42}, 1, 1, 0x41},
		{U::ENCODING_UTF8, {0xC3, 0xA4}, 1, 2, 0xE4},
		{U::ENCODING_UTF8, {0xE2, 0x82, 0xAC}, 1, 3, 0x20AC},
		{U::ENCODING_UTF8, {0xF0, 0x9F, 0x98, 0x80}, 1, 4, 0x1F600},
		{U::ENCODING_UTF8, {0x80}, 0, 1, 0},                // stray continuation byte
		{U::ENCODING_UTF8, {0xE2, 0x82}, 0, 1, 0},          // cut short
		{U::ENCODING_UTF8, {0xF8, 0x80, 0x80, 0x80, 0x80}, 0, 1, 0},  // five-byte form
		{U::ENCODING_UTF8, {0xFF}, 0, 1, 0},
		{U::ENCODING_UTF8, {0xC0, 0x80}, 1, 2, 0},          // overlong, taken as it comes
		{U::ENCODING_UTF8, {0xED, 0xA0, 0x80}, 1, 3, 0xD800},
		{U::ENCODING_UTF8, {0xC3, 0x41}, 1, 2, 0xC1},       // continuation top bits not checked

		{U::ENCODING_UTF16LE, {0x41}, 0, 0, 0},
		{U::ENCODING_UTF16LE, {0xAC, 0x20}, 1, 2, 0x20AC},
		{U::ENCODING_UTF16BE, {0x20, 0xAC}, 1, 2, 0x20AC},
		{U::ENCODING_UTF16LE, {0x3D, 0xD8, 0x00, 0xDE}, 1, 4, 0x1F600},
		{U::ENCODING_UTF16BE, {0xD8, 0x3D, 0xDE, 0x00}, 1, 4, 0x1F600},
		{U::ENCODING_UTF16LE, {0x3D, 0xD8, 0x00}, 0, 2, 0},  // high surrogate at the end
		{U::ENCODING_UTF16LE, {0x00, 0xDE}, 1, 2, 0xDE00},   // lone low surrogate passes
		{U::ENCODING_UTF16, {0xAC, 0x20}, 1, 2, 0x20AC},     // platform order

		{U::ENCODING_UTF32LE, {0x00, 0xF6, 0x01}, 0, 0, 0},
		{U::ENCODING_UTF32LE, {0x00, 0xF6, 0x01, 0x00}, 1, 4, 0x1F600},
		{U::ENCODING_UTF32BE, {0x00, 0x01, 0xF6, 0x00}, 1, 4, 0x1F600},
		{U::ENCODING_UTF32, {0x00, 0xF6, 0x01, 0x00}, 1, 4, 0x1F600},
	};
	for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
	{
		const DecodeCase& c = cases[i];
		U conv(c.enc);
		// The -1 sentinels show whether decode writes its outputs. consumed is checked in every
		// case, but code only on success.
		int consumed = -1;
		int code = -1;
		const unsigned char* begin = c.input.data();
		int result = conv.decode(begin, begin + c.input.size(), &consumed, &code);
		EXPECT_EQ(c.result, result) << "case " << i;
		EXPECT_EQ(c.consumed, consumed) << "case " << i;
		if (c.result)
		{
			EXPECT_EQ(c.code, code) << "case " << i;
		}
	}
}

// room is how many bytes encode may use. On failure the result is 0 and produced is 0.
struct EncodeCase
{
	U::EncodingType enc;
	int code;
	int room;
	Bytes output;  // empty: the encoding fails
};

TEST(UTFConverterTest, Encode)
{
	// In UTF-8, 0x7F is the largest one-byte value, 0x7FF the largest two-byte value and 0xFFFF
	// the largest three-byte value. 0x1FFFFF is the largest value accepted at all, so 0x200000 and
	// -1 fail even with room 8, as does any code given too little room. In UTF-16, 0x10FFFF
	// becomes DBFF DFFF, and 0x110000 has no pair.
	const EncodeCase cases[] = {
		{U::ENCODING_ASCII, 0x41, 1, {0x41}},
		{U::ENCODING_ASCII, 0x80, 1, {}},
		{U::ENCODING_ASCII, 0x41, 0, {}},

		{U::ENCODING_UTF8, 0x7F, 1, {0x7F}},
		{U::ENCODING_UTF8, 0x80, 2, {0xC2, 0x80}},
		{U::ENCODING_UTF8, 0x80, 1, {}},
		{U::ENCODING_UTF8, 0x7FF, 2, {0xDF, 0xBF}},
		{U::ENCODING_UTF8, 0x20AC, 3, {0xE2, 0x82, 0xAC}},
		{U::ENCODING_UTF8, 0x20AC, 2, {}},
		{U::ENCODING_UTF8, 0xFFFF, 3, {0xEF, 0xBF, 0xBF}},
		{U::ENCODING_UTF8, 0x1F600, 4, {0xF0, 0x9F, 0x98, 0x80}},
		{U::ENCODING_UTF8, 0x1FFFFF, 4, {0xF7, 0xBF, 0xBF, 0xBF}},
		{U::ENCODING_UTF8, 0x200000, 8, {}},
		{U::ENCODING_UTF8, -1, 8, {}},

		{U::ENCODING_UTF16LE, 0x20AC, 2, {0xAC, 0x20}},
		{U::ENCODING_UTF16BE, 0x20AC, 2, {0x20, 0xAC}},
		{U::ENCODING_UTF16LE, 0x1F600, 4, {0x3D, 0xD8, 0x00, 0xDE}},
		{U::ENCODING_UTF16BE, 0x1F600, 4, {0xD8, 0x3D, 0xDE, 0x00}},
		{U::ENCODING_UTF16LE, 0x1F600, 3, {}},
		{U::ENCODING_UTF16LE, 0x41, 1, {}},
		{U::ENCODING_UTF16LE, 0x10FFFF, 4, {0xFF, 0xDB, 0xFF, 0xDF}},
		{U::ENCODING_UTF16LE, 0x110000, 4, {}},  // no surrogate pair for it

		{U::ENCODING_UTF32LE, 0x1F600, 4, {0x00, 0xF6, 0x01, 0x00}},
		{U::ENCODING_UTF32BE, 0x1F600, 4, {0x00, 0x01, 0xF6, 0x00}},
		{U::ENCODING_UTF32BE, 0x41, 3, {}},
	};
	for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
	{
		const EncodeCase& c = cases[i];
		U conv(c.enc);
		// Spare guard bytes after the room show any write past its end.
		Bytes out(static_cast<size_t>(c.room) + 4, 0xEE);
		int produced = -1;
		int result = conv.encode(out.data(), out.data() + c.room, &produced, c.code);
		EXPECT_EQ(c.output.empty() ? 0 : 1, result) << "case " << i;
		EXPECT_EQ(static_cast<int>(c.output.size()), produced) << "case " << i;
		EXPECT_EQ(c.output, Bytes(out.begin(), out.begin() + static_cast<long>(c.output.size())))
			<< "case " << i;
		// Bytes from room onward must still hold 0xEE, whether encode succeeds or fails.
		for (size_t k = static_cast<size_t>(c.room); k < out.size(); ++k)
			EXPECT_EQ(0xEE, out[k]) << "case " << i;
	}
}

TEST(UTFConverterTest, UnknownEncodingTouchesNothing)
{
	// For encodings the converter does not recognise, both calls return 0 and leave the outputs
	// and the buffer as they were.
	for (int enc : {0, 9, -3})
	{
		U conv(static_cast<U::EncodingType>(enc));
		unsigned char bytes[4] = {0x41, 0x41, 0x41, 0x41};
		int n = 77;
		int code = 77;
		EXPECT_EQ(0, conv.decode(bytes, bytes + 4, &n, &code));
		EXPECT_EQ(0, conv.encode(bytes, bytes + 4, &n, 0x42));
		EXPECT_EQ(77, n);
		EXPECT_EQ(77, code);
		EXPECT_EQ(0x41, bytes[0]);
	}
}

// Builds a std::string from byte values, so the tables can hold bytes above 0x7F.
std::string bytes(std::initializer_list<unsigned char> b)
{
	return std::string(b.begin(), b.end());
}

TEST(StringTest, UTF8ToUTF32)
{
	// Invalid bytes are skipped (FF between A and B is dropped), and a truncated sequence yields
	// nothing. Continuation bytes are not checked, so E2 82 41 decodes as (0x2<<12)|(0x02<<6)|0x01
	// = 0x2081.
	const struct
	{
		std::string input;
		lang::string::UTF32string expected;
	} cases[] = {
		{"", {}},
		{"AB", {'A', 'B'}},
		{bytes({0x41, 0xFF, 0x42}), {'A', 'B'}},
		{bytes({0xE2, 0x82, 0xAC}), {0x20AC}},
		{bytes({0xE2, 0x82}), {}},
		{bytes({0xE2, 0x82, 0x41}), {0x2081}},  // continuation bytes are not checked
		{bytes({0xC3, 0xA4, 0xF0, 0x9F, 0x98, 0x80}), {0xE4, 0x1F600}},
	};
	for (const auto& c : cases)
		EXPECT_EQ(c.expected, lang::string::toUTF32string(c.input));
}

TEST(StringTest, UTF32ToUTF8)
{
	// Values UTF-8 cannot carry here, 0x200000 and 0xFFFFFFFF, are dropped while their neighbours
	// are kept.
	const struct
	{
		lang::string::UTF32string input;
		std::string expected;
	} cases[] = {
		{{}, ""},
		{{0x1F600}, bytes({0xF0, 0x9F, 0x98, 0x80})},
		{{0x200000}, ""},
		{{'a', 0x200000, 0xFFFFFFFFu, 0xE4}, bytes({'a', 0xC3, 0xA4})},
	};
	for (const auto& c : cases)
		EXPECT_EQ(c.expected, lang::string::toUTF8string(c.input));

	// Round trip of everything UTF-8 can carry here.
	lang::string::UTF32string all;
	// Stepping by 97 samples the whole range 0 to 0x1FFFFF, including surrogate values, which the
	// decoder takes as they come.
	for (unsigned cp = 0; cp < 0x200000; cp += 97)
		all.push_back(cp);
	EXPECT_EQ(all, lang::string::toUTF32string(lang::string::toUTF8string(all)));
}

TEST(StringTest, UTF16ToUTF8)
{
	typedef lang::string::UTF16string S16;
	// A high surrogate at the very end is dropped ("A" alone, or nothing after the U+FFFD for a
	// lone DE00). A broken surrogate anywhere else becomes EF BF BD.
	const struct
	{
		S16 input;
		std::string expected;
	} cases[] = {
		{S16(), ""},
		{S16({0x0041, 0x00E4, 0x20AC}), bytes({0x41, 0xC3, 0xA4, 0xE2, 0x82, 0xAC})},
		{S16({0xD83D, 0xDE00}), bytes({0xF0, 0x9F, 0x98, 0x80})},
		{S16({0x0041, 0xD83D}), "A"},
		// A surrogate without its other half is U+FFFD, and never takes
		// the unit after it along.
		{S16({0xDE00}), bytes({0xEF, 0xBF, 0xBD})},
		{S16({0x0061, 0xD83D, 0x0058, 0x0062}), bytes({0x61, 0xEF, 0xBF, 0xBD, 0x58, 0x62})},
		{S16({0x0061, 0x0058, 0xDE00, 0x0062}), bytes({0x61, 0x58, 0xEF, 0xBF, 0xBD, 0x62})},
		{S16({0xD83D, 0xD83D, 0xDE00}), bytes({0xEF, 0xBF, 0xBD, 0xF0, 0x9F, 0x98, 0x80})},
		{S16({0xDE00, 0xD83D}), bytes({0xEF, 0xBF, 0xBD})},
	};
	for (const auto& c : cases)
		EXPECT_EQ(c.expected, lang::string::toUTF8string(c.input));
}

TEST(StringTest, CaseMappingChangesAsciiLettersOnly)
{
	const std::string a_umlaut = bytes({0xC3, 0xA4});
	const std::string A_umlaut = bytes({0xC3, 0x84});
	EXPECT_EQ(a_umlaut + "BC", lang::string::toupper(a_umlaut + "bc"));
	EXPECT_EQ(A_umlaut + "bc", lang::string::tolower(A_umlaut + "BC"));
	// Only a-z and A-Z change. '@', '[', '`' and '{' sit just outside the letter ranges and must
	// stay, as must the multi-byte sequences above.
	EXPECT_EQ("MIXED_09 Z@[`{", lang::string::toupper("mIxEd_09 z@[`{"));
	EXPECT_EQ("mixed_09 z@[`{", lang::string::tolower("mIxEd_09 Z@[`{"));
}

TEST(StringTest, Trim)
{
	// Space, tab, CR and LF are trimmed from both ends, while vertical tab and form feed are kept.
	const struct
	{
		const char* input;
		const char* expected;
	} cases[] = {
		{"", ""},
		{"  ", ""},
		{" x y ", "x y"},
		{"\t\r\n x\n\r\t ", "x"},
		{"\vx\f", "\vx\f"},
		{"x", "x"},
	};
	for (const auto& c : cases)
		EXPECT_EQ(c.expected, lang::string::trim(c.input)) << '"' << c.input << '"';
}

TEST(StringTest, Split)
{
	typedef std::vector<std::string> V;
	// A trailing separator yields an empty last field, and empty text yields one empty field.
	// Matching runs left to right without overlap, so ":::" split by "::" gives "" and ":". An
	// empty separator returns the text whole.
	const struct
	{
		const char* text;
		const char* separator;
		V expected;
	} cases[] = {
		{"a,b,", ",", {"a", "b", ""}},
		{"", ",", {""}},
		{"a::b", "::", {"a", "b"}},
		{",a", ",", {"", "a"}},
		{"abc", ",", {"abc"}},
		{":::", "::", {"", ":"}},
		{"a,b", "", {"a,b"}},
	};
	for (const auto& c : cases)
		EXPECT_EQ(c.expected, lang::string::split(c.text, c.separator)) << c.text << " by " << c.separator;
}

} // namespace
