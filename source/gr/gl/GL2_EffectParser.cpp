/*
 * Turns an effect file into techniques, passes and linked GLSL programs on a GL_Shader. readEffect
 * loads the text with its includes expanded, and tokenize splits it into punctuation and words,
 * recording each token's line. A Parser then walks the tokens as a three-state machine (top level,
 * technique, pass), handling "#" directives in any state. Directive lines are collected per scope
 * and placed ahead of every GLSL file a pass compiles; a pass's two shaders are linked at its
 * closing brace. Any parse failure resets the shader and is rethrown with the file path.
 */
#include "GL2_EffectParser.h"
#include "GL2_Shader.h"
#include "GL2_Shader_Platform.h"
#include <gr/GraphicsException.h>
#include <io/BundleInputStream.h>
#include <io/PathName.h>
#include <lang/Ptr.h>
#include <cstring>

namespace gr
{
namespace gles2
{

namespace
{

enum ParserState
{
	STATE_TOP,
	STATE_TECHNIQUE,
	STATE_PASS
};

// '\0' counts as a separator, so a word scan always stops at the end of text.
bool isSeparator(char c)
{
	switch (c)
	{
	case '\0':
	case '\t':
	case '\n':
	case '\r':
	case ' ':
	case '#':
	case ';':
	case '=':
	case '{':
	case '}':
		return true;
	default:
		return false;
	}
}

// These characters are tokens of their own even when written against a word; for example, "a=b;"
// gives four tokens.
bool isPunctuation(char c)
{
	return c == '#' || c == ';' || c == '=' || c == '{' || c == '}';
}

// Lets the checks reject a name or value that is really punctuation; for example, "x = ;" fails as
// a malformed value.
bool isOneCharacterToken(const std::string& token)
{
	return token.size() == 1 && isPunctuation(token[0]);
}

std::string siblingPath(const std::string& path, const std::string& name)
{
	return io::PathName(io::PathName(path).parent().toString(), name).toString();
}

// lang::Format puts the line number into {0}; the overload below also puts arg into {1}.
[[noreturn]] void fail(const char* message, int line)
{
	throw GraphicsException(lang::Format(message, line));
}

[[noreturn]] void fail(const char* message, int line, const std::string& arg)
{
	throw GraphicsException(lang::Format(message, line, arg));
}

/** The tokens and what the directives and the grammar need while they walk them. */
class Parser
{
public:
	// Keeps references to the caller's vectors, which must outlive run. m_scopes starts with one
	// file scope.
	Parser(const std::string& filePath, std::vector<std::string>& tokens, std::vector<int>& lines,
		GL_Shader* shader)
		: m_filePath(filePath), m_tokens(tokens), m_lines(lines), m_shader(shader), m_scopes(1),
		  m_state(STATE_TOP), m_vertexShader(0), m_pixelShader(0)
	{
	}

	// Each handler returns an index past i or throws, so the loop always ends.
	void run()
	{
		size_t i = 0;
		while (i < m_tokens.size())
		{
			if (m_tokens[i] == "#")
				i = directive(i);
			else if (m_state == STATE_TOP)
				i = top(i);
			else if (m_state == STATE_TECHNIQUE)
				i = technique(i);
			else
				i = pass(i);
		}
		// A technique or pass still open at the end of the tokens is an error, such as a file that
		// lacks its last "}".
		if (m_state != STATE_TOP)
			throw GraphicsException(lang::Format("Unexpected EOF while parsing file"));
	}

private:
	const std::string& m_filePath;
	std::vector<std::string>& m_tokens;
	std::vector<int>& m_lines;
	GL_Shader* m_shader;
	// Directive lines by scope: file, then technique, then pass.
	std::vector<std::vector<std::string>> m_scopes;
	ParserState m_state;
	// The technique and pass being filled; both are null outside their blocks.
	lang::Ptr<GL_Technique> m_technique;
	lang::Ptr<GL_Pass> m_pass;
	// GL names of the current pass's compiled shaders; 0 means not yet compiled, and both are
	// reset when the pass closes.
	GLuint m_vertexShader;
	GLuint m_pixelShader;

	bool past(size_t i) const { return i >= m_tokens.size(); }
	int line(size_t i) const { return m_lines[i]; }

	// Lines come in scope order, file first, so the GLSL prefix lists outer directives before
	// inner ones.
	std::vector<std::string> activeLines() const
	{
		std::vector<std::string> lines;
		for (const auto& scope : m_scopes)
			lines.insert(lines.end(), scope.begin(), scope.end());
		return lines;
	}

