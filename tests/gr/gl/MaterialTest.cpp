/*
 * Checks how a loaded material (GL_Shader) picks techniques by name, stores parameters, clones,
 * carries textures and matrix arrays to its programs, and feeds sort inputs and batch flushes to
 * the context. SetUp writes two GLSL sources and an effect with a one-pass Default technique and a
 * two-pass Other technique, and most tests load that effect. The helpers read GL back directly.
 * sampler() asks the first pass's program which unit a sampler uniform holds. draw() walks begin,
 * each beginPass/endPass pair and end without any geometry, so only state and uniform uploads
 * happen.
 */
#include "EffectFixture.h"
#include <gr/GraphicsException.h>

namespace gltest
{
namespace
{

// Vertex source: the position is transformed by PROJTM * WORLDTM, and the first texture coordinate
// is passed on as uv.
const char* const MATERIAL_VERTEX =
	"attribute vec4 DT_POSITION;\nattribute vec2 DT_TEX0;\nuniform mat4 WORLDTM;\nuniform mat4 PROJTM;\n"
	"varying vec2 uv;\n"
	"void main() { gl_Position = PROJTM * WORLDTM * DT_POSITION; uv = DT_TEX0; }\n";
// Pixel source: both samplers and ALPHA_FACTOR feed the output colour, so all three uniforms stay
// live after linking.
const char* const MATERIAL_PIXEL =
	"precision mediump float;\nuniform sampler2D BASEMAP;\nuniform sampler2D BASEMAP1;\nuniform float ALPHA_FACTOR;\n"
	"varying vec2 uv;\n"
	"void main() { gl_FragColor = texture2D(BASEMAP, uv) * texture2D(BASEMAP1, uv) * ALPHA_FACTOR; }\n";

class MaterialTest : public EffectFixture
{
protected:
	void SetUp() override
	{
		EffectFixture::SetUp();
		write("fx/mv.glsl", MATERIAL_VERTEX);
		write("fx/mp.glsl", MATERIAL_PIXEL);
		// Default comes first, so it is technique 0. Other has two passes, so begin() returns 2
		// while it is selected.
		write("fx/mat.fx",
			"technique Default { pass P { VertexShader = mv.glsl; PixelShader = mp.glsl; } }\n"
			"technique Other {\n"
			"  pass A { VertexShader = mv.glsl; PixelShader = mp.glsl; }\n"
			"  pass B { VertexShader = v.glsl; PixelShader = p.glsl; }\n"
			"}\n");
	}

	lang::Ptr<gr::Texture> texture()
	{
		// A 2x2 texture whose contents never matter; only its GL name and the unit it lands on are
		// checked.
		return context().createTexture(2, 2, 0, SurfaceFormat::SURFACE_A8B8G8R8, 0);
	}

	static GLuint nameOf(gr::Texture* texture) { return static_cast<GL_Texture*>(texture)->textureName(); }

	static GLint sampler(GL_Shader& shader, const char* name)
	{
		const GLuint program = shader.technique(0)->pass(0)->program()->getProgramObject();
		// Starts at -1, so a failed read leaves a value no test expects.
		GLint unit = -1;
		glGetUniformiv(program, glGetUniformLocation(program, name), &unit);
		return unit;
	}

