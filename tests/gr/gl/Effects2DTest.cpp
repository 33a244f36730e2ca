// The shipped 2D effects, read from the repository's data folder, each
// drawing a textured (or coloured) quad whose pixels are read back.
#include "GLFixture.h"
#include <gr/gl/GL2_Shader.h>
#include <gr/GraphicsException.h>
#include <cstdlib>
#include <ostream>

namespace gltest
{
namespace
{

// Channels are plain ints in 0..255, so near can subtract them without unsigned wrap-around.
struct Pixel
{
	int r, g, b, a;
};

std::ostream& operator<<(std::ostream& out, const Pixel& p)
{
	return out << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}

class Effects2DTest : public GLFixture
{
protected:
	// It is written as ARGB for clear and reads back through at() as (0, 0, 255, 255), the
	// background value in the expectations.
	static constexpr uint32_t BACKGROUND = 0xFF0000FF; // opaque blue, ARGB

	void SetUp() override
	{
		GLFixture::SetUp();
		// From here on, the context serves the shipped effects that the tests load through
		// data_ipad/shaders paths.
		useShippedShaders();
	}

	/** A 2 x 2 texture from four RGBA texels: top-left, top-right, bottom-left, bottom-right. */
	lang::Ptr<gr::Texture> texture(const Pixel (&texels)[4])
	{
		// Texels are packed in row order at four bytes each, so one row of two texels is 8 bytes,
		// the pitch given to blt.
		uint8_t bytes[16];
		for (int i = 0; i < 4; ++i)
		{
			bytes[i * 4 + 0] = uint8_t(texels[i].r);
			bytes[i * 4 + 1] = uint8_t(texels[i].g);
			bytes[i * 4 + 2] = uint8_t(texels[i].b);
			bytes[i * 4 + 3] = uint8_t(texels[i].a);
		}
		lang::Ptr<gr::Texture> t = context().createTexture(2, 2, 0, SurfaceFormat::SURFACE_A8B8G8R8, 0);
		t->blt(0, 0, bytes, 8, 0, 2, 2, SurfaceFormat::SURFACE_A8B8G8R8);
		return t;
	}

	/**
	 * A quad from x0 to x1 over the full height, wound counter-clockwise
	 * (the context's front faces are clockwise, so only an effect that does
	 * not cull shows it), with texture sets and colours as asked.
	 */
	lang::Ptr<gr::Primitive> quad(int textureSets, const Pixel* color, float x0 = -1.f, float x1 = 1.f)
	{
		gr::VertexFormat format;
		format.addPosition(gr::VertexFormat::DF_FLOAT3);
		for (int i = 0; i < textureSets; ++i)
			format.addTextureCoordinate(gr::VertexFormat::DF_FLOAT2);
		if (color)
			format.addDiffuse(gr::VertexFormat::DF_BYTE4);
		lang::Ptr<gr::Primitive> quad = context().createPrimitive(gr::Primitive::PRIM_TRIANGLESTRIP, format, 4, 0,
			GL_Primitive::USAGE_CLIENT);
		// The strip runs top-left, bottom-left, top-right, bottom-right. UV (0, 0) goes with the
		// top-left vertex, matching the texel order that texture() takes.
		const float positions[] = {x0, 1, 0.001f, x0, -1, 0.001f, x1, 1, 0.001f, x1, -1, 0.001f};
		const float uv[] = {0, 0, 0, 1, 1, 0, 1, 1};
		// The lock lives until the function returns, so every setVertexData call below runs under
		// it.
		gr::ContextObject::Lock lock(quad, gr::ContextObject::LOCK_WRITE);
		quad->setVertexData(gr::VertexFormat::DT_POSITION, 0, positions, gr::VertexFormat::DF_FLOAT3, 4);
		for (int i = 0; i < textureSets; ++i)
			quad->setVertexData(gr::VertexFormat::DataType(gr::VertexFormat::DT_TEX0 + i), 0, uv,
				gr::VertexFormat::DF_FLOAT2, 4);
		if (color)
		{
			// Colours go in as floats in 0..255 while the format keeps four bytes, so the byte
			// values the test names are what the shader receives.
			float colors[16];
			for (int v = 0; v < 4; ++v)
			{
				colors[v * 4 + 0] = float(color->r);
				colors[v * 4 + 1] = float(color->g);
				colors[v * 4 + 2] = float(color->b);
				colors[v * 4 + 3] = float(color->a);
			}
			quad->setVertexData(gr::VertexFormat::DT_DIFFUSE, 0, colors, gr::VertexFormat::DF_FLOAT4, 4);
		}
		return quad;
	}

