/*
 * Backs a texture with a GL texture object and, for render-target usage, with a framebuffer and a
 * 16-bit depth renderbuffer. allocate first deletes whatever the texture held, checks size, format
 * and mipmap limits, then creates the texture with storage for each level. blt uploads pixels,
 * converting them to the texture's format first when the two differ. When the context enables
 * texture shadowing, each blt keeps a copy of its pixels. replayShadows then rebuilds the texture
 * from the creation arguments in m_args and uploads those copies again in order.
 */
#include "GL_Texture.h"
#include "GL_Context.h"
#include "GL_State.h"
#include <gr/GraphicsException.h>
#include <lang/Exception.h>
#include <algorithm>
#include <cstring>

namespace gr
{
namespace GR_GL_NS
{

namespace
{

bool isPowerOfTwo(int v)
{
	// v & (v - 1) clears the lowest set bit: 64 & 63 is 0, but 96 & 95 is 64. Zero and negative
	// values are rejected first.
	return v > 0 && (v & (v - 1)) == 0;
}

int halvings(int size)
{
	// Counts how often the size halves before reaching 1: 256 and 300 both give 8, while 1 and 0
	// give 0.
	int n = 0;
	while (size > 1)
	{
		size >>= 1;
		++n;
	}
	return n;
}

#if defined(QUARRY_GLES2)
// Render targets of a new texture start out this colour.
const float RENDERTARGET_CLEAR[4] = {1.f, 0.f, 1.f, 0.f};
// This query tells deallocate how many texture units to unbind.
const GLenum TEXTURE_UNIT_QUERY = GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS;
#else
const float RENDERTARGET_CLEAR[4] = {1.f, 0.f, 1.f, 1.f};
const GLenum TEXTURE_UNIT_QUERY = GL_MAX_TEXTURE_UNITS;
#endif

} // namespace

ShadowingSurfaceData::ShadowingSurfaceData(int x_, int y_, const void* bytes, int pitch_, int mipLevel_,
	int width_, int height_, const SurfaceFormat& format_)
	: x(x_), y(y_), pitch(pitch_), mipLevel(mipLevel_), width(width_), height(height_), format(format_)
{
	// The pixels are copied into the record, so the shadow stays valid after the caller frees its
	// buffer. The byte count is the format's memory use for width by height.
	size_t size = format.getMemoryUsage(width, height);
	const uint8_t* src = static_cast<const uint8_t*>(bytes);
	data.assign(src, src + size);
}

void getGLFormat(const SurfaceFormat& format, GLenum* type, GLenum* glFormat)
{
	// Compressed formats get type 0 because glCompressedTexImage2D takes no pixel type; any format
	// not listed throws.
	switch (format.type())
	{
	case SurfaceFormat::SURFACE_R8G8B8:
	case SurfaceFormat::SURFACE_B8G8R8: *glFormat = GL_RGB; *type = GL_UNSIGNED_BYTE; return;
	case SurfaceFormat::SURFACE_A8R8G8B8:
	case SurfaceFormat::SURFACE_A8B8G8R8: *glFormat = GL_RGBA; *type = GL_UNSIGNED_BYTE; return;
	case SurfaceFormat::SURFACE_R5G6B5: *glFormat = GL_RGB; *type = GL_UNSIGNED_SHORT_5_6_5; return;
	case SurfaceFormat::SURFACE_L8: *glFormat = GL_LUMINANCE; *type = GL_UNSIGNED_BYTE; return;
	case SurfaceFormat::SURFACE_A8L8: *glFormat = GL_LUMINANCE_ALPHA; *type = GL_UNSIGNED_BYTE; return;
	case SurfaceFormat::SURFACE_R4G4B4A4: *glFormat = GL_RGBA; *type = GL_UNSIGNED_SHORT_4_4_4_4; return;
	case SurfaceFormat::SURFACE_R5G5B5A1: *glFormat = GL_RGBA; *type = GL_UNSIGNED_SHORT_5_5_5_1; return;
	case SurfaceFormat::SURFACE_A8: *glFormat = GL_ALPHA; *type = GL_UNSIGNED_BYTE; return;
	case SurfaceFormat::SURFACE_RGB_PVRTC_GL_2BPP: *glFormat = GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG; *type = 0; return;
	case SurfaceFormat::SURFACE_RGBA_PVRTC_GL_2BPP: *glFormat = GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG; *type = 0; return;
	case SurfaceFormat::SURFACE_RGB_PVRTC_GL_4BPP: *glFormat = GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG; *type = 0; return;
	case SurfaceFormat::SURFACE_RGBA_PVRTC_GL_4BPP: *glFormat = GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG; *type = 0; return;
	// The contexts keep ETC1 only on devices that report the ETC1 extension,
	// which takes it as a compressed upload.
	case SurfaceFormat::SURFACE_ETC1_RGB_4BPP: *glFormat = GL_ETC1_RGB8_OES; *type = 0; return;
	default:
		throw GraphicsException(lang::Format("Unsupported texture format: {0}", format.toString()));
	}
}

GL_Texture::GL_Texture(GL_Context* context, int width, int height, int mipLevels, const SurfaceFormat& format,
	int usage)
	: m_textureName(0)
	, m_framebuffer(0)
	, m_depthBuffer(0)
	, m_width(width)
	, m_height(height)
	, m_format(format)
	, m_locked(0)
	, m_context(context)
	, m_args{width, height, mipLevels, static_cast<int>(format.type()), usage}
	, m_reupload(false)
{
	allocate(context, width, height, mipLevels, format, usage);
}

GL_Texture::~GL_Texture()
{
	// With shadowing on, the context is told to drop this texture before its GL objects are
	// deleted.
	if (m_context && m_context->isTextureShadowingEnabled())
		m_context->removeTexture(this);
	deallocate();
}

void GL_Texture::lock(LockType type)
{
	// Any other lock type throws, and the texture stays unlocked.
	if (type != LOCK_READ)
		throw lang::Exception(lang::Format("Only LOCK_READ is supported when locking texture"));
	m_locked = 1;
}

void GL_Texture::unlock()
{
	// Swapping with an empty vector releases the read buffer's memory, not just its contents.
	std::vector<uint8_t>().swap(m_readBuffer);
	m_locked = 0;
}

void GL_Texture::getData(void** /*data*/, int* /*pitch*/)
{
	// This always throws; OpenGL ES offers no call that reads texture pixels back.
	throw lang::Exception(lang::Format("Texture readback is not supported by OpenGL ES"));
}

void GL_Texture::allocate(GL_Context* /*context*/, int width, int height, int mipLevels,
	const SurfaceFormat& /*format*/, int usage)
{
	// Reallocation starts from nothing, so a repeated allocate, as in replayShadows, first frees
	// the old texture and render target.
	deallocate();

	// Example: 256x128 gives 8, so only mipLevels 8, meaning levels 0 to 8 down to 1x1, counts as
	// a full chain below.
	const int levelCount = halvings(std::max(m_width, m_height));

	GLint maxSize = 0;
	glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
	if (width > maxSize || height > maxSize)
		throw GraphicsException(lang::Format("Texture is too large: {0}x{1}, maximum supported size: {2}x{3}",
			width, height, static_cast<int>(maxSize), static_cast<int>(maxSize)));

	// Refusals come before any GL object exists, so nothing is left behind.
	GLenum type = 0;
	GLenum glFormat = 0;
	getGLFormat(m_format, &type, &glFormat);
	const bool npot = !isPowerOfTwo(width) || !isPowerOfTwo(height);
	const bool npotSupported = GL_Context::isExtensionSupported("GL_OES_texture_npot");
	// Without GL_OES_texture_npot, a 100x64 texture can have no levels beyond level 0.
	if (npot && !npotSupported && mipLevels > 0)
		throw GraphicsException(lang::Format("Mipmapping is not supported with non power-of-two textures"));

	glGenTextures(1, &m_textureName);
	GL_State::setActiveTexture(0);
	GL_State::bindTexture(m_textureName);

	// Mipmap filtering is used only with a full chain; any partial chain is sampled linearly.
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
		mipLevels == levelCount ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
	// Non-power-of-two textures without the extension must clamp, because repeat wrapping is
	// unavailable for them.
	if (npot && !npotSupported)
	{
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	}

	// Compressed formats get no storage here; their glCompressedTexImage2D upload in blt defines
	// each level.
	if (!m_format.isCompressed())
	{
		// Storage is made for levels 0 to mipLevels inclusive, each halved and at least 1: for
		// 256x128, level 7 is 2x1 and level 8 is 1x1.
		for (int i = 0; i <= mipLevels; ++i)
		{
			// Capping the shift keeps it defined for level counts past 31.
			const int shift = std::min(i, 31);
			glTexImage2D(GL_TEXTURE_2D, i, glFormat, std::max(1, width >> shift), std::max(1, height >> shift), 0,
				glFormat, type, nullptr);
		}
	}

	if (usage & USAGE_RENDERTARGET)
		createRenderTarget();

	GL_State::unbindTexture();
}

void GL_Texture::createRenderTarget()
{
	// The screen is not always framebuffer 0 (the view publishes its own),
	// so the bindings in force are put back afterwards.
	GLint previousFramebuffer = 0;
	GLint previousRenderbuffer = 0;
	// Reading these bindings back is the one place here that asks GL rather than the cache.
	glGetIntegerv(QGL_FRAMEBUFFER_BINDING, &previousFramebuffer);
	glGetIntegerv(QGL_RENDERBUFFER_BINDING, &previousRenderbuffer);

	qglGenFramebuffers(1, &m_framebuffer);
	qglBindFramebuffer(QGL_FRAMEBUFFER, m_framebuffer);
	qglFramebufferTexture2D(QGL_FRAMEBUFFER, QGL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_textureName, 0);
	qglGenRenderbuffers(1, &m_depthBuffer);
	qglBindRenderbuffer(QGL_RENDERBUFFER, m_depthBuffer);
	// The depth buffer has the texture's own size, m_width by m_height.
	qglRenderbufferStorage(QGL_RENDERBUFFER, QGL_DEPTH_COMPONENT16, m_width, m_height);
	qglFramebufferRenderbuffer(QGL_FRAMEBUFFER, QGL_DEPTH_ATTACHMENT, QGL_RENDERBUFFER, m_depthBuffer);
	// These apply to the texture still bound from allocate, so every render target clamps.
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

	GL_State::setDepthMask(true);
	GL_State::setClearColor(RENDERTARGET_CLEAR[0], RENDERTARGET_CLEAR[1], RENDERTARGET_CLEAR[2],
		RENDERTARGET_CLEAR[3]);
	// The whole target is cleared, whatever scissor rectangle the 2D state left.
	const bool scissor = GL_State::isEnabled(GL_SCISSOR_TEST);
	GL_State::disable(GL_SCISSOR_TEST);
	glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
	if (scissor)
		GL_State::enable(GL_SCISSOR_TEST);
	// Depth writes are left off, through the cache, once the clear is done.
	GL_State::setDepthMask(false);

	qglBindRenderbuffer(QGL_RENDERBUFFER, static_cast<GLuint>(previousRenderbuffer));
	qglBindFramebuffer(QGL_FRAMEBUFFER, static_cast<GLuint>(previousFramebuffer));
}

void GL_Texture::deallocate()
{
	if (m_textureName != 0)
	{
		GLint units = 0;
		glGetIntegerv(TEXTURE_UNIT_QUERY, &units);
		// The driver's unit count is clamped to 1..8, the range that setActiveTexture accepts.
		units = std::max(1, std::min(units, static_cast<GLint>(GL_State::MAX_TEXTURE_UNITS)));
		// Binding 0 on every unit clears this name from the cache's per-unit entries. Otherwise a
		// later texture that receives the recycled name could have its bind skipped. The loop runs
		// downward, so unit 0 is active at the end.
		for (int unit = units - 1; unit >= 0; --unit)
		{
			GL_State::setActiveTexture(unit);
			GL_State::unbindTexture();
		}
		glDeleteTextures(1, &m_textureName);
		m_textureName = 0;
	}
	if (m_depthBuffer != 0)
	{
		qglDeleteRenderbuffers(1, &m_depthBuffer);
		m_depthBuffer = 0;
	}
	if (m_framebuffer != 0)
	{
		qglDeleteFramebuffers(1, &m_framebuffer);
		m_framebuffer = 0;
	}
	// Waits until GL has finished every issued command before returning.
	glFinish();
}

void GL_Texture::blt(int x, int y, const void* data, int pitch, int mipLevel, int width, int height,
	const SurfaceFormat& format)
{
	// Replays are not recorded again; otherwise each replay would double the list.
	if (m_context && m_context->isTextureShadowingEnabled() && !m_reupload)
		m_shadows.push_back(new ShadowingSurfaceData(x, y, data, pitch, mipLevel, width, height, format));

	// Pixels of another layout (a PVRTC, ETC1 or 16-bit file kept as
	// A8B8G8R8, say) are converted so GL never reads them as the wrong format.
	std::vector<uint8_t> converted;
	SurfaceFormat uploadFormat = format;
	// A compressed texture takes the data as given; conversion only targets uncompressed formats.
	if (format != m_format && !m_format.isCompressed())
	{
		const int dstPitch = static_cast<int>(m_format.getMemoryUsage(width, 1));
		// The converted block is tightly packed: its pitch is one row of width pixels in the
		// texture's format.
		converted.assign(m_format.getMemoryUsage(width, height), 0);
		m_format.copyPixels(converted.data(), dstPitch, SurfaceFormat(), nullptr, format, data, pitch,
			SurfaceFormat(), nullptr, width, height);
		data = converted.data();
		uploadFormat = m_format;
	}

	GLenum type = 0;
	GLenum glFormat = 0;
	getGLFormat(uploadFormat, &type, &glFormat);

	GL_State::setActiveTexture(0);
	GL_State::bindTexture(m_textureName);
	if (!uploadFormat.isCompressed())
	{
		// Rows are read with byte alignment, so a row of any length needs no padding.
		glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
		glTexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, glFormat, type, data);
	}
	else
	{
		// A compressed upload replaces the whole level and takes no x or y; its byte size is
		// computed from the format.
		glCompressedTexImage2D(GL_TEXTURE_2D, mipLevel, glFormat, width, height, 0,
			static_cast<GLsizei>(uploadFormat.getMemoryUsage(width, height)), data);
	}
	glFlush();
	GL_State::unbindTexture();
}

void GL_Texture::replayShadows()
{
	// The texture is rebuilt from the stored creation arguments, which deletes the current GL
	// objects first.
	allocate(m_context, m_args[0], m_args[1], m_args[2],
		SurfaceFormat(static_cast<SurfaceFormat::SurfaceFormatType>(m_args[3])), m_args[4]);
	// Copied first: a replayed blt must not see the list it walks change.
	std::vector<lang::Ptr<ShadowingSurfaceData>> shadows = m_shadows;
	for (const auto& s : shadows)
	{
		// The flag is set around each replay so blt does not record it again. It is also reset
		// when a blt throws, so later blt calls are recorded as usual.
		m_reupload = true;
		try
		{
			blt(s->x, s->y, s->data.data(), s->pitch, s->mipLevel, s->width, s->height, s->format);
		}
		catch (...)
		{
			m_reupload = false;
			throw;
		}
		m_reupload = false;
	}
}

} // GR_GL_NS
} // gr
