// Message templates and UTF-8/16/32 conversions over arbitrary bytes.
#include <lang/Format.h>
#include <lang/FormatException.h>
#include <lang/String.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

static void checkFormat(const std::string& fmt, const std::string& text)
{
	const lang::Format f(fmt, text, 3.25, -7, lang::Formattable(1e300));
	std::string whole;
	try
	{
		whole = f.format();
	}
	catch (const lang::FormatException&)
	{
		return;
	}
	// Every buffer size, exactly allocated so that a write past it shows.
	for (size_t size = 0; size <= whole.size() + 1; size += 1 + size / 4)
	{
		std::vector<char> buf(size);
		const int result = f.format(size ? buf.data() : nullptr, static_cast<int>(size));
		if (size > whole.size())
		{
			if (result != static_cast<int>(whole.size()) + 1 || std::memcmp(buf.data(), whole.data(), whole.size()) != 0)
				std::abort();
		}
		else if (result <= static_cast<int>(size) && size > 0)
		{
			std::abort();
		}
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	const std::string bytes(reinterpret_cast<const char*>(data), size);
	const size_t cut = bytes.find('\0');
	const std::string fmt = bytes.substr(0, cut);
	const std::string text = cut == std::string::npos ? std::string() : bytes.substr(cut + 1);
	checkFormat(fmt, text);

	// Decoding the re-encoded code points gives them back unchanged.
	const lang::string::UTF32string codes = lang::string::toUTF32string(bytes);
	if (lang::string::toUTF32string(lang::string::toUTF8string(codes)) != codes)
		std::abort();

	lang::string::UTF16string units;
	for (size_t i = 0; i + 1 < size; i += 2)
		units.push_back(static_cast<unsigned short>(data[i] | (data[i + 1] << 8)));
	const std::string utf8 = lang::string::toUTF8string(units);
	if (lang::string::toUTF8string(lang::string::toUTF32string(utf8)) != utf8)
		std::abort();
	// Text from UTF-16 is Unicode: no surrogates, nothing past U+10FFFF.
	for (unsigned int code : lang::string::toUTF32string(utf8))
		if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
			std::abort();
	return 0;
}