	bool defined(const std::string& name) const
	{
		// Lines read "#define NAME" or "#pragma NAME": the name starts at 8.
		// A "#version" line has its blank there and never matches.
		for (const auto& scope : m_scopes)
			for (const auto& line : scope)
				if (line.size() >= 8 && line.compare(8, std::string::npos, name) == 0)
					return true;
		return false;
	}

	/** Index of the first "else" or "endif" (only "endif" when elseEnds is false) at depth 0, from j. */
	size_t skipBlock(size_t j, bool elseEnds) const
	{
		// Nested ifdefs raise the depth so that their own else and endif are passed over. For
		// example, scanning "ifdef B ... endif ... else" from inside an untaken block stops at
		// that "else".
		int depth = 0;
		for (; j < m_tokens.size(); ++j)
		{
			const std::string& token = m_tokens[j];
			if (depth < 1 && (token == "endif" || (elseEnds && token == "else")))
				return j;
			if (token == "ifdef")
				++depth;
			else if (token == "endif")
				--depth;
		}
		// With no match this returns the token count, so the caller's +1 ends run.
		return j;
	}

	size_t directive(size_t i)
	{
		static const char* const EOF_MESSAGE = "Line {0}: Unexpected EOF while parsing pre-prosessor directive";
		// A "#" that is the last token is reported with its own line.
		if (past(i + 1))
			fail(EOF_MESSAGE, line(i));
		const std::string& word = m_tokens[i + 1];
		if (word == "define" || word == "pragma" || word == "version")
		{
			if (past(i + 2))
				fail(EOF_MESSAGE, line(i));
			const std::string& name = m_tokens[i + 2];
			// Stored as "#word name" with a single blank, the form that defined() reads; only the
			// first token after the word is kept.
			m_scopes.back().push_back("#" + word + " " + name);
			// ENABLE_MOVEUV also gives the shader a zero TEX0_OFFSET vector up front.
			if (name == "ENABLE_MOVEUV")
				m_shader->setVector("TEX0_OFFSET", math::float4(0.f, 0.f, 0.f, 0.f));
			return i + 3;
		}
		if (word == "ifdef")
		{
			if (past(i + 2))
				fail(EOF_MESSAGE, line(i));
			// When defined, parsing continues inside the block. Otherwise it resumes just past the
			// matching "else" or "endif" word, whose "#" has been skipped with the block.
			if (defined(m_tokens[i + 2]))
				return i + 3;
			return skipBlock(i + 3, true) + 1;
		}
		// Only reached after a taken ifdef block, so everything up to the matching endif is
		// skipped.
		if (word == "else")
			return skipBlock(i + 2, false) + 1;
		if (word == "endif")
			return i + 2;
		fail("Line {0}: Unsupported pre-prosessor directive {1}", line(i), word);
	}

	/** Checks NAME "=" VALUE ";" at i. */
	void checkProperty(size_t i, const char* eofMessage) const
	{
		// All four tokens must exist before any is examined, so "a = b" at the end of the file is
		// an EOF error rather than a malformed one.
		if (past(i + 3))
			fail(eofMessage, line(i));
		if (isOneCharacterToken(m_tokens[i]))
			fail("Line {0}: Malformed name '{1}' for property!", line(i), m_tokens[i]);
		if (m_tokens[i + 1] != "=")
			fail("Line {0}: Malformed property! Expecting '=' instead of {1}", line(i), m_tokens[i + 1]);
		if (isOneCharacterToken(m_tokens[i + 2]))
			fail("Line {0}: Malformed value '{1}' for property!", line(i), m_tokens[i + 2]);
		if (m_tokens[i + 3] != ";")
			fail("Line {0}: Malformed property! Expecting ';' instead of {1}", line(i), m_tokens[i + 3]);
	}

	/** Checks KEYWORD NAME "{" at i. */
	void checkHeader(size_t i, const char* eofMessage, const char* nameMessage) const
	{
		if (past(i + 2))
			fail(eofMessage, line(i));
		if (isOneCharacterToken(m_tokens[i + 1]))
			fail(nameMessage, line(i), m_tokens[i + 1]);
		if (m_tokens[i + 2] != "{")
			throw GraphicsException(
				lang::Format("Line {0}: Expected '{1}' instead of: {2}", line(i), "{", m_tokens[i + 2]));
	}