	void draw(gr::Shader& shader, gr::Primitive& primitive)
	{
		const int passes = shader.begin();
		// An ASSERT in a helper only returns from draw. The caller goes on, and its pixel checks
		// then fail against the background.
		ASSERT_EQ(1, passes) << shader.name();
		for (int i = 0; i < passes; ++i)
		{
			shader.beginPass(i);
			// This runs after beginPass has applied the effect's state. Culling being off is what
			// lets the counter-clockwise quad show at all.
			EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST)) << shader.name();
			EXPECT_FALSE(glIsEnabled(GL_CULL_FACE)) << shader.name();
			primitive.setShader(&shader);
			primitive.render();
			shader.endPass();
		}
		shader.end();
	}

	static Pixel at(const std::vector<uint8_t>& frame, int x, int y)
	{
		const uint32_t p = rgba(frame, WIDTH, x, y);
		// rgba puts red in the top byte, so shifts of 24, 16, 8 and 0 give r, g, b and a.
		return {int(p >> 24), int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)};
	}

	static bool near(const Pixel& a, const Pixel& b)
	{
		// A tolerance of 2 per channel absorbs rounding in blending and conversion, such as 127
		// against 128 for half of 255.
		return std::abs(a.r - b.r) <= 2 && std::abs(a.g - b.g) <= 2 && std::abs(a.b - b.b) <= 2 &&
			std::abs(a.a - b.a) <= 2;
	}

	/** The centres of the four texels as they land on the full-target quad. */
	static constexpr int QUADRANTS[4][2] = {{256, 192}, {768, 192}, {256, 576}, {768, 576}};
};