	static void draw(GL_Shader& shader)
	{
		// begin() returns the pass count of the current technique, or 0 when none matches, in
		// which case the loop never runs.
		const int passes = shader.begin();
		for (int i = 0; i < passes; ++i)
		{
			shader.beginPass(i);
			shader.endPass();
		}
		shader.end();
	}
};

TEST_F(MaterialTest, TechniquesAreChosenByTheirExactName)
{
	lang::Ptr<GL_Shader> shader = load("fx/mat");
	EXPECT_TRUE(shader->enabled());
	// Loading selects the first technique, Default, with its single pass.
	EXPECT_EQ(1, shader->begin());
	shader->setTechnique("Other");
	EXPECT_EQ(2, shader->begin());
	// Names are case-sensitive: "other" matches nothing, which disables the material and makes
	// begin() report zero passes.
	shader->setTechnique("other");
	EXPECT_FALSE(shader->enabled());
	EXPECT_EQ(0, shader->begin());
	// An empty name goes back to the first technique, even though hasTechnique below does not
	// accept "" as a name.
	shader->setTechnique("");
	EXPECT_TRUE(shader->enabled());
	EXPECT_EQ(1, shader->begin());

	EXPECT_TRUE(shader->hasTechnique("Other"));
	EXPECT_FALSE(shader->hasTechnique("other"));
	EXPECT_FALSE(shader->hasTechnique(""));
}

TEST_F(MaterialTest, ParametersKeepOneEntryPerNameAndUnsetNamesReadAsZero)
{
	lang::Ptr<GL_Shader> shader = load("fx/mat");
	shader->setFloat("ALPHA_FACTOR", 0.25f);
	// The second set replaces the first value under the same name rather than adding another
	// entry.
	shader->setFloat("ALPHA_FACTOR", 0.5f);
	EXPECT_EQ(0.5f, shader->getFloat("ALPHA_FACTOR"));
	// A name that was never set reads as zero of its type, or as null for a texture.
	EXPECT_EQ(0.f, shader->getFloat("UNSET"));
	EXPECT_EQ(0.f, shader->getVector("UNSET").w);
	EXPECT_EQ(0.f, shader->getMatrix("UNSET").m[0][0]);
	EXPECT_EQ(nullptr, shader->getTexture("UNSET"));

	// Typed setters store under the type's name.
	math::float4x4 projection(2.f);
	// The enum setter and a lookup by the string "PROJTM" reach the same entry.
	shader->setMatrix(gr::Shader::PROJTM, projection);
	EXPECT_EQ(2.f, shader->getMatrix("PROJTM").m[3][3]);
	shader->setFloat(gr::Shader::TIME, 3.f);
	EXPECT_EQ(3.f, shader->getFloat("TIME"));

	// A repeated draw with unchanged parameters sends no uniform at all.
	shader->setMatrix(gr::Shader::WORLDTM, math::float4x4(1.f));
	draw(*shader);
	// The first draw uploads everything. Clearing the log here isolates the second draw, where
	// every cached uniform already matches.
	GLCallLog::clear();
	draw(*shader);
	EXPECT_EQ(0, GLCallLog::count("glUniform1f"));
	EXPECT_EQ(0, GLCallLog::count("glUniformMatrix4fv"));
}

TEST_F(MaterialTest, ACloneKeepsItsOwnParametersAndSharesThePrograms)
{
	lang::Ptr<GL_Shader> original = load("fx/mat");
	original->setFloat("ALPHA_FACTOR", 0.5f);
	// clone() returns the base type, hence the cast. The copy starts with the original's parameter
	// values.
	lang::Ptr<GL_Shader> clone = static_cast<GL_Shader*>(original->clone());
	EXPECT_EQ(0.5f, clone->getFloat("ALPHA_FACTOR"));
	clone->setFloat("ALPHA_FACTOR", 0.75f);
	clone->setTechnique("Other");
	// Changing the clone's value and technique leaves the original untouched.
	EXPECT_EQ(0.5f, original->getFloat("ALPHA_FACTOR"));
	EXPECT_EQ(1, original->begin());
	EXPECT_EQ(2, clone->begin());
	// The name is the effect's base name, without the fx/ folder.
	EXPECT_EQ("mat", clone->name());

	// mat.fx has two techniques. Pass objects belong to each material, while the linked program
	// behind each pass is one shared object.
	for (int t = 0; t < 2; ++t)
		for (int p = 0; p < original->technique(t)->passes(); ++p)
		{
			EXPECT_NE(original->technique(t)->pass(p), clone->technique(t)->pass(p));
			EXPECT_EQ(original->technique(t)->pass(p)->program(), clone->technique(t)->pass(p)->program());
		}

	// Both draw with the one program: each brings its own value to it.
	const GLuint program = original->technique(0)->pass(0)->program()->getProgramObject();
	const GLint location = glGetUniformLocation(program, "ALPHA_FACTOR");
	GLfloat value = 0.f;
	// Back to Default, so the clone draws technique 0, the program read above.
	clone->setTechnique("Default");
	draw(*clone);
	glGetUniformfv(program, location, &value);
	EXPECT_EQ(0.75f, value);
	// The original's own value never changed, yet drawing it after the clone must upload 0.5
	// again, because the clone left 0.75 in the shared program.
	draw(*original);
	glGetUniformfv(program, location, &value);
	EXPECT_EQ(0.5f, value);

	// The context hands out clones of the material it read first.
	lang::Ptr<GL_Shader> again = load("fx/mat");
	EXPECT_NE(original.ptr(), again.ptr());
	EXPECT_EQ(original->technique(0)->pass(0)->program(), again->technique(0)->pass(0)->program());
}

TEST_F(MaterialTest, PriorityAndSortComeFromTopLevelProperties)
{
	struct Case
	{
		const char* properties;
		int priority;
		gr::Shader::SortType sort;
	};
	// Keys and sort words match in any letter case. Priority keeps only a signed low byte: 300
	// gives 300 - 256 = 44, and 200 gives 200 - 256 = -56. Leading digits are read and the rest is
	// dropped, so "12abc" gives 12. A value with no digits gives 0. With no property at all,
	// priority is 0 and sort is SORT_NONE.
	const Case cases[] = {
		{"", 0, gr::Shader::SORT_NONE},
		{"priority = 300;", 44, gr::Shader::SORT_NONE},
		{"Priority = 200;", -56, gr::Shader::SORT_NONE},
		{"PRIORITY = 12abc;", 12, gr::Shader::SORT_NONE},
		{"priority = abc;", 0, gr::Shader::SORT_NONE},
		{"priority = -3;", -3, gr::Shader::SORT_NONE},
		{"sort = BackToFront;", 0, gr::Shader::SORT_BACKTOFRONT},
		{"Sort = fronttoback;", 0, gr::Shader::SORT_FRONTTOBACK},
		{"sort = INSIDEOUT; priority = 7;", 7, gr::Shader::SORT_INSIDEOUT},
		{"sort = outsidein;", 0, gr::Shader::SORT_OUTSIDEIN},
	};
	int n = 0;
	for (const Case& c : cases)
	{
		// Each case gets its own file name, so a load cannot hand back a copy of an earlier case's
		// material.
		const std::string name = "fx/prop" + std::to_string(n++);
		// The properties stand at top level, before the technique block.
		write(name + ".fx", std::string(c.properties) + "\ntechnique Default { pass P { VertexShader = v.glsl; "
			"PixelShader = p.glsl; } }");
		lang::Ptr<GL_Shader> shader = load(name);
		EXPECT_EQ(c.priority, shader->priority()) << c.properties;
		EXPECT_EQ(c.sort, shader->sort()) << c.properties;
	}
}

TEST_F(MaterialTest, TexturesKeepTheUnitOfTheirFirstSettingAtEveryPass)
{
	lang::Ptr<GL_Shader> shader = load("fx/mat");
	lang::Ptr<gr::Texture> b = texture();
	GLuint aName = 0;
	{
		// The material keeps what it was given alive.
		lang::Ptr<gr::Texture> a = texture();
		aName = nameOf(a);
		shader->setTexture("BASEMAP", a);
	}
	shader->setTexture("BASEMAP1", b);
	// ASSERT, because beginPass(0) below needs the pass to exist.
	ASSERT_EQ(1, shader->begin());
	shader->beginPass(0);
	// BASEMAP was set first and got unit 0, and BASEMAP1 got unit 1. The state cache shows which
	// name is bound on each unit.
	EXPECT_EQ(aName, GL_State::sm_current.boundTextures[0]);
	EXPECT_EQ(nameOf(b), GL_State::sm_current.boundTextures[1]);
	EXPECT_TRUE(glIsTexture(aName));
	EXPECT_EQ(0, sampler(*shader, "BASEMAP"));
	EXPECT_EQ(1, sampler(*shader, "BASEMAP1"));
	shader->endPass();

	lang::Ptr<gr::Texture> c = texture();
	lang::Ptr<gr::Texture> d = texture();
	// These are set in the opposite order, but each name keeps the unit from its first setting, so
	// only the bound names change.
	shader->setTexture("BASEMAP1", c);
	shader->setTexture("BASEMAP", d);
	shader->beginPass(0);
	EXPECT_EQ(nameOf(d), GL_State::sm_current.boundTextures[0]);
	EXPECT_EQ(nameOf(c), GL_State::sm_current.boundTextures[1]);
	EXPECT_EQ(0, sampler(*shader, "BASEMAP"));
	EXPECT_EQ(1, sampler(*shader, "BASEMAP1"));
	shader->endPass();
}

TEST_F(MaterialTest, MoreTexturesThanUnitsFailOnlyWhenTheProgramUsesTheExtraOne)
{
	// A pixel source that samples only T8.
	write("fx/p9.glsl",
		"precision mediump float;\nuniform sampler2D T8;\nvoid main() { gl_FragColor = texture2D(T8, vec2(0.5)); }\n");
	write("fx/nine.fx", "technique Default { pass P { VertexShader = v.glsl; PixelShader = p9.glsl; } }");
	lang::Ptr<gr::Texture> t = texture();
	for (const char* name : {"fx/mat", "fx/nine"})
	{
		lang::Ptr<GL_Shader> shader = load(name);
		shader->setTexture("BASEMAP", t);
		// BASEMAP plus T1..T8 makes nine textures. T8, set ninth, is given unit 8, one past the
		// eight available units.
		for (int i = 1; i <= 8; ++i)
			shader->setTexture("T" + std::to_string(i), t);
		shader->begin();
		// messageOf gives the exception text, or "no exception" when the call returns. The program
		// in mat has no T8 uniform, so the extra unit is never used there.
		const std::string message = messageOf([&] { shader->beginPass(0); });
		// endPass is called whether or not beginPass threw.
		shader->endPass();
		if (name == std::string("fx/mat"))
			EXPECT_EQ("no exception", message);
		else
			EXPECT_EQ("Texture unit 8 is out of range: at most 8 units are used", message);
		// Even when beginPass fails, the active unit stays within the valid range.
		EXPECT_LT(GL_State::sm_current.activeTexture, GLenum(GL_TEXTURE0 + GL_State::MAX_TEXTURE_UNITS));
	}
}

// Arrays are read as matrices lying one after another and reach GL
// transposed, like single matrices, when a pass begins.
TEST_F(MaterialTest, MatrixArraysReachTheProgramTransposedAtEachPass)
{
	write("fx/bones.glsl",
		"attribute vec4 DT_POSITION;\nuniform mat4 WORLDTM;\nuniform mat4 BONEWORLDTM[3];\n"
		"void main() { gl_Position = WORLDTM * BONEWORLDTM[0] * BONEWORLDTM[1] * BONEWORLDTM[2] * DT_POSITION; }\n");
	write("fx/bones.fx", "technique Default { pass P { VertexShader = bones.glsl; PixelShader = p.glsl; } }");
	lang::Ptr<GL_Shader> shader = load("fx/bones");
	// The entries run base, base+1, ... base+15, row by row, so every position is distinct and any
	// transpose error shows.
	auto numbered = [](float base) {
		math::float4x4 m;
		for (int r = 0; r < 4; ++r)
			for (int c = 0; c < 4; ++c)
				m.m[r][c] = base + r * 4 + c;
		return m;
	};
	// GL reads a mat4 uniform column by column.
	auto uniform = [&](const char* name) {
		const GLuint program = shader->technique(0)->pass(0)->program()->getProgramObject();
		// Filled with -1, so any entry GL did not write stands out.
		std::vector<float> values(16, -1.f);
		glGetUniformfv(program, glGetUniformLocation(program, name), values.data());
		return values;
	};
	// Turns a row-major matrix into the column order in which GL returns a mat4. For example,
	// numbered(1) becomes 1, 5, 9, 13, 2, ...
	auto columns = [](const math::float4x4& m) {
		std::vector<float> out;
		for (int c = 0; c < 4; ++c)
			for (int r = 0; r < 4; ++r)
				out.push_back(m.m[r][c]);
		return out;
	};

	const math::float4x4 bones[3] = {numbered(100.f), numbered(200.f), numbered(300.f)};
	shader->setMatrix(gr::Shader::WORLDTM, numbered(1.f));
	// Three matrices for BONEWORLDTM[3]; each element is read back through its own location.
	shader->setMatrixArray(gr::Shader::BONEWORLDTM, bones, 3);
	draw(*shader);
	EXPECT_EQ(columns(numbered(1.f)), uniform("WORLDTM"));
	EXPECT_EQ(columns(bones[0]), uniform("BONEWORLDTM[0]"));
	EXPECT_EQ(columns(bones[1]), uniform("BONEWORLDTM[1]"));
	EXPECT_EQ(columns(bones[2]), uniform("BONEWORLDTM[2]"));

	// The material keeps its own copy: changing the caller's matrices later changes nothing.
	math::float4x4 changed[3] = {bones[0], bones[1], bones[2]};
	shader->setMatrixArray(gr::Shader::BONEWORLDTM, changed, 3);
	// This change comes after setMatrixArray returned, and the draw below still sees the copied
	// bones[1].
	changed[1] = numbered(900.f);
	draw(*shader);
	EXPECT_EQ(columns(bones[1]), uniform("BONEWORLDTM[1]"));
}

TEST_F(MaterialTest, SortInputsReachTheContextOnlyWhileSorting)
{
	lang::Ptr<GL_Shader> shader = load("fx/mat");
	math::float4x4 world(1.f);
	// m[0][3] marks the world matrix, so the context's copy can be recognised.
	world.m[0][3] = 7.f;
	const math::float4x4 bones[2] = {math::float4x4(2.f), math::float4x4(3.f)};
	shader->setMatrix(gr::Shader::WORLDTM, world);
	shader->setVector(gr::Shader::CAMERAP, math::float4(1.f, 2.f, 3.f, 1.f));
	shader->setMatrixArray(gr::Shader::BONEWORLDTM, bones, 2);
	// With the default SORT_NONE, nothing reaches the context: the world matrix and camera stay
	// zero and there are no bone matrices.
	EXPECT_EQ(0.f, context().worldTransform().m[0][3]);
	EXPECT_EQ(0.f, context().cameraPosition().x);
	EXPECT_TRUE(context().boneMatrices().empty());

	// INSIDEOUT sorting does not forward bone matrices either.
	shader->setSort(gr::Shader::SORT_INSIDEOUT);
	shader->setMatrixArray(gr::Shader::BONEWORLDTM, bones, 2);
	EXPECT_TRUE(context().boneMatrices().empty());

	// Under BACKTOFRONT, the inputs set after the sort change reach the context: world matrix,
	// camera position and both bones.
	shader->setSort(gr::Shader::SORT_BACKTOFRONT);
	shader->setMatrix(gr::Shader::WORLDTM, world);
	shader->setVector(gr::Shader::CAMERAP, math::float4(1.f, 2.f, 3.f, 1.f));
	shader->setMatrixArray(gr::Shader::BONEWORLDTM, bones, 2);
	EXPECT_EQ(7.f, context().worldTransform().m[0][3]);
	EXPECT_EQ(2.f, context().cameraPosition().y);
	ASSERT_EQ(2u, context().boneMatrices().size());
	EXPECT_EQ(2.f, context().boneMatrices()[0].m[1][1]);
	EXPECT_EQ(3.f, context().boneMatrices()[1].m[1][1]);
}

TEST_F(MaterialTest, BeginFlushesThe2DBatchAndPassesLeaveNoProgramBehind)
{
	int flushes = 0;
	// The counter stands for the 2D batch flush, which begin() must trigger before the material
	// draws.
	context().setBatchFlush([&] { ++flushes; });
	lang::Ptr<GL_Shader> shader = load("fx/mat");
	EXPECT_EQ(1, shader->begin());
	EXPECT_EQ(1, flushes);
	shader->beginPass(0);
	// During a pass, the pass's program is the current platform shader.
	EXPECT_EQ(shader->technique(0)->pass(0)->program(), GL_Shader_Platform::sm_currentPlatformShader);
	shader->endPass();
	EXPECT_EQ(nullptr, GL_Shader_Platform::sm_currentPlatformShader);
	shader->end();

	// With no matching technique, begin() returns 0 and does not flush.
	shader->setTechnique("Missing");
	EXPECT_EQ(0, shader->begin());
	EXPECT_EQ(1, flushes);
	// Cleared so that no later draw calls the lambda after flushes has gone out of scope.
	context().setBatchFlush(nullptr);
}

} // namespace
} // gltest