	size_t top(size_t i)
	{
		const std::string& token = m_tokens[i];
		// At top level a "}" has nothing to close.
		if (token == "}")
			fail("Line {0}: Unexpected '{1}' encountered", line(i), token);
		if (token == "technique")
		{
			checkHeader(i, "Line {0}: Unexpected EOF while parsing 'technique'",
				"Line {0}: Malformed or missing name '{1}' for 'technique'");
			m_technique = new GL_Technique(m_tokens[i + 1]);
			m_shader->addTechnique(m_technique);
			m_scopes.emplace_back();
			m_state = STATE_TECHNIQUE;
			return i + 3;
		}
		// Any other top-level word must start a property, which goes to the shader as a name and
		// value.
		checkProperty(i, "Line {0}: Unexpected EOF while parsing property");
		m_shader->addProperty(m_tokens[i], m_tokens[i + 2]);
		return i + 4;
	}

	size_t technique(size_t i)
	{
		const std::string& token = m_tokens[i];
		if (token == "}")
		{
			// Dropping the technique scope keeps its directives out of later techniques.
			m_scopes.pop_back();
			m_technique = nullptr;
			m_state = STATE_TOP;
			return i + 1;
		}
		if (token == "pass")
		{
			checkHeader(i, "Line {0}: Unexpected EOF while parsing 'pass'",
				"Line {0}: Malformed or missing name '{1}' for 'pass'");
			m_pass = new GL_Pass(m_tokens[i + 1]);
			m_technique->addPass(m_pass);
			m_scopes.emplace_back();
			m_state = STATE_PASS;
			return i + 3;
		}
		fail("Line {0}: Unexpected token '{1}', expecting 'pass'", line(i), token);
	}

	size_t pass(size_t i)
	{
		if (m_tokens[i] == "}")
		{
			// Both shaders must be named before the pass closes, because linking only happens
			// here.
			if (m_vertexShader == 0)
				fail("Line {0}: Pass missing vertex shader!", line(i));
			if (m_pixelShader == 0)
				fail("Line {0}: Pass missing pixel shader!", line(i));
			GL_Shader_Platform* program = m_pass->program();
			program->createShaderProgram(m_vertexShader, m_pixelShader);
			// Records the linked program object in the pass's render state.
			m_pass->getState().program = program->getProgramObject();
			m_scopes.pop_back();
			m_vertexShader = 0;
			m_pixelShader = 0;
			m_pass = nullptr;
			m_state = STATE_TECHNIQUE;
			return i + 1;
		}
		checkProperty(i, "Line {0}: Unexpected EOF while parsing pass property");
		const std::string& key = m_tokens[i];
		const std::string& value = m_tokens[i + 2];
		// VertexShader and PixelShader values are file names compiled at once; any other key is
		// render state for the pass.
		if (key == "VertexShader" || key == "PixelShader")
			compile(key == "VertexShader", value);
		else
			m_pass->addProperty(key, value);
		return i + 4;
	}

