#ifndef GR_GL_GL2_EFFECTPARSER_H
#define GR_GL_GL2_EFFECTPARSER_H

#include <string>
#include <vector>

namespace gr
{
namespace gles2
{

class GL_Context;
class GL_Shader;

/**
 * Reads effect files (".fx") into materials: includes, define, pragma and
 * version directives whose lines go ahead of every GLSL source, ifdef /
 * else / endif blocks in the effect text, top-level properties and
 * techniques of passes. GLSL files are compiled the moment a pass names
 * them and linked when the pass closes. Failures throw
 * gr::GraphicsException.
 */
class GL_EffectParser
{
public:
	/** Reads the effect at the bundle path filePath into shader, then names it. */
	static void readEffect(GL_Context* context, const std::string& name, const std::string& filePath,
		GL_Shader* shader);

	/** The file at path with lines (each plus a line feed) ahead of it, includes expanded, zero-terminated. */
	static void loadAndPreProcess(const std::string& path, const std::vector<std::string>& lines,
		std::vector<char>& text);

	/** The whole bundle file at path plus one zero byte. */
	static void loadFileContent(const std::string& path, std::vector<char>& content);

	/** Expands every "#include" line of text, relative to the folder of path, the file text came from. */
	static void parseIncludes(std::vector<char>& text, const std::string& path);

	/**
	 * Finds the first "#include" of text: name gets the quoted file name,
	 * start points at the "#" and end at the end of its line. On entry name
	 * holds the include expanded last, which a malformed line is reported with.
	 */
	static bool findIncludeFilename(const char* text, std::string& name, const char*& start, const char*& end);

	/** Appends the tokens of the zero-terminated text and the line each begins on. */
	static void tokenize(char* text, std::vector<std::string>& tokens, std::vector<int>& lines);

	/** Runs the directives and the grammar over the tokens, building shader. */
	static void parse(GL_Context* context, const std::string& filePath, std::vector<std::string>& tokens,
		std::vector<int>& lines, GL_Shader* shader);
};

} // gles2
} // gr

#endif
