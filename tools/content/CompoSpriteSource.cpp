/*
 * Reads a compo file into composites, each a name and the sheet sprites placed at offsets, and
 * writes them as one .dat record file. Construction checks every line against the sprite names it
 * is given, so a built object holds only composites that place at least one known sprite.
 */
#include "CompoSpriteSource.h"
#include "DescriptionFile.h"
#include "Files.h"
#include "SourceError.h"

#include <game/Qb3dWriter.h>
#include <filesystem>

namespace content
{

CompoSpriteSource::CompoSpriteSource(const std::string& path, const SpriteNames& sprites) :
	m_path(path),
	m_name(Files::stem(path))
{
	const DescriptionFile file(path);
	std::map<std::string, int> seen;
	// Line of the compo being filled, reported when that compo ends up with no place lines.
	int compoLine = 0;
	for (const DescriptionLine& line : file.lines())
	{
		line.allowOptions({});
		if (line.command() == "compo")
		{
			// A compo's emptiness can only be judged when the next compo starts; the last one is
			// checked after the loop.
			if (!m_compos.empty() && m_compos.back().placements.empty())
				throw SourceError(path, compoLine, lang::Format("compo {0} places no sprite",
					m_compos.back().name).format());
			line.expectArguments(1, 1);
			const std::string& name = line.argument(0);
			auto first = seen.emplace(name, line.number());
			if (!first.second)
				line.fail(lang::Format("compo {0} is already defined on line {1}", name, first.first->second).format());
			auto sprite = sprites.find(name);
			if (sprite != sprites.end())
				line.fail(lang::Format("compo {0} would hide the sprite of that name ({1})", name,
					sprite->second).format());
			m_compos.push_back({name, {}});
			compoLine = line.number();
		}
		else if (line.command() == "place")
		{
			if (m_compos.empty())
				line.fail("a place before the first compo line");
			line.expectArguments(3, 3);
			const std::string& sprite = line.argument(0);
			if (!sprites.count(sprite))
				line.fail(lang::Format("no sheet has a sprite {0}", sprite).format());
			// Offsets must fit a signed 16-bit range, -32768 to 32767.
			m_compos.back().placements.push_back(
				{sprite, line.integerArgument(1, -32768, 32767), line.integerArgument(2, -32768, 32767)});
		}
		else
		{
			line.fail(lang::Format("unknown command \"{0}\" (a compo file knows compo and place)",
				line.command()).format());
		}
	}
	if (m_compos.empty())
		throw SourceError(path, 0, "the file has no compo");
	if (m_compos.back().placements.empty())
		throw SourceError(path, compoLine, lang::Format("compo {0} places no sprite", m_compos.back().name).format());
}

std::vector<std::string> CompoSpriteSource::names() const
{
	std::vector<std::string> names;
	for (const Compo& compo : m_compos)
		names.push_back(compo.name);
	return names;
}

void CompoSpriteSource::build(const std::string& outputFolder) const
{
	std::vector<game::Qb3dWriter::CompoRecord> records;
	for (const Compo& compo : m_compos)
	{
		game::Qb3dWriter::CompoRecord record{compo.name, {}};
		for (const Placement& p : compo.placements)
			record.placements.push_back({p.sprite, p.x, p.y});
		records.push_back(record);
	}
	Files::write((std::filesystem::path(outputFolder) / (m_name + ".dat")).string(),
		game::Qb3dWriter::compoSpriteFile(records));
}

} // content
