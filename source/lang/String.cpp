#include <lang/String.h>
#include <lang/UTFConverter.h>

namespace lang
{
namespace string
{

std::string tolower(const std::string& text)
{
	std::string result(text);
	for (char& c : result)
		if (c >= 'A' && c <= 'Z')
			c = static_cast<char>(c - 'A' + 'a');
	return result;
}

std::string toupper(const std::string& text)
{
	std::string result(text);
	for (char& c : result)
		if (c >= 'a' && c <= 'z')
			c = static_cast<char>(c - 'a' + 'A');
	return result;
}

std::string trim(const std::string& text)
{
	static const char* const blanks = " \n\t\r";
	const size_t first = text.find_first_not_of(blanks);
	if (first == std::string::npos)
		return std::string();
	const size_t last = text.find_last_not_of(blanks);
	return text.substr(first, last - first + 1);
}

std::vector<std::string> split(const std::string& text, const std::string& separator)
{
	std::vector<std::string> parts;
	// An empty separator would match everywhere without progress.
	if (separator.empty())
	{
		parts.push_back(text);
		return parts;
	}
	size_t start = 0;
	for (size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, start))
	{
		parts.push_back(text.substr(start, at - start));
		start = at + separator.size();
	}
	parts.push_back(text.substr(start));
	return parts;
}

std::string toUTF8string(const UTF16string& text)
{
	const UTFConverter decoder(UTFConverter::ENCODING_UTF16);
	const UTFConverter encoder(UTFConverter::ENCODING_UTF8);
	std::string result;
	const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
	const unsigned char* end = p + text.size() * sizeof(UTF16string::value_type);
	auto isLow = [](unsigned unit) { return unit >= 0xDC00 && unit <= 0xDFFF; };
	for (size_t i = 0; i < text.size();)
	{
		// A surrogate without its other half (a pair split by an edit, say)
		// is no character: the decoder would take the unit after a high one
		// as its pair, and a lone low one would come out as bytes that are
		// not UTF-8. It stands as U+FFFD; what follows is kept. A high
		// surrogate that ends the text gives nothing, as a failed decode.
		const unsigned unit = text[i];
		const bool high = unit >= 0xD800 && unit <= 0xDBFF;
		if (isLow(unit) || (high && i + 1 < text.size() && !isLow(text[i + 1])))
		{
			result += "\xEF\xBF\xBD";
			++i;
			continue;
		}
		int consumed = 0;
		int code = 0;
		const unsigned char* at = p + i * sizeof(UTF16string::value_type);
		if (!decoder.decode(at, end, &consumed, &code))
		{
			++i;
			continue;
		}
		char work[4];
		int produced = 0;
		if (encoder.encode(work, work + sizeof(work), &produced, code))
			result.append(work, static_cast<size_t>(produced));
		i += static_cast<size_t>(consumed) / sizeof(UTF16string::value_type);
	}
	return result;
}

std::string toUTF8string(const UTF32string& text)
{
	const UTFConverter encoder(UTFConverter::ENCODING_UTF8);
	std::string result;
	for (unsigned int code : text)
	{
		char work[4];
		int produced = 0;
		if (encoder.encode(work, work + sizeof(work), &produced, static_cast<int>(code)))
			result.append(work, static_cast<size_t>(produced));
	}
	return result;
}

UTF32string toUTF32string(const std::string& text)
{
	const UTFConverter decoder(UTFConverter::ENCODING_UTF8);
	UTF32string result;
	const char* p = text.data();
	const char* end = p + text.size();
	while (p < end)
	{
		int consumed = 0;
		int code = 0;
		if (decoder.decode(p, end, &consumed, &code))
		{
			result.push_back(static_cast<unsigned int>(code));
			p += consumed;
		}
		else
		{
			++p;
		}
	}
	return result;
}

} // string
} // lang