TEST_F(Effects2DTest, EachEffectDrawsItsQuad)
{
	// The last texel is half-transparent yellow, so premultiplied and straight blending give
	// different results there. The masked effect reads the mask's alphas 255, 0, 128, 255 from the
	// second texture set.
	const Pixel texels[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {255, 255, 255, 255}, {255, 255, 0, 128}};
	const Pixel mask[4] = {{0, 0, 0, 255}, {0, 0, 0, 0}, {0, 0, 0, 128}, {0, 0, 0, 255}};
	const Pixel vertexColor = {255, 40, 0, 128};
	struct Case
	{
		const char* effect;
		int textureSets;
		bool colored;
		float alphaFactor;
		float saturation;
		Pixel expected[4];
	};
	// Worked values follow. With saturation 0, red becomes 76 and green 150, close to 0.299 and
	// 0.587 of 255. Under 2d-sprite-alpha at factor 0.5, red gives 255 x 0.5 = 128 red, and the
	// background blue keeps 255 x (1 - 0.5) = 128. Yellow at alpha 128 keeps 255 x (1 - 0.25) =
	// 191 blue. For 2d-vertexcolor-alpha, 255 x 0.5 = 128 red, 40 x 0.5 = 20 green, and 255 x 0.5
	// = 127 background blue.
	const Case cases[] = {
		// Opaque: colours untouched, the alpha factor lands in the alpha channel only.
		{"2d-sprite", 1, false, 0.5f, 1.f,
			{{255, 0, 0, 128}, {0, 255, 0, 128}, {255, 255, 255, 128}, {255, 255, 0, 64}}},
		// No saturation: luminance grey.
		{"2d-sprite", 1, false, 1.f, 0.f,
			{{76, 76, 76, 255}, {150, 150, 150, 255}, {255, 255, 255, 255}, {226, 226, 226, 128}}},
		// Premultiplied: texel x a + background x (1 - texel alpha x a).
		{"2d-sprite-alpha", 1, false, 0.5f, 1.f,
			{{128, 0, 128, 255}, {0, 128, 128, 255}, {128, 128, 255, 255}, {128, 128, 191, 255}}},
		// Straight alpha from the mask: base x m + background x (1 - m).
		{"2d-sprite-alpha-masked", 2, false, 1.f, 1.f,
			{{255, 0, 0, 255}, {0, 0, 255, 255}, {128, 128, 255, 191}, {128, 128, 127, 191}}},
		{"2d-vertexcolor", 0, true, 1.f, 1.f,
			{{255, 40, 0, 128}, {255, 40, 0, 128}, {255, 40, 0, 128}, {255, 40, 0, 128}}},
		{"2d-vertexcolor-alpha", 0, true, 1.f, 1.f,
			{{128, 20, 127, 191}, {128, 20, 127, 191}, {128, 20, 127, 191}, {128, 20, 127, 191}}},
	};
	lang::Ptr<gr::Texture> base = texture(texels);
	lang::Ptr<gr::Texture> maskTexture = texture(mask);
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.effect);
		lang::Ptr<gr::Shader> shader = context().createShader(std::string("data_ipad/shaders/") + c.effect, 0);
		ASSERT_TRUE(shader);
		// Every parameter is set for every case, whether its effect reads it or not, so one loop
		// serves all six effects.
		shader->setFloat("ALPHA_FACTOR", c.alphaFactor);
		shader->setFloat("COLOR_SATURATION", c.saturation);
		shader->setTexture("BASEMAP", base);
		shader->setTexture("BASEMAP1", maskTexture);
		// Identity world and projection matrices leave the clip-space positions as given, so the
		// default quad covers the whole target.
		shader->setMatrix(gr::Shader::WORLDTM, math::float4x4(1.f));
		shader->setMatrix(gr::Shader::PROJTM, math::float4x4(1.f));
		// Clearing before each case keeps the previous case's draw out of this case's blended
		// pixels.
		context().clear(BACKGROUND, true, false, false);
		lang::Ptr<gr::Primitive> primitive = quad(c.textureSets, c.colored ? &vertexColor : nullptr);
		draw(*shader, *primitive);
		const std::vector<uint8_t> frame = captureRaw();
		for (int q = 0; q < 4; ++q)
		{
			const Pixel actual = at(frame, QUADRANTS[q][0], QUADRANTS[q][1]);
			EXPECT_TRUE(near(c.expected[q], actual)) << "quadrant " << q << ": expected " << c.expected[q]
													 << ", read " << actual;
		}
	}
}

TEST_F(Effects2DTest, TheProjectionMatrixMovesTheQuad)
{
	const Pixel white[4] = {{255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}};
	lang::Ptr<gr::Texture> t = texture(white);
	lang::Ptr<gr::Shader> shader = context().createShader("data_ipad/shaders/2d-sprite", 0);
	math::float4x4 moveRight(1.f);
	// A translation of 1 in x moves the quad from -1..0 to 0..1 in clip space, from the left half
	// of the target to the right. So pixel 256 stays background and pixel 768 turns white.
	moveRight.setTranslation(math::float3(1.f, 0.f, 0.f));
	shader->setFloat("ALPHA_FACTOR", 1.f);
	shader->setFloat("COLOR_SATURATION", 1.f);
	shader->setTexture("BASEMAP", t);
	shader->setMatrix(gr::Shader::WORLDTM, math::float4x4(1.f));
	shader->setMatrix(gr::Shader::PROJTM, moveRight);
	context().clear(BACKGROUND, true, false, false);
	lang::Ptr<gr::Primitive> leftHalf = quad(1, nullptr, -1.f, 0.f);
	draw(*shader, *leftHalf);
	const std::vector<uint8_t> frame = captureRaw();
	EXPECT_TRUE(near(Pixel{0, 0, 255, 255}, at(frame, 256, 384))) << at(frame, 256, 384);
	EXPECT_TRUE(near(Pixel{255, 255, 255, 255}, at(frame, 768, 384))) << at(frame, 768, 384);
}

