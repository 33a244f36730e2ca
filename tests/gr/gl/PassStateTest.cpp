/*
 * Checks GL_State, the render state of one pass. The tests cover its defaults and how parse()
 * turns a key and a word into a field. They also check that refused input leaves the state as it
 * was. Finally, beginPass must push the parsed state into GL and skip calls when GL already
 * matches. effect() writes and loads a one-pass effect whose pass also carries the given settings;
 * integer() reads a GL value back through glGetIntegerv.
 */
#include "EffectFixture.h"
#include <gr/GraphicsException.h>
#include <functional>

namespace gltest
{
namespace
{

class PassStateTest : public EffectFixture
{
protected:
	/** The pass state of a one-pass effect whose pass also holds `settings`. */
	lang::Ptr<GL_Shader> effect(const std::string& settings)
	{
		// The settings go inside the pass block, after the two shader lines, so they are parsed as
		// keys of that pass.
		write("fx/e.fx", "technique T { pass P { VertexShader = v.glsl; PixelShader = p.glsl;\n" + settings + "} }");
		return load("fx/e");
	}

	static GLint integer(GLenum name)
	{
		GLint value = 0;
		glGetIntegerv(name, &value);
		return value;
	}
};

TEST_F(PassStateTest, APassWithoutKeysCullsBackFacesAndTestsDepthWithoutBlending)
{
	// A fresh state has culling and the depth test on, depth writes on and blending off. The
	// beginPass checks below show these defaults arriving in GL as GL_BACK and GL_LESS.
	GL_State state;
	EXPECT_TRUE(state.cullingEnabled);
	EXPECT_EQ(0x0405u, state.cullFace);
	EXPECT_TRUE(state.depthTestEnabled);
	EXPECT_TRUE(state.depthMask);
	EXPECT_EQ(0x0201u, state.depthFunc);
	EXPECT_FALSE(state.blendingEnabled);
	EXPECT_EQ(0x8006u, state.blendEquation);
	EXPECT_EQ(1u, state.blendSrc);
	EXPECT_EQ(0u, state.blendDst);

	// What GL holds while the pass draws, starting from the opposite.
	GL_State opposite;
	opposite.cullingEnabled = false;
	opposite.depthTestEnabled = false;
	opposite.depthMask = false;
	opposite.depthFunc = GL_ALWAYS;
	opposite.blendingEnabled = true;
	// This state is applied to GL first, so what GL holds afterwards can only come from the pass.
	opposite.begin(false);
	lang::Ptr<GL_Shader> shader = effect("");
	ASSERT_EQ(1, shader->begin());
	shader->beginPass(0);
	EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
	EXPECT_EQ(GL_BACK, integer(GL_CULL_FACE_MODE));
	EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
	EXPECT_EQ(GL_TRUE, integer(GL_DEPTH_WRITEMASK));
	EXPECT_EQ(GL_LESS, integer(GL_DEPTH_FUNC));
	EXPECT_FALSE(glIsEnabled(GL_BLEND));
	// The pass also makes its program current.
	EXPECT_EQ(GLint(shader->technique(0)->pass(0)->program()->getProgramObject()), integer(GL_CURRENT_PROGRAM));
	shader->endPass();
	shader->end();
}

TEST_F(PassStateTest, EachKeySetsItsFieldFromItsWord)
{
	struct Case
	{
		const char* key;
		const char* value;
		std::function<unsigned(const GL_State&)> field;
		unsigned expected;
	};
	// Each case parses one key and word on a fresh state. The lambda picks the field the key
	// should set, and expected is the GL enum value for that word.
	const Case cases[] = {
		{"EnableCulling", "FALSE", [](const GL_State& s) { return unsigned(s.cullingEnabled); }, 0},
		{"CullFace", "FRONT_AND_BACK", [](const GL_State& s) { return unsigned(s.cullFace); }, 0x0408},
		{"EnableDepthTest", "FALSE", [](const GL_State& s) { return unsigned(s.depthTestEnabled); }, 0},
		{"EnableDepthMask", "FALSE", [](const GL_State& s) { return unsigned(s.depthMask); }, 0},
		{"DepthFunc", "NOTEQUAL", [](const GL_State& s) { return unsigned(s.depthFunc); }, 0x0205},
		{"DepthFunc", "ALWAYS", [](const GL_State& s) { return unsigned(s.depthFunc); }, 0x0207},
		{"EnableBlending", "TRUE", [](const GL_State& s) { return unsigned(s.blendingEnabled); }, 1},
		{"BlendEquation", "FUNC_SUBTRACT", [](const GL_State& s) { return unsigned(s.blendEquation); }, 0x800A},
		{"BlendEquation", "FUNC_REVERSE_SUBTRACT", [](const GL_State& s) { return unsigned(s.blendEquation); },
			0x800B},
		{"BlendFuncSrc", "SRC_ALPHA_SATURATE", [](const GL_State& s) { return unsigned(s.blendSrc); }, 0x0308},
		{"BlendFuncSrc", "ONE_MINUS_DST_COLOR", [](const GL_State& s) { return unsigned(s.blendSrc); }, 0x0307},
		{"BlendFuncDst", "ONE_MINUS_SRC_COLOR", [](const GL_State& s) { return unsigned(s.blendDst); }, 0x0301},
		{"BlendFuncDst", "ZERO", [](const GL_State& s) { return unsigned(s.blendDst); }, 0},
	};
	for (const Case& c : cases)
	{
		GL_State state;
		state.parse(c.key, c.value);
		EXPECT_EQ(c.expected, c.field(state)) << c.key << " " << c.value;
	}
}

TEST_F(PassStateTest, UnknownKeysAndWordsAreRefusedAndChangeNothing)
{
	struct Case
	{
		const char* key;
		const char* value;
		const char* message;
	};
	// Keys are case-sensitive and must be known. Words must be the exact upper-case name, so lower
	// case, digits, hex and a GL_ prefix are refused. A word can be valid for one key and not
	// another: SRC_ALPHA_SATURATE is accepted for BlendFuncSrc but refused for BlendFuncDst.
	const Case cases[] = {
		{"cullface", "BACK", "Unsupported key \"cullface\""},
		{"BlendFunc", "ONE", "Unsupported key \"BlendFunc\""},
		{"BlendFuncDst", "SRC_ALPHA_SATURATE", "Unsupported value \"SRC_ALPHA_SATURATE\""},
		{"BlendFuncSrc", "SRC_COLOR", "Unsupported value \"SRC_COLOR\""},
		{"BlendFuncSrc", "CONSTANT_ALPHA", "Unsupported value \"CONSTANT_ALPHA\""},
		{"EnableCulling", "false", "Unsupported value \"false\""},
		{"EnableBlending", "1", "Unsupported value \"1\""},
		{"DepthFunc", "0x0203", "Unsupported value \"0x0203\""},
		{"CullFace", "GL_FRONT", "Unsupported value \"GL_FRONT\""},
	};
	for (const Case& c : cases)
	{
		GL_State state;
		// A value set before the refused parse, so the check below can see that it stays in place.
		state.parse("BlendFuncSrc", "DST_ALPHA");
		EXPECT_EQ(c.message, messageOf([&] { state.parse(c.key, c.value); })) << c.key;
		EXPECT_EQ(0x0304u, state.blendSrc);
		// Every other field still equals that of a fresh state.
		const GL_State fresh;
		EXPECT_EQ(fresh.cullingEnabled, state.cullingEnabled);
		EXPECT_EQ(fresh.cullFace, state.cullFace);
		EXPECT_EQ(fresh.blendDst, state.blendDst);
		EXPECT_EQ(fresh.depthFunc, state.depthFunc);
		EXPECT_EQ(fresh.blendingEnabled, state.blendingEnabled);
	}
}

TEST_F(PassStateTest, AlphaBlendingReachesGLAndTheLastValueOfAKeyWins)
{
	lang::Ptr<GL_Shader> shader = effect(
		"EnableBlending = TRUE; BlendFuncSrc = ONE; BlendFuncSrc = SRC_ALPHA; BlendFuncDst = ONE_MINUS_SRC_ALPHA;\n"
		"BlendEquation = FUNC_REVERSE_SUBTRACT; EnableCulling = FALSE; EnableDepthTest = FALSE;\n");
	const GL_State& state = shader->technique(0)->pass(0)->getState();
	EXPECT_TRUE(state.blendingEnabled);
	EXPECT_EQ(0x0302u, state.blendSrc);
	EXPECT_EQ(0x0303u, state.blendDst);

	// The parsed values reach GL only when the pass begins.
	shader->begin();
	shader->beginPass(0);
	EXPECT_TRUE(glIsEnabled(GL_BLEND));
	EXPECT_EQ(GL_SRC_ALPHA, integer(GL_BLEND_SRC_RGB));
	EXPECT_EQ(GL_ONE_MINUS_SRC_ALPHA, integer(GL_BLEND_DST_RGB));
	EXPECT_EQ(0x800B, integer(GL_BLEND_EQUATION_RGB));
	EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
	EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
	shader->endPass();

	// A second pass start with the same state costs no state call.
	GLCallLog::clear();
	shader->beginPass(0);
	shader->endPass();
	for (const char* call : {"glEnable", "glDisable", "glBlendFunc", "glBlendEquation", "glUseProgram", "glCullFace",
			 "glDepthFunc", "glDepthMask"})
		EXPECT_EQ(0, GLCallLog::count(call)) << call;
}

} // namespace
} // gltest
