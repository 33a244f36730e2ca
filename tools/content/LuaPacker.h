#ifndef CONTENT_LUAPACKER_H
#define CONTENT_LUAPACKER_H

#include <string>

namespace content
{

class BlockCatalogue;

/**
 * Packs Lua sources into encrypted bundle files (a 7z archive whose entry,
 * named like the output file, holds the text; AES under the static key),
 * after checking each the way the engine will load it:
 *
 * - script: the game-logic script and other code; must compile.
 * - data: a data table (star limits and the like); runs in an empty
 *   table as the engine runs it, so library calls fail here already.
 * - level: data whose "filename" must equal the output's file name and
 *   whose "world", when given, maps object names to tables with a
 *   "definition" that the block catalogue defines.
 */
class LuaPacker
{
public:
	static void packScript(const std::string& source, const std::string& output);
	static void packData(const std::string& source, const std::string& output);
	/** blocks may be null: then definitions are not checked. */
	static void packLevel(const std::string& source, const std::string& output, const BlockCatalogue* blocks);

private:
	static void write(const std::string& text, const std::string& output);
};

} // content

#endif
