/*
 * These tests check texture creation and the texture list against the GL calls recorded by
 * GLCallLog. Extension strings are faked to steer format and size decisions, and errors are
 * compared by their formatted messages. Cases cover the min filter and mipmap chains,
 * non-power-of-two limits, size limits, per-level storage, format conversion, statistics, locking,
 * deallocation, blt uploads, texture lists and image texture sizes.
 */
#include "GLFixture.h"
#include <gr/Image.h>
#include <gr/gl/GL_TextureList.h>
#include <gr/GraphicsException.h>
#include <lang/Exception.h>
#include <functional>

namespace gltest
{
namespace
{

class GL_SUITE(TextureTest) : public GLFixture
{
protected:
	// This creates a texture through the context; usage defaults to 0.
	lang::Ptr<gr::Texture> create(int w, int h, int mips, SurfaceFormat::SurfaceFormatType f, int usage = 0)
	{
		return context().createTexture(w, h, mips, f, usage);
	}

	// Runs f and returns the formatted message of any lang::Exception it throws, or "no
	// exception". Other exception types propagate to the test.
	std::string messageOf(std::function<void()> f)
	{
		try
		{
			f();
		}
		catch (const lang::Exception& e)
		{
			return e.getMessage().format();
		}
		return "no exception";
	}