	void compile(bool vertex, const std::string& file)
	{
		const std::string path = siblingPath(m_filePath, file);
		std::vector<char> source;
		GL_EffectParser::loadAndPreProcess(path, activeLines(), source);
		GL_Shader_Platform* program = m_pass->program();
		if (vertex)
		{
			m_vertexShader = GL_Shader_Platform::compileVertexShader(source, path);
			program->setVertexShader(m_vertexShader);
		}
		else
		{
			m_pixelShader = GL_Shader_Platform::compilePixelShader(source, path);
			program->setPixelShader(m_pixelShader);
		}
	}
};

} // namespace

void GL_EffectParser::readEffect(GL_Context* context, const std::string& name, const std::string& filePath,
	GL_Shader* shader)
{
	std::vector<char> text;
	// The effect text itself gets no prefix; its directives are run by the Parser instead.
	loadAndPreProcess(filePath, std::vector<std::string>(), text);
	std::vector<std::string> tokens;
	std::vector<int> lines;
	tokenize(text.data(), tokens, lines);
	// Only parse failures reset the shader. Loading and tokenizing happen before anything touches
	// it.
	try
	{
		parse(context, filePath, tokens, lines, shader);
	}
	catch (const lang::Exception& e)
	{
		shader->reset();
		throw GraphicsException(lang::Format("Error in effect: {0}\n\n{1}", filePath, std::string(e.what())));
	}
	// The name and path are set only after a successful parse.
	shader->setName(name);
	shader->setFilePath(filePath);
}

void GL_EffectParser::loadAndPreProcess(const std::string& path, const std::vector<std::string>& lines,
	std::vector<char>& text)
{
	std::vector<char> content;
	loadFileContent(path, content);
	// text is replaced, not appended to. Each prefix line adds one line feed, so line numbers in a
	// GLSL file shift by the number of prefix lines.
	text.clear();
	for (const auto& line : lines)
	{
		text.insert(text.end(), line.begin(), line.end());
		text.push_back('\n');
	}
	text.insert(text.end(), content.begin(), content.end());
	parseIncludes(text, path);
}

void GL_EffectParser::loadFileContent(const std::string& path, std::vector<char>& content)
{
	io::BundleInputStream in(path);
	const int size = in.available();
	// One extra byte holds the terminator, and a negative available() count is treated as 0.
	content.assign(static_cast<size_t>(size > 0 ? size : 0) + 1, '\0');
	int done = 0;
	while (done < size)
	{
		// Reading stops once size bytes are in or a read returns 0 or less; the buffer is then cut
		// to what arrived and stays zero-terminated.
		const int got = in.read(content.data() + done, size - done);
		if (got <= 0)
			break;
		done += got;
	}
	content.resize(static_cast<size_t>(done) + 1);
	content[done] = '\0';
}

bool GL_EffectParser::findIncludeFilename(const char* text, std::string& name, const char*& start,
	const char*& end)
{
	const char* hit = std::strstr(text, "#include");
	if (!hit)
		return false;
	const char* lineEnd = hit;
	while (*lineEnd != '\0' && *lineEnd != '\n' && *lineEnd != '\r')
		++lineEnd;
	const char* open = std::strchr(hit, '"');
	const char* close = open ? std::strchr(open + 1, '"') : nullptr;
	// Both quotes must lie before the end of the "#include" line, so a closing quote on the next
	// line throws.
	if (!open || !close || open > lineEnd || close > lineEnd)
		throw GraphicsException(lang::Format("File {0}: Malformed #include!", name));
	name.assign(open + 1, close);
	start = hit;
	end = lineEnd;
	return true;
}

void GL_EffectParser::parseIncludes(std::vector<char>& text, const std::string& path)
{
	// A trailing zero keeps strstr and strchr inside the vector.
	if (text.empty() || text.back() != '\0')
		text.push_back('\0');
	// seen starts with the file's own name, so a file including itself is refused. Names are
	// compared as written, and any repeat throws, even one without a cycle.
	std::vector<std::string> seen(1, io::PathName(path).filename());
	std::string includeName;
	const char* start = nullptr;
	const char* end = nullptr;
	// Each round expands the first include still left in text, so nested includes are found in
	// later rounds, all resolved against path's folder.
	while (findIncludeFilename(text.data(), includeName, start, end))
	{
		for (const auto& name : seen)
			if (name == includeName)
				throw GraphicsException(lang::Format(
					"File {0} contains cyclic dependencies ({1}) which are not supported!", path, includeName));
		seen.push_back(includeName);
		std::vector<char> content;
		loadFileContent(siblingPath(path, includeName), content);
		// Offsets are taken first because erase and insert may reallocate text, which would leave
		// start and end dangling.
		const size_t from = static_cast<size_t>(start - text.data());
		const size_t to = static_cast<size_t>(end - text.data());
		text.erase(text.begin() + from, text.begin() + to);
		// content's own terminator is left out. The line break after the include stays, because
		// end points at it.
		text.insert(text.begin() + from, content.begin(), content.end() - 1);
	}
}

void GL_EffectParser::tokenize(char* text, std::vector<std::string>& tokens, std::vector<int>& lines)
{
	// Only '\n' advances the line count; '\r' is skipped without counting.
	int line = 1;
	for (const char* p = text; *p != '\0';)
	{
		// Punctuation is tested before separators because '#', ';', '=', '{' and '}' belong to
		// both sets.
		if (isPunctuation(*p))
		{
			tokens.emplace_back(1, *p);
			lines.push_back(line);
			++p;
		}
		else if (isSeparator(*p))
		{
			if (*p == '\n')
				++line;
			++p;
		}
		else
		{
			const char* begin = p;
			// The scan stops at any separator, including '\0', so it never passes the terminator.
			while (!isSeparator(*p))
				++p;
			tokens.emplace_back(begin, p);
			lines.push_back(line);
		}
	}
}

void GL_EffectParser::parse(GL_Context* /*context*/, const std::string& filePath, std::vector<std::string>& tokens,
	std::vector<int>& lines, GL_Shader* shader)
{
	// context is unused; a temporary Parser does all the work and throws on the first error.
	Parser(filePath, tokens, lines, shader).run();
}

} // gles2
} // gr
