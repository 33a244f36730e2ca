#ifndef CONTENT_DATATREE_H
#define CONTENT_DATATREE_H

#include <string>
#include <vector>

namespace content
{

class BlockCatalogue;

/**
 * The shipped data folder made from the source folder, by convention
 * (NAME stands for any file name):
 *
 *     images/NAME.sheet         images/NAME.png and NAME.dat (SpriteSheetSource)
 *     images/NAME.compo         images/NAME.dat (CompoSpriteSource)
 *     fonts/NAME.font           fonts/NAME.png and NAME.dat (BitmapFontSource)
 *     localization/NAME.texts   localization/NAME.dat (TextGroupSource)
 *     audio/NAME.sound          audio/NAME.wav (SoundSource)
 *     blocks/blocks.lua         scripts/blocks.lua and the catalogue files (BlockCatalogue)
 *     scripts/NAME.lua          scripts/NAME.lua, data tables (LuaPacker)
 *     scripts_common/NAME.lua   scripts_common/NAME.lua, scripts (LuaPacker)
 *     levels/NAME.lua           levels/NAME.lua, levels (LuaPacker)
 *
 * Lua sources may sit in subfolders (scripts/gamecenter/...), which the
 * output repeats; the other kinds are taken from their folder only (the
 * drawings of the sheets live in subfolders).
 * plus the shader folder copied to "shaders". Sprite names are checked
 * across all sheets, composites and block definitions, and level objects
 * against the block definitions.
 *
 * The tree is made beside the output folder and then put in its place, so
 * that no file of an earlier build stays behind; an existing output folder
 * is replaced only when it is empty or an earlier build made it (it holds
 * MARKER, which is written last).
 */
class DataTree
{
public:
	static const char* const MARKER;

	DataTree(const std::string& sourceFolder, const std::string& outputFolder, const std::string& shaderFolder);

	void build() const;

private:
	class OutputNames;

	std::string m_source;
	std::string m_output;
	std::string m_shaders;

	/** The files of the source folder with the extension, sorted; none when the folder is missing. */
	std::vector<std::string> sources(const std::string& folder, const std::string& extension,
		bool recursive) const;
	/** Packs the Lua sources of the folder as its kind (levels, data tables or scripts). */
	void packLua(const std::string& folder, const std::string& output, const BlockCatalogue* blocks,
		OutputNames& names) const;
	void buildInto(const std::string& folder) const;
};

} // content

#endif