TEST_F(Effects2DTest, HalfFloatVerticesReachGLAsHalfFloats)
{
	lang::Ptr<gr::Shader> shader = context().createShader("data_ipad/shaders/2d-vertexcolor", 0);
	shader->setFloat("ALPHA_FACTOR", 1.f);
	shader->setFloat("COLOR_SATURATION", 1.f);
	shader->setMatrix(gr::Shader::WORLDTM, math::float4x4(1.f));
	shader->setMatrix(gr::Shader::PROJTM, math::float4x4(1.f));
	gr::VertexFormat format;
	// Positions are stored as three half floats while setVertexData receives floats, so the
	// primitive converts them on write.
	format.addPosition(gr::VertexFormat::DF_HALF3).addDiffuse(gr::VertexFormat::DF_BYTE4);
	lang::Ptr<gr::Primitive> quad = context().createPrimitive(gr::Primitive::PRIM_TRIANGLESTRIP, format, 4, 0,
		GL_Primitive::USAGE_CLIENT);
	{
		// The middle of the target; read as shorts, these halves would cover all of it.
		const float positions[] = {-0.5f, 0.5f, 0, -0.5f, -0.5f, 0, 0.5f, 0.5f, 0, 0.5f, -0.5f, 0};
		const float colors[] = {0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255};
		gr::ContextObject::Lock lock(quad, gr::ContextObject::LOCK_WRITE);
		quad->setVertexData(gr::VertexFormat::DT_POSITION, 0, positions, gr::VertexFormat::DF_FLOAT3, 4);
		quad->setVertexData(gr::VertexFormat::DT_DIFFUSE, 0, colors, gr::VertexFormat::DF_FLOAT4, 4);
	}
	context().clear(BACKGROUND, true, false, false);
	GLCallLog::clear();
	draw(*shader, *quad);
	bool halfFloatPointer = false;
	// For glVertexAttribPointer, args[1] is the component count and args[2] the type. Any call
	// with three half-float components counts.
	for (const GLCall& call : GLCallLog::find("glVertexAttribPointer"))
		halfFloatPointer = halfFloatPointer || (call.args[1] == 3 && call.args[2] == double(GL_HALF_FLOAT_OES));
	EXPECT_TRUE(halfFloatPointer);
	const std::vector<uint8_t> frame = captureRaw();
	// A green centre, with blue at x 128 and at y 64, shows that the quad covers only the middle
	// of the target. So the halves were read as half floats.
	EXPECT_TRUE(near(Pixel{0, 255, 0, 255}, at(frame, 512, 384))) << at(frame, 512, 384);
	EXPECT_TRUE(near(Pixel{0, 0, 255, 255}, at(frame, 128, 384))) << at(frame, 128, 384);
	EXPECT_TRUE(near(Pixel{0, 0, 255, 255}, at(frame, 512, 64))) << at(frame, 512, 64);

	// A driver that cannot take half floats refuses them when the primitive is made.
	GLCallLog::setFakeExtensions(extensionsWithout(realExtensions(), "GL_OES_vertex_half_float"));
	// The message stays "no exception" if createPrimitive accepts the format, and the comparison
	// then fails with that text.
	std::string message = "no exception";
	try
	{
		// Only the format matters here. The refusal comes at creation, before any vertex data is
		// written.
		context().createPrimitive(gr::Primitive::PRIM_TRIANGLESTRIP, format, 4, 0, 0);
	}
	catch (const gr::GraphicsException& e)
	{
		message = e.getMessage().format();
	}
	EXPECT_EQ("Half-float vertex data (DT_POSITION) is not supported by this OpenGL ES driver", message);
}

} // namespace
} // gltest
