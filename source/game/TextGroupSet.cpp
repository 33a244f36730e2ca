#include <game/TextGroupSet.h>
#include "Qb3dReader.h"

#include <io/IOException.h>
#include <lang/Exception.h>
#include <algorithm>

namespace game
{

namespace
{

const int TEXT_VERSION = 1;

const char* const ALL_LOCALES = "ALL";

std::vector<std::string> readStrings(io::DataInputStream& in, int count)
{
	std::vector<std::string> strings;
	strings.reserve(count);
	for (int i = 0; i < count; ++i)
		strings.push_back(in.readUTF());
	return strings;
}

// Positions the reader on the first sub-chunk of the first text chunk of an
// accepted version. False when the file has none; the headerless layout
// sets headerless and leaves the reader at the first byte.
bool findTexts(Qb3dReader& reader, bool& headerless)
{
	headerless = !reader.readHeader(Qb3dReader::SIGNED_LENGTH);
	if (headerless)
		return true;
	int32_t tag;
	int32_t length;
	while (reader.nextChunk(tag, length))
	{
		if (tag != Qb3dReader::TEXT)
		{
			reader.skip(length);
			continue;
		}
		if (reader.in().readShort() == TEXT_VERSION)
			return true;
		reader.skipUnreadPayload(length);
	}
	return false;
}

// The locale list of the file; false when it has none.
bool readLocaleCodes(const std::string& path, std::vector<std::string>& codes)
{
	Qb3dReader reader(path);
	io::DataInputStream& in = reader.in();
	bool headerless;
	if (!findTexts(reader, headerless))
		return false;
	if (headerless)
	{
		in.readByte();
		in.readInt(); // the locale block's length, not needed here
		const int count = in.readChar();
		if (count < 0)
			reader.malformed();
		codes = readStrings(in, count);
		return true;
	}
	// The sub-chunks run to the end of the file, past the text chunk's own length.
	bool found = false;
	int32_t tag;
	int32_t length;
	while (reader.nextChunk(tag, length))
	{
		if (tag != Qb3dReader::LDAT)
		{
			reader.skip(length);
			continue;
		}
		codes = readStrings(in, reader.readCount());
		found = true;
	}
	return found;
}

// The texts of the locale at index in the file's list, in id order; false
// when the file holds none for it.
bool readTexts(const std::string& path, int index, std::vector<std::string>& ids, std::vector<std::string>& texts)
{
	Qb3dReader reader(path);
	io::DataInputStream& in = reader.in();
	bool headerless;
	if (!findTexts(reader, headerless))
		return false;
	if (headerless)
	{
		in.readByte();
		reader.skip(reader.readLength());
		ids = readStrings(in, reader.readCount());
		reader.skip(4 * index);
		reader.skip(reader.readLength());
		texts = readStrings(in, static_cast<int>(ids.size()));
		return true;
	}
	bool haveIds = false;
	int groups = 0;
	int32_t tag;
	int32_t length;
	while (reader.nextChunk(tag, length))
	{
		if (tag == Qb3dReader::LIDS)
		{
			ids = readStrings(in, reader.readCount());
			haveIds = true;
		}
		else if (tag == Qb3dReader::TXGP)
		{
			if (!haveIds)
				throw io::IOException(lang::Format("Missing LIDS chunk before TXGP chunk in file {0}", path));
			if (groups++ == index)
			{
				texts = readStrings(in, static_cast<int>(ids.size()));
				return true;
			}
			reader.skip(length);
		}
		else
		{
			reader.skip(length);
		}
	}
	return false;
}

} // namespace

TextGroupSet::TextGroupSet(const std::string& path) :
	m_path(path)
{
}

TextGroupSet::~TextGroupSet()
{
}

void TextGroupSet::loadLocaleCodes()
{
	std::vector<std::string> codes;
	if (readLocaleCodes(m_path, codes))
		m_localeCodes.swap(codes);
}

int TextGroupSet::localeIndex(const std::string& locale) const
{
	std::vector<std::string>::const_iterator it = std::find(m_localeCodes.begin(), m_localeCodes.end(), locale);
	return it == m_localeCodes.end() ? -1 : static_cast<int>(it - m_localeCodes.begin());
}

TextGroup* TextGroupSet::loadTextGroup(const std::string& locale)
{
	if (locale == ALL_LOCALES)
	{
		// A file may list "ALL" as a locale of its own, which must not mean
		// every locale again here. A copy: the list must not change under the loop.
		const std::vector<std::string> codes = m_localeCodes;
		for (const std::string& code : codes)
			loadTextGroup(code, localeIndex(code));
		if (codes.empty())
			return nullptr;
		std::map<std::string, lang::Ptr<TextGroup>>::const_iterator it = m_groups.find(codes.front());
		return it == m_groups.end() ? nullptr : it->second.ptr();
	}
	const int index = localeIndex(locale);
	if (index < 0)
		throw lang::Exception(lang::Format(
			"Trying to load TextGroup for language not present in data file. Language: \"{0}\"", locale));
	return loadTextGroup(locale, index);
}

TextGroup* TextGroupSet::loadTextGroup(const std::string& locale, int index)
{
	std::vector<std::string> ids;
	std::vector<std::string> texts;
	if (!readTexts(m_path, index, ids, texts))
		return nullptr;
	lang::Ptr<TextGroup> group = new TextGroup;
	for (size_t i = 0; i < ids.size(); ++i)
		group->m_texts[ids[i]] = texts[i];
	m_groups[locale] = group;
	return group;
}

void TextGroupSet::releaseTextGroup(const std::string& locale)
{
	if (locale == ALL_LOCALES)
	{
		m_groups.clear();
		return;
	}
	if (localeIndex(locale) < 0)
		throw lang::Exception(lang::Format(
			"Trying to release TextGroup for language not present in data file. Language: \"{0}\"", locale));
	m_groups.erase(locale);
}

TextGroup* TextGroupSet::getTextGroup(const std::string& locale) const
{
	std::map<std::string, lang::Ptr<TextGroup>>::const_iterator it = m_groups.find(locale);
	if (it != m_groups.end())
		return it->second;
	if (localeIndex(locale) < 0)
		throw lang::Exception(lang::Format(
			"Trying to get TextGroup for language not present in data file. Language: \"{0}\"", locale));
	throw lang::Exception(lang::Format(
		"Trying to get TextGroup for language which is not loaded. Language: \"{0}\"", locale));
}

} // game
