/*
 * Parses a texts description into a list of locales, a list of text ids and, for each locale, its
 * texts in id order, then writes them all as one QB3D text file. The locales line must come before
 * any text and fixes the number of columns. Each text line must then give a valid UTF-8 value for
 * every locale and no other option. Every error names the offending line.
 */
#include "TextGroupSource.h"
#include "DescriptionFile.h"
#include "Files.h"
#include "SourceError.h"

#include <game/Qb3dWriter.h>
#include <filesystem>
#include <map>

namespace content
{

namespace
{

// The engine draws texts by their UTF-8 code points.
bool isUTF8(const std::string& text)
{
	// Sequences of 1 to 4 bytes are accepted by their lead byte, and two-byte leads 0xC0 and 0xC1
	// are refused. For example, "\xC3\xA9" passes, while a lone "\xC3" fails because its
	// continuation would lie past the end.
	size_t i = 0;
	while (i < text.size())
	{
		const unsigned char c = static_cast<unsigned char>(text[i]);
		const int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
		if (extra < 0 || (extra == 1 && c < 0xc2) || i + static_cast<size_t>(extra) >= text.size())
			return false;
		for (int k = 1; k <= extra; ++k)
		{
			if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2)
				return false;
		}
		i += static_cast<size_t>(extra) + 1;
	}
	return true;
}

} // namespace

TextGroupSource::TextGroupSource(const std::string& path) :
	m_path(path),
	m_name(Files::stem(path))
{
	const DescriptionFile file(path);
	std::map<std::string, int> idLines;
	for (const DescriptionLine& line : file.lines())
	{
		if (line.command() == "locales")
		{
			// A second locales line would resize m_texts and leave earlier texts short of columns,
			// so it is refused.
			if (!m_locales.empty())
				line.fail("the locales are already given");
			if (line.argumentCount() == 0)
				line.fail("locales needs at least one locale code like en_EN");
			line.allowOptions({});
			for (size_t i = 0; i < line.argumentCount(); ++i)
			{
				const std::string& locale = line.argument(i);
				for (const std::string& other : m_locales)
				{
					if (other == locale)
						line.fail(lang::Format("locale {0} is listed twice", locale).format());
				}
				m_locales.push_back(locale);
			}
			// One text column per locale, filled in step with m_ids.
			m_texts.resize(m_locales.size());
		}
		else if (line.command() == "text")
		{
			if (m_locales.empty())
				line.fail("a text before the locales line");
			line.expectArguments(1, 1);
			const std::string& id = line.argument(0);
			auto first = idLines.emplace(id, line.number());
			if (!first.second)
				line.fail(lang::Format("text {0} is already given on line {1}", id, first.first->second).format());
			// Every option must name a declared locale, so a misspelt locale key fails instead of
			// being ignored.
			for (const auto& option : line.options())
			{
				bool known = false;
				for (const std::string& locale : m_locales)
					known = known || option.first == locale;
				if (!known)
					line.fail(lang::Format("text {0} is given for {1}, which is not among the locales", id,
						option.first).format());
			}
			for (size_t k = 0; k < m_locales.size(); ++k)
			{
				if (!line.has(m_locales[k]))
					line.fail(lang::Format("text {0} has no {1} text", id, m_locales[k]).format());
				const std::string text = line.text(m_locales[k], "");
				if (!isUTF8(text))
					line.fail(lang::Format("the {0} text of {1} is not UTF-8", m_locales[k], id).format());
				m_texts[k].push_back(text);
			}
			m_ids.push_back(id);
		}
		else
		{
			line.fail(lang::Format("unknown command \"{0}\" (a text file knows locales and text)",
				line.command()).format());
		}
	}
	if (m_locales.empty())
		throw SourceError(path, 0, "the text file has no locales line");
}

void TextGroupSource::build(const std::string& outputFolder) const
{
	Files::write((std::filesystem::path(outputFolder) / (m_name + ".dat")).string(),
		game::Qb3dWriter::textFile(m_locales, m_ids, m_texts));
}

} // content
