#ifndef CONTENT_COMPOSPRITESOURCE_H
#define CONTENT_COMPOSPRITESOURCE_H

#include <map>
#include <string>
#include <vector>

namespace content
{

/**
 * Composite sprites made of sheet sprites ("NAME.compo"). Commands:
 *
 *     compo button_play
 *     place button_green 0 0       a sprite placed with its pivot at (x, y)
 *     place icon_play 2 -1
 *
 * Every place belongs to the compo above it. Placed sprites must exist in
 * the sheets; a composite must not take a sprite's name, since both share
 * one name space in the engine. build() writes NAME.dat.
 */
class CompoSpriteSource
{
public:
	/** Sprite names with the line that defines them ("file:line"), for the checks. */
	typedef std::map<std::string, std::string> SpriteNames;

	CompoSpriteSource(const std::string& path, const SpriteNames& sprites);

	const std::string& name() const { return m_name; }
	/** The composites' names in file order. */
	std::vector<std::string> names() const;

	void build(const std::string& outputFolder) const;

private:
	struct Placement
	{
		std::string sprite;
		int x, y;
	};

	struct Compo
	{
		std::string name;
		std::vector<Placement> placements;
	};

	std::string m_path;
	std::string m_name;
	std::vector<Compo> m_compos;
};

} // content

#endif