	// Returns the value of the first recorded glTexParameteri whose parameter name matches, or 0
	// when none was set. The NPOT test relies on 0 to mean "never set".
	double texParameter(GLenum name)
	{
		for (const GLCall& c : GLCallLog::find("glTexParameteri"))
			if (c.args[1] == name)
				return c.args[2];
		return 0;
	}
};

// A mipmap filter is chosen only when the level count reaches 1x1. For example, 256 with 8 extra
// levels gives 9 levels (256 down to 1), so it is mipmapped, while 3 extra levels stop at 32, so
// it is linear. 1024x768 with 10 extra levels ends at 1 on the longer side, and a 1x1 with none is
// already complete.
TEST_F(GL_SUITE(TextureTest), MinFilterMipmapsOnlyACompleteChain)
{
	struct Case
	{
		int w, h, mips;
		GLenum filter;
	} cases[] = {
		{1, 1, 0, GL_LINEAR_MIPMAP_NEAREST},
		{256, 256, 3, GL_LINEAR},
		{256, 256, 8, GL_LINEAR_MIPMAP_NEAREST},
		{1024, 768, 10, GL_LINEAR_MIPMAP_NEAREST},
		{64, 64, 0, GL_LINEAR},
	};
	for (const Case& c : cases)
	{
		GLCallLog::clear();
		create(c.w, c.h, c.mips, SurfaceFormat::SURFACE_A8B8G8R8);
		EXPECT_EQ(double(c.filter), texParameter(GL_TEXTURE_MIN_FILTER)) << c.w << "x" << c.h << " " << c.mips;
	}
}

// Without GL_OES_texture_npot, a 100x64 texture is clamped on both axes and may not have mipmaps.
TEST_F(GL_SUITE(TextureTest), NonPowerOfTwoWithoutTheExtension)
{
	GLCallLog::setFakeExtensions(extensionsWithout(realExtensions(), "GL_OES_texture_npot"));
	create(100, 64, 0, SurfaceFormat::SURFACE_A8B8G8R8);
	EXPECT_EQ(double(GL_CLAMP_TO_EDGE), texParameter(GL_TEXTURE_WRAP_S));
	EXPECT_EQ(double(GL_CLAMP_TO_EDGE), texParameter(GL_TEXTURE_WRAP_T));
	EXPECT_EQ("Mipmapping is not supported with non power-of-two textures",
		messageOf([&] { create(100, 64, 1, SurfaceFormat::SURFACE_A8B8G8R8); }));

	// With the extension back, no wrap parameter is set at all, so the helper returns 0.
	GLCallLog::clearFakeExtensions();
	GLCallLog::clear();
	create(100, 64, 1, SurfaceFormat::SURFACE_A8B8G8R8);
	EXPECT_EQ(0.0, texParameter(GL_TEXTURE_WRAP_S));
}

// The limit is GL_MAX_TEXTURE_SIZE on each axis separately. max passes, and max + 1 on either side
// throws.
TEST_F(GL_SUITE(TextureTest), SizeLimitIsTheDriverMaximum)
{
	GLint max = 0;
	glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max);
	EXPECT_NO_THROW(create(max, 1, 0, SurfaceFormat::SURFACE_A8));
	const std::string m = std::to_string(max);
	// The message repeats the requested size and reports the maximum as a square.
	EXPECT_EQ("Texture is too large: " + std::to_string(max + 1) + "x1, maximum supported size: " + m + "x" + m,
		messageOf([&] { create(max + 1, 1, 0, SurfaceFormat::SURFACE_A8); }));
	EXPECT_EQ("Texture is too large: 1x" + std::to_string(max + 1) + ", maximum supported size: " + m + "x" + m,
		messageOf([&] { create(1, max + 1, 0, SurfaceFormat::SURFACE_A8); }));
}

// 64x16 with 6 extra levels gives 7 glTexImage2D calls. Each side halves per level and is held at
// 1, so level 5 is 2x1 (16 >> 5 would be 0) and level 6 is 1x1.
TEST_F(GL_SUITE(TextureTest), EveryLevelGetsStorage)
{
	create(64, 16, 6, SurfaceFormat::SURFACE_R5G6B5);
	auto levels = GLCallLog::find("glTexImage2D");
	ASSERT_EQ(7u, levels.size());
	// args[3] and args[4] are the level's width and height; args[7] is the pixel type.
	EXPECT_EQ(2.0, levels[5].args[3]);
	EXPECT_EQ(1.0, levels[5].args[4]);
	EXPECT_EQ(1.0, levels[6].args[3]);
	EXPECT_EQ(1.0, levels[6].args[4]);
	EXPECT_EQ(double(GL_UNSIGNED_SHORT_5_6_5), levels[0].args[7]);
}

// The DXT formats and R32F are refused before a texture name is generated.
TEST_F(GL_SUITE(TextureTest), FormatsWithoutAnUploadAreRefused)
{
	for (auto f : {SurfaceFormat::SURFACE_DXT1, SurfaceFormat::SURFACE_DXT3, SurfaceFormat::SURFACE_DXT5,
			 SurfaceFormat::SURFACE_R32F})
	{
		GLCallLog::clear();
		EXPECT_EQ(std::string("Unsupported texture format: ") + SurfaceFormat(f).toString(),
			messageOf([&] { create(8, 8, 0, f); }));
		// Zero glGenTextures calls show no GL texture is left behind by the refusal.
		EXPECT_EQ(0, GLCallLog::count("glGenTextures"));
	}
}

// The result depends on the faked extension string. ETC1 needs the exact extension name, so the
// string with the "_x" suffix falls back to R5G6B5. PVRTC 4bpp becomes A8B8G8R8 with the real
// string.
TEST_F(GL_SUITE(TextureTest), CompatibleFormats)
{
	const std::string real = realExtensions();
	struct Case
	{
		SurfaceFormat::SurfaceFormatType in;
		std::string extensions;
		SurfaceFormat::SurfaceFormatType out;
	} cases[] = {
		{SurfaceFormat::SURFACE_R8G8B8, real, SurfaceFormat::SURFACE_B8G8R8},
		{SurfaceFormat::SURFACE_A8R8G8B8, real, SurfaceFormat::SURFACE_A8B8G8R8},
		{SurfaceFormat::SURFACE_P8, real, SurfaceFormat::SURFACE_A8B8G8R8},
		{SurfaceFormat::SURFACE_R5G5B5, real, SurfaceFormat::SURFACE_A8B8G8R8},
		{SurfaceFormat::SURFACE_X8R8G8B8, real, SurfaceFormat::SURFACE_A8B8G8R8},
		{SurfaceFormat::SURFACE_X8B8G8R8, real, SurfaceFormat::SURFACE_A8B8G8R8},
		{SurfaceFormat::SURFACE_R5G6B5, real, SurfaceFormat::SURFACE_R5G6B5},
		{SurfaceFormat::SURFACE_ETC1_RGB_4BPP, "GL_OES_compressed_ETC1_RGB8_texture",
			SurfaceFormat::SURFACE_ETC1_RGB_4BPP},
		{SurfaceFormat::SURFACE_ETC1_RGB_4BPP, "GL_OES_compressed_ETC1_RGB8_texture_x",
			SurfaceFormat::SURFACE_R5G6B5},
		{SurfaceFormat::SURFACE_RGB_PVRTC_GL_4BPP, real, SurfaceFormat::SURFACE_A8B8G8R8},
		{SurfaceFormat::SURFACE_RGBA_PVRTC_GL_2BPP, "GL_IMG_texture_compression_pvrtc",
			SurfaceFormat::SURFACE_RGBA_PVRTC_GL_2BPP},
	};
	for (const Case& c : cases)
	{
		GLCallLog::setFakeExtensions(c.extensions);
		EXPECT_EQ(c.out, convertToCompatibleSurfaceFormat(c.in).type()) << SurfaceFormat(c.in).toString();
	}
}

// Only level 0 is counted. 16*8*3 = 384 bytes plus 4*4*2 = 32 for the texture with 2 extra levels
// gives 416.
TEST_F(GL_SUITE(TextureTest), CreationCountsTexturesAndBytes)
{
	create(16, 8, 0, SurfaceFormat::SURFACE_R8G8B8);
	create(4, 4, 2, SurfaceFormat::SURFACE_R5G6B5);
	EXPECT_EQ(2, context().statistics().textures);
	EXPECT_EQ(16 * 8 * 3 + 4 * 4 * 2, context().statistics().textureBytes);
}

// Locking accepts only LOCK_READ, and reading pixel data back always throws. rect() covers the
// whole 4x4 texture.
TEST_F(GL_SUITE(TextureTest), OnlyReadLocksAndNoReadBack)
{
	lang::Ptr<gr::Texture> t = create(4, 4, 0, SurfaceFormat::SURFACE_A8B8G8R8);
	EXPECT_NO_THROW(t->lock(gr::ContextObject::LOCK_READ));
	t->unlock();
	EXPECT_EQ("Only LOCK_READ is supported when locking texture",
		messageOf([&] { t->lock(gr::ContextObject::LOCK_WRITE); }));
	void* data = nullptr;
	int pitch = 0;
	EXPECT_EQ("Texture readback is not supported by OpenGL ES", messageOf([&] { t->getData(&data, &pitch); }));
	EXPECT_EQ(Rect(4, 4), t->rect());
}

// Deallocating a render target twice deletes the texture once but calls glFinish each time. Both
// names end at 0.
TEST_F(GL_SUITE(TextureTest), DeallocateTwiceDeletesOnce)
{
	lang::Ptr<gr::Texture> t = create(4, 4, 0, SurfaceFormat::SURFACE_A8B8G8R8,
		GL_Texture::USAGE_RENDERTARGET);
	GL_Texture* gl = static_cast<GL_Texture*>(t.ptr());
	GLCallLog::clear();
	gl->deallocate();
	gl->deallocate();
	EXPECT_EQ(1, GLCallLog::count("glDeleteTextures"));
	EXPECT_EQ(2, GLCallLog::count("glFinish"));
	EXPECT_EQ(0u, gl->textureName());
	EXPECT_EQ(0u, gl->framebufferName());
}

// The pitch is 6 bytes: each row holds two 16-bit pixels and one padding value.
TEST_F(GL_SUITE(TextureTest), BltUploadsPackedRowsAndConvertsOtherFormats)
{
	lang::Ptr<gr::Texture> t = create(2, 2, 0, SurfaceFormat::SURFACE_R5G6B5);
	const uint16_t pixels[6] = {1, 2, 0xDEAD, 3, 4, 0xBEEF};
	// In the matching format, the caller's buffer is handed to glTexSubImage2D unchanged and
	// followed by one glFlush.
	t->blt(0, 0, pixels, 6, 0, 2, 2, SurfaceFormat::SURFACE_R5G6B5);
	GLCall upload = GLCallLog::last("glTexSubImage2D");
	// args[8] is the data pointer, recorded as a double.
	EXPECT_EQ(double(reinterpret_cast<uintptr_t>(pixels)), upload.args[8]);
	EXPECT_EQ(1, GLCallLog::count("glFlush"));

	// A8R8G8B8 bytes into an R5G6B5 texture are converted, not misread.
	GLCallLog::clear();
	const uint32_t argb[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
	// A different source format is converted into a separate 5_6_5 buffer before upload, so the
	// pointer differs from the caller's.
	t->blt(0, 0, argb, 8, 0, 2, 2, SurfaceFormat::SURFACE_A8R8G8B8);
	upload = GLCallLog::last("glTexSubImage2D");
	EXPECT_EQ(double(GL_UNSIGNED_SHORT_5_6_5), upload.args[7]);
	EXPECT_NE(double(reinterpret_cast<uintptr_t>(argb)), upload.args[8]);
}

// The list holds its own reference, so the texture outlives the caller's pointer. Replacing an
// entry under the same name releases the old texture and keeps one entry.
TEST_F(GL_SUITE(TextureTest), TextureListsKeepTheirTexturesAlive)
{
	GL_TextureList list;
	GLuint name = 0;
	{
		lang::Ptr<gr::Texture> t = create(4, 4, 0, SurfaceFormat::SURFACE_A8B8G8R8);
		name = static_cast<GL_Texture*>(t.ptr())->textureName();
		list.set("BASEMAP", t);
	}
	// The caller's reference is gone; the list still binds a live texture.
	EXPECT_TRUE(glIsTexture(name));
	// bind() puts the list's first texture on unit 0.
	list.bind();
	EXPECT_EQ(name, GL_State::sm_current.boundTextures[0]);

	lang::Ptr<gr::Texture> other = create(4, 4, 0, SurfaceFormat::SURFACE_A8B8G8R8);
	// The old texture's last reference was in the list, so glIsTexture then reports its name gone.
	list.set("BASEMAP", other);
	EXPECT_EQ(1, list.size());
	EXPECT_FALSE(glIsTexture(name));
	EXPECT_EQ(other.ptr(), list.get("BASEMAP"));
	EXPECT_EQ(nullptr, list.get("BASEMAP1"));
}

// The list takes at most MAX_TEXTURE_UNITS names, indexed 0 to 7 here. A ninth new name throws,
// while reassigning an existing one, even to null, does not.
TEST_F(GL_SUITE(TextureTest), TextureListsStopAtTheLastUnit)
{
	GL_TextureList list;
	lang::Ptr<gr::Texture> t = create(4, 4, 0, SurfaceFormat::SURFACE_A8B8G8R8);
	for (int i = 0; i < GL_State::MAX_TEXTURE_UNITS; ++i)
		list.set("MAP" + std::to_string(i), t);
	// The throw leaves the list's size at MAX_TEXTURE_UNITS.
	EXPECT_THROW(list.set("MAP8", t), gr::GraphicsException);
	EXPECT_EQ(GL_State::MAX_TEXTURE_UNITS, list.size());
	// MAP7 becomes empty, so bind() leaves unit 7 with texture 0.
	EXPECT_NO_THROW(list.set("MAP7", nullptr));

	list.bind();
	for (int unit = 0; unit < GL_State::MAX_TEXTURE_UNITS - 1; ++unit)
		EXPECT_EQ(static_cast<GL_Texture*>(t.ptr())->textureName(), GL_State::sm_current.boundTextures[unit]);
	// The last unit ends up with no texture bound.
	EXPECT_EQ(0u, GL_State::sm_current.boundTextures[7]);
}

// The image's size is always 100x60. Its texture is rounded up only on GLES1 builds lacking both
// NPOT extensions; adding back GL_APPLE_texture_2D_limited_npot alone keeps 100x60.
TEST_F(GL_SUITE(TextureTest), ImageTexturesArePowersOfTwoOnlyWhereTheDriverNeedsThem)
{
	const std::string real = realExtensions();
	std::string withoutNpot = extensionsWithout(real, "GL_OES_texture_npot");
	withoutNpot = extensionsWithout(withoutNpot, "GL_APPLE_texture_2D_limited_npot");
	struct Case
	{
		std::string extensions;
		int textureWidth, textureHeight;
	} cases[] = {
		{real, 100, 60},
#if defined(QUARRY_GLES1)
		{withoutNpot, 128, 64},
		{withoutNpot + " GL_APPLE_texture_2D_limited_npot", 100, 60},
#else
		{withoutNpot, 100, 60},
#endif
	};
	for (const Case& c : cases)
	{
		GLCallLog::setFakeExtensions(c.extensions);
		lang::Ptr<gr::Image> image = context().createImage(100, 60, 0, SurfaceFormat::SURFACE_A8B8G8R8, 0);
		EXPECT_EQ(100, image->width());
		EXPECT_EQ(60, image->height());
		EXPECT_EQ(c.textureWidth, image->getTexture()->width());
		EXPECT_EQ(c.textureHeight, image->getTexture()->height());
	}
}

} // namespace
} // gltest
