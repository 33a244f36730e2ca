/*
 * Runs the effect parser on whole .fx files written into the fixture's bundle folder. Each test
 * checks either the exact exception message or what GL received. Parse errors arrive wrapped with
 * the effect's path, while include failures come unwrapped. Successful loads are examined through
 * technique and pass counts and through the shader source GL holds for each pass's program. Two
 * tests call the parser's static loadAndPreProcess and tokenize directly, to pin include expansion
 * and the line number of each token.
 */
#include "EffectFixture.h"
#include <gr/gl/GL2_EffectParser.h>
#include <gr/GraphicsException.h>
#include <cstring>

namespace gltest
{
namespace
{

class EffectParserTest : public EffectFixture
{
protected:
	/** Effect text with one pass built from the fixture's two GLSL files around `inside`. */
	static std::string onePass(const std::string& inside)
	{
		// The pass body stays open so that `inside` lands among the pass properties before the two
		// closing braces. With an empty `inside` the text is a complete, valid effect with one
		// technique named Default.
		return "technique Default {\n pass P {\n  VertexShader = v.glsl;\n  PixelShader = p.glsl;\n" + inside +
			" }\n}\n";
	}

	GLuint program(GL_Shader& shader, int technique, int pass)
	{
		// Returns the GL program name that the pass linked, for sourceOf and glGetProgramiv to
		// query.
		return shader.technique(technique)->pass(pass)->program()->getProgramObject();
	}
};

std::string wrapped(const std::string& message)
{
	// This is the header of every wrapped parse error: the path is the one load("fx/e") resolves
	// to, with .fx appended, followed by a blank line.
	return "Error in effect: fx/e.fx\n\n" + message;
}

TEST_F(EffectParserTest, MalformedEffectsFailWithTheirMessages)
{
	struct Case
	{
		std::string text;
		std::string message;
	};
	// Each case overwrites fx/e.fx and reloads it, so a message depends only on that case's text
	// and on the include files written below.
	const Case cases[] = {
		{"}", wrapped("Line 1: Unexpected '}' encountered")},
		{"technique T", wrapped("Line 1: Unexpected EOF while parsing 'technique'")},
		{"technique { {", wrapped("Line 1: Malformed or missing name '{' for 'technique'")},
		{"technique T\n\nx", wrapped("Line 1: Expected '{' instead of: x")},
		{"technique T {\n  foo", wrapped("Line 2: Unexpected token 'foo', expecting 'pass'")},
		{"technique T { pass P", wrapped("Line 1: Unexpected EOF while parsing 'pass'")},
		{"technique T { pass = {", wrapped("Line 1: Malformed or missing name '=' for 'pass'")},
		{"technique T { pass P ; }", wrapped("Line 1: Expected '{' instead of: ;")},
		{"priority = 3", wrapped("Line 1: Unexpected EOF while parsing property")},
		{"; = 3 ;", wrapped("Line 1: Malformed name ';' for property!")},
		{"priority 3 ; x", wrapped("Line 1: Malformed property! Expecting '=' instead of 3")},
		{"priority = = ;", wrapped("Line 1: Malformed value '=' for property!")},
		{"priority = 3 x", wrapped("Line 1: Malformed property! Expecting ';' instead of x")},
		{"technique T { pass P { EnableCulling = TRUE", wrapped("Line 1: Unexpected EOF while parsing pass property")},
		{"technique T {\n pass P {\n }\n}", wrapped("Line 3: Pass missing vertex shader!")},
		{"technique T { pass P { VertexShader = v.glsl; } }", wrapped("Line 1: Pass missing pixel shader!")},
		{"technique T { pass P { PixelShader = p.glsl; } }", wrapped("Line 1: Pass missing vertex shader!")},
		{"technique T { pass P { VertexShader = v.glsl; PixelShader = p.glsl; }",
			wrapped("Unexpected EOF while parsing file")},
		{"technique T { pass P {", wrapped("Unexpected EOF while parsing file")},
		{"priority = 1;\n#", wrapped("Line 2: Unexpected EOF while parsing pre-prosessor directive")},
		{"#define", wrapped("Line 1: Unexpected EOF while parsing pre-prosessor directive")},
		{"#ifdef", wrapped("Line 1: Unexpected EOF while parsing pre-prosessor directive")},
		{"#elif X", wrapped("Line 1: Unsupported pre-prosessor directive elif")},
		{"#Define X", wrapped("Line 1: Unsupported pre-prosessor directive Define")},
		// Only one word is taken: the value is parsed as the next property's name.
		{"#define X 5\npriority = 1;", wrapped("Line 1: Malformed property! Expecting '=' instead of priority")},
		{"BlendEquation = FUNC_ADD;", wrapped("Unknown property for shader: BlendEquation")},
		{"sort = sideways;", wrapped("Unknown sort mode sideways")},
		{onePass("  cullface = BACK;\n"), wrapped("Unsupported key \"cullface\"")},
		{onePass("  EnableCulling = true;\n"), wrapped("Unsupported value \"true\"")},
		{onePass("  BlendFuncDst = SRC_ALPHA_SATURATE;\n"),
			wrapped("Unsupported value \"SRC_ALPHA_SATURATE\"")},
		// Line numbers count line feeds, whatever ends the lines.
		{"priority = 1;\r\n\r\n}", wrapped("Line 3: Unexpected '}' encountered")},
		{"technique T\r\n{\r\n\tpass P\r\n\t{\r\n\t}\r\n}", wrapped("Line 5: Pass missing vertex shader!")},
		// Include failures are not parse failures and come unwrapped.
		{"#include nothing.fx\n", "File : Malformed #include!"},
		{"#include \"a.inc\"\n#include \"a.inc\"\n",
			"File fx/e.fx contains cyclic dependencies (a.inc) which are not supported!"},
		{"#include \"b.inc\"\n#include \"c.inc\"\n",
			"File fx/e.fx contains cyclic dependencies (a.inc) which are not supported!"},
		{"#include \"e.fx\"\n", "File fx/e.fx contains cyclic dependencies (e.fx) which are not supported!"},
		{"#include \"bad.inc\"\n", "File bad.inc: Malformed #include!"},
	};
	// a.inc is valid on its own. b.inc and c.inc both include it, so reaching a.inc a second time
	// through another file is still reported as cyclic, naming a.inc.
	write("fx/a.inc", "priority = 1;\n");
	write("fx/b.inc", "#include \"a.inc\"\n");
	write("fx/c.inc", "#include \"a.inc\"\n");
	// The quote opened here closes only after a line feed; the cases expect this to be reported as
	// malformed under bad.inc's own name.
	write("fx/bad.inc", "#include \"x.inc\n\"");
	for (const Case& c : cases)
	{
		write("fx/e.fx", c.text);
		// If a load succeeds, messageOf returns "no exception", so a case the parser wrongly
		// accepts fails with that text beside its effect text.
		EXPECT_EQ(c.message, messageOf([&] { load("fx/e"); })) << c.text;
	}
}

TEST_F(EffectParserTest, GLSLCompileFailuresNameTheFileAndTheCompilerLog)
{
	// The missing semicolon after vec4(1.0) makes the fragment shader fail to compile.
	write("fx/bad.glsl", "precision mediump float;\nvoid main() { gl_FragColor = vec4(1.0) }\n");
	write("fx/e.fx", "technique T { pass P { VertexShader = v.glsl; PixelShader = bad.glsl; } }");
	const std::string prefix = wrapped("Failed to compile fragment shader: fx/bad.glsl\n\n");
	const std::string message = messageOf([&] { load("fx/e"); });
	// The compiler log that follows the prefix comes from GL itself, so only its presence is
	// checked, not its wording.
	ASSERT_EQ(prefix, message.substr(0, prefix.size()));
	EXPECT_GT(message.size(), prefix.size()) << "the compiler's log is missing";

	write("fx/e.fx", "technique T { pass P { VertexShader = missing.glsl; PixelShader = p.glsl; } }");
	// A GLSL file that does not exist still fails inside the effect and gets the effect header;
	// only that header is compared.
	EXPECT_EQ(wrapped(""), messageOf([&] { load("fx/e"); }).substr(0, wrapped("").size()));
}

TEST_F(EffectParserTest, OnePassLinksTheProgramFromTheEffectsFolder)
{
	write("fx/e.fx", onePass(""));
	lang::Ptr<GL_Shader> shader = load("fx/e");
	ASSERT_EQ(1, shader->techniques());
	EXPECT_EQ("Default", shader->technique(0)->name());
	ASSERT_EQ(1, shader->technique(0)->passes());
	const GLuint linked = program(*shader, 0, 0);
	GLint status = 0;
	glGetProgramiv(linked, GL_LINK_STATUS, &status);
	EXPECT_NE(0, status);
	// The pass state must carry the same program name that linked, or drawing the pass would bind
	// a different program.
	EXPECT_EQ(linked, shader->technique(0)->pass(0)->getState().program);
	EXPECT_EQ(VERTEX_SOURCE, sourceOf(linked, GL_VERTEX_SHADER));
	EXPECT_EQ(PIXEL_SOURCE, sourceOf(linked, GL_FRAGMENT_SHADER));
	// The name drops both the folder and the extension, while filePath keeps the bundle-relative
	// path with .fx.
	EXPECT_EQ("e", shader->name());
	EXPECT_EQ("fx/e.fx", shader->filePath());
	EXPECT_TRUE(shader->enabled());
}

TEST_F(EffectParserTest, AnEmptyEffectHasNoTechniquesAndDrawsNothing)
{
	write("fx/e.fx", "");
	lang::Ptr<GL_Shader> shader = load("fx/e");
	EXPECT_EQ(0, shader->techniques());
	// begin returns the number of passes to draw. Here it is zero, so a draw loop runs no passes.
	EXPECT_EQ(0, shader->begin());
}

TEST_F(EffectParserTest, DefinesReachOnlyTheGLSLOfTheirScope)
{
	write("fx/e.fx",
		"#define FILE_WIDE\n"
		"technique A {\n"
		"  #define IN_A\n"
		"  pass A1 { #define IN_A1\n VertexShader = v.glsl; PixelShader = p.glsl; #define TOO_LATE\n }\n"
		"  pass A2 { VertexShader = v.glsl; PixelShader = p.glsl; }\n"
		"}\n"
		"technique B { pass B1 { #pragma IN_B1\n VertexShader = v.glsl; #define AFTER_V\n PixelShader = p.glsl; } }\n");
	lang::Ptr<GL_Shader> shader = load("fx/e");
	ASSERT_EQ(2, shader->techniques());
	const std::string v = VERTEX_SOURCE;
	const std::string p = PIXEL_SOURCE;
	EXPECT_EQ("#define FILE_WIDE\n#define IN_A\n#define IN_A1\n" + v, sourceOf(program(*shader, 0, 0), GL_VERTEX_SHADER));
	EXPECT_EQ("#define FILE_WIDE\n#define IN_A\n" + v, sourceOf(program(*shader, 0, 1), GL_VERTEX_SHADER));
	EXPECT_EQ("#define FILE_WIDE\n#pragma IN_B1\n" + v, sourceOf(program(*shader, 1, 0), GL_VERTEX_SHADER));
	EXPECT_EQ("#define FILE_WIDE\n#pragma IN_B1\n#define AFTER_V\n" + p,
		sourceOf(program(*shader, 1, 0), GL_FRAGMENT_SHADER));
}

TEST_F(EffectParserTest, EnableMoveUVComesFirstAndSetsTheTextureOffset)
{
	// ENABLE_MOVEUV is prepended like any other define, and nothing else is added to the vertex
	// source.
	write("fx/e.fx", "technique T { pass P {\n#define ENABLE_MOVEUV\nVertexShader = v.glsl; PixelShader = p.glsl; } }");
	lang::Ptr<GL_Shader> shader = load("fx/e");
	EXPECT_EQ("#define ENABLE_MOVEUV\n" + std::string(VERTEX_SOURCE),
		sourceOf(program(*shader, 0, 0), GL_VERTEX_SHADER));

	// Zero reads the same as unset, so look at what each copy uploads: one
	// copy moves the shared program's offset, and every other copy of a
	// moving-UV effect puts it back to zero when it draws.
	write("fx/uv.glsl",
		"attribute vec4 DT_POSITION;\nuniform vec4 TEX0_OFFSET;\n"
		"void main() { gl_Position = DT_POSITION + TEX0_OFFSET; }\n");
	write("fx/moving.fx",
		"#define ENABLE_MOVEUV\ntechnique T { pass P { VertexShader = uv.glsl; PixelShader = p.glsl; } }");
	write("fx/still.fx", "technique T { pass P { VertexShader = uv.glsl; PixelShader = p.glsl; } }");
	// For fx/moving, the copy's pass uploads TEX0_OFFSET once, to return first's 0.5 offset to
	// zero, so one glUniform4f is logged. fx/still lacks the define and logs none.
	for (const char* name : {"fx/moving", "fx/still"})
	{
		lang::Ptr<GL_Shader> first = load(name);
		lang::Ptr<GL_Shader> copy = load(name);
		first->setVector("TEX0_OFFSET", math::float4(0.5f, 0.f, 0.f, 0.f));
		ASSERT_EQ(1, first->begin());
		first->beginPass(0);
		first->endPass();
		// Clearing here leaves only the uploads made by the copy's begin and pass in the count.
		GLCallLog::clear();
		copy->begin();
		copy->beginPass(0);
		copy->endPass();
		EXPECT_EQ(name == std::string("fx/moving") ? 1 : 0, GLCallLog::count("glUniform4f")) << name;
	}
}

TEST_F(EffectParserTest, IfdefTakesTheBlockOfWhatIsDefined)
{
	write("fx/a.glsl", std::string("// a\n") + VERTEX_SOURCE);
	write("fx/b.glsl", std::string("// b\n") + VERTEX_SOURCE);
	// When the condition is defined the outer block ends on a.glsl; otherwise it picks a.glsl only
	// if Y is defined, else b.glsl. The chosen file shows through its first comment line.
	const auto body = [](const std::string& condition) {
		return "technique T { pass P {\n"
		"#ifdef " + condition + "\n"
		"  #ifdef Y\n VertexShader = b.glsl;\n #endif\n"
		"  VertexShader = a.glsl;\n"
		"#else\n"
		"  #ifdef Y\n VertexShader = a.glsl;\n #else\n VertexShader = b.glsl;\n #endif\n"
		"#endif\n"
		"PixelShader = p.glsl; } }\n";
	};
	struct Case
	{
		const char* prelude;
		const char* condition;
		const char* chosen;
	};
	// The prelude is expected ahead of the chosen file, because file-level lines are prepended to
	// the pass's GLSL. #define XY does not define X, so a name must match whole, and the result is
	// b.glsl.
	const Case cases[] = {
		{"#pragma X\n", "X", "// a\n"},
		{"#define X\n", "X", "// a\n"},
		{"", "X", "// b\n"},
		{"#define Y\n", "X", "// a\n"},
		{"#define XY\n", "X", "// b\n"},
		// A version line defines nothing.
		{"#version 100\n", "100", "// b\n"},
	};
	int n = 0;
	for (const Case& c : cases)
	{
		// Each case gets a fresh effect path, so no case loads a path that an earlier case already
		// loaded.
		const std::string name = "fx/if" + std::to_string(n++);
		write(name + ".fx", c.prelude + body(c.condition));
		lang::Ptr<GL_Shader> shader = load(name);
		const std::string source = sourceOf(program(*shader, 0, 0), GL_VERTEX_SHADER);
		EXPECT_EQ(std::string(c.prelude) + c.chosen + VERTEX_SOURCE, source) << c.prelude;
	}
}

TEST_F(EffectParserTest, IncludesExpandInPlaceRelativeToTheIncludingFile)
{
	write("fx/lib/common.glsl", "float twice(float x) { return 2.0 * x; }");
	write("fx/lib/more.glsl", "\n// more\n");
	// The first include follows "// head" on the same line and still expands in place, keeping the
	// CRLF after it. The line feeds at the start and end of more.glsl surround its text, then the
	// directive's own line feed follows. Paths resolve inside fx/lib, next to main.glsl.
	write("fx/lib/main.glsl", "// head #include \"common.glsl\"\r\n#include \"more.glsl\"\nvoid main() {}\n");
	std::vector<char> text;
	// The two extra lines are prepended in order, each ending with a line feed.
	GL_EffectParser::loadAndPreProcess("fx/lib/main.glsl", {"#define A", "#pragma B"}, text);
	ASSERT_FALSE(text.empty());
	EXPECT_EQ('\0', text.back());
	EXPECT_EQ(std::string("#define A\n#pragma B\n// head float twice(float x) { return 2.0 * x; }\r\n\n// more\n\n"
		"void main() {}\n"), text.data());
	// Size equal to strlen plus one means the only NUL is the final one, with none inside the
	// text.
	EXPECT_EQ(text.size(), std::strlen(text.data()) + 1);

	// An effect can pull its techniques from another file of its folder.
	write("fx/tech.inc", onePass(""));
	write("fx/e.fx", "priority = 300;\n#include \"tech.inc\"\n");
	lang::Ptr<GL_Shader> shader = load("fx/e");
	EXPECT_EQ(1, shader->techniques());
	EXPECT_EQ(44, shader->priority());
}

TEST_F(EffectParserTest, TokensAreSplitAtBlanksAndPunctuationWithTheirLines)
{
	std::vector<char> text;
	const std::string source = "a=b;\r\n\tc{d}#e\n\n f g\tx";
	text.assign(source.begin(), source.end());
	text.push_back('\0');
	std::vector<std::string> tokens;
	std::vector<int> lines;
	GL_EffectParser::tokenize(text.data(), tokens, lines);
	const std::vector<std::string> expectedTokens = {"a", "=", "b", ";", "c", "{", "d", "}", "#", "e", "f", "g", "x"};
	const std::vector<int> expectedLines = {1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 4, 4, 4};
	EXPECT_EQ(expectedTokens, tokens);
	EXPECT_EQ(expectedLines, lines);
}

} // namespace
} // gltest
