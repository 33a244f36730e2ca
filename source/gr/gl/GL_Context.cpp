/*
 * Implements the GL rendering context. It converts surface formats to ones GL can upload, creates
 * textures, images, primitives and 2D shaders, and tracks the viewport, scissor and render target
 * through the GL_State cache. Methods that change the viewport, clip, target or winding first
 * flush the 2D batch, so queued sprites are drawn with the old state. Textures created while
 * shadowing is enabled are listed, so hibernateContext can free them and resumeContext can replay
 * them. Captures read the current target back, flip its rows and hand the pixels to an image
 * writer or an Image.
 */
#include "GL_Context.h"
#include "GL_Image.h"
#include "GL_Primitive.h"
#include "GL_Texture.h"
#include <gr/GraphicsException.h>
#include <gr/gl/EAGLBackbufferFrameBuffer.h>
#include <img/ImageReader.h>
#include <img/ImageWriter.h>
#include <io/BundleInputStream.h>
#include <io/ByteArrayOutputStream.h>
#include <io/FileOutputStream.h>
#include <io/PathName.h>
#include <lang/log.h>
#include <algorithm>
#include <cstring>

namespace gr
{
namespace GR_GL_NS
{

namespace
{

// Example: 1 and 32 give 32, 33 gives 64 and 0 stays 0. getDynamicPrimitive rounds up so that
// slightly larger later requests can reuse the same primitive.
int roundUpTo32(int count)
{
	return (count + 31) / 32 * 32;
}

} // namespace

SurfaceFormat convertToCompatibleSurfaceFormat(const SurfaceFormat& format)
{
	// Formats that GL cannot upload directly are mapped to one it can; loaders then read the
	// pixels in the returned format.
	switch (format.type())
	{
	case SurfaceFormat::SURFACE_R8G8B8:
		// Three-byte pixels keep their size, with the byte order swapped.
		return SurfaceFormat::SURFACE_B8G8R8;
	case SurfaceFormat::SURFACE_A8R8G8B8:
	case SurfaceFormat::SURFACE_P4:
	case SurfaceFormat::SURFACE_P8:
	// 16- and 32-bit BMP and TGA layouts that GL has no upload format for.
	case SurfaceFormat::SURFACE_R5G5B5:
	case SurfaceFormat::SURFACE_X8R8G8B8:
	case SurfaceFormat::SURFACE_X8B8G8R8:
		// Palette formats and the other layouts listed here widen to four bytes per pixel with
		// alpha.
		return SurfaceFormat::SURFACE_A8B8G8R8;
	case SurfaceFormat::SURFACE_ETC1_RGB_4BPP:
		// Without ETC1 support the texture falls back to 16-bit R5G6B5.
		return GL_Context::isExtensionSupported("GL_OES_compressed_ETC1_RGB8_texture")
			? format : SurfaceFormat(SurfaceFormat::SURFACE_R5G6B5);
	case SurfaceFormat::SURFACE_RGB_PVRTC_GL_2BPP:
	case SurfaceFormat::SURFACE_RGBA_PVRTC_GL_2BPP:
	case SurfaceFormat::SURFACE_RGB_PVRTC_GL_4BPP:
	case SurfaceFormat::SURFACE_RGBA_PVRTC_GL_4BPP:
		// Without the extension GL would take the upload and show nothing;
		// our own decoder turns the blocks into plain pixels instead.
		return GL_Context::isExtensionSupported("GL_IMG_texture_compression_pvrtc")
			? format : SurfaceFormat(SurfaceFormat::SURFACE_A8B8G8R8);
	default:
		return format;
	}
}

GL_Context::GL_Context(int width, int height, OrientationType orientation, PresentCallback present)
	: m_worldTransform(1.f)
	, m_cameraPosition(0.f, 0.f, 0.f, 1.f)
	, m_projection(1.f)
	, m_customModelTransform(1.f)
	, m_viewport(-32000, -32000, 32000, 32000)
	, m_width(width)
	, m_height(height)
	, m_frontFace(GL_CW)
	, m_customModelTransformEnabled(false)
	, m_orientation(orientation)
	, m_time(0.f)
	, m_fovScaleBias(1.f, 0.f)
	, m_present(std::move(present))
#if defined(QUARRY_GLES1)
	, m_worldMatrix(1.f)
	, m_viewMatrix(1.f)
	, m_modelViewMatrix(1.f)
	, m_modelViewDirty(false)
#endif
{
	GL_State::setFrontFace(m_frontFace);
	GL_State::enable(GL_DEPTH_TEST);
	GL_State().begin(true);
	setViewport(Rect(0, 0, m_width, m_height));
	// Image files that no texture can hold are refused from their header,
	// before any of their pixels is decoded.
	GLint maxTextureSize = 0;
	glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
	img::ImageReader::setMaximumSize(maxTextureSize);
}

GL_Context::~GL_Context()
{
	// No image or shader may stay referenced by a batch past the context.
	renderBatcher()->reset();
	m_batchFlush = nullptr;
	for (auto& shader : m_2dShaders)
		shader = nullptr;
	m_dynamicPrimitives.clear();
	m_shaders.clear();
	m_renderTarget = nullptr;
}

void GL_Context::flushBatch()
{
	renderBatcher()->flush();
	if (m_batchFlush)
		m_batchFlush();
}

void GL_Context::flush()
{
	flushBatch();
}

// Queued 2D drawing is flushed before the present callback, so it reaches the frame that is shown.
void GL_Context::present()
{
	flushBatch();
	if (m_present)
		m_present();
}

bool GL_Context::isExtensionSupported(const char* name)
{
	// Empty names and names containing a space are refused, because the extension list is
	// separated by spaces and such names could only match part of it.
	if (!name || !*name || std::strchr(name, ' '))
		return false;
	const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
	// When GL returns no list, the result is false.
	if (!extensions)
		return false;
	const size_t length = std::strlen(name);
	// Only whole words match. Looking for "GL_A" in "GL_A_B GL_A" skips the first hit, which is
	// followed by '_', and the search from p + 1 finds the second.
	for (const char* p = std::strstr(extensions, name); p; p = std::strstr(p + 1, name))
	{
		const bool startsWord = p == extensions || p[-1] == ' ';
		const bool endsWord = p[length] == ' ' || p[length] == '\0';
		if (startsWord && endsWord)
			return true;
	}
	return false;
}

int GL_Context::targetWidth() const
{
	// With no render target, the backbuffer size is used.
	return m_renderTarget ? m_renderTarget->width() : m_width;
}

int GL_Context::targetHeight() const
{
	return m_renderTarget ? m_renderTarget->height() : m_height;
}

void GL_Context::setViewport(const Rect& rect)
{
	flushBatch();
	// The requested rect is kept even when the GL call below is skipped because nothing changed.
	m_viewport = rect;
	const int x = rect.left();
	// Rects run top-down while GL counts y from the bottom. With a 480-high target, (0, 0, 320,
	// 240) becomes x 0, y 240, size 320 by 240.
	const int y = targetHeight() - rect.bottom();
	const int w = rect.right() - rect.left();
	const int h = rect.bottom() - rect.top();
	const Rect gl(x, y, x + w, y + h);
	if (gl == GL_State::sm_current.viewportRect)
		return;
	GL_State::sm_current.viewportRect = gl;
	glViewport(x, y, w, h);
}

void GL_Context::setClipRect(const Rect& rect)
{
	flushBatch();
	// Every call switches scissor testing on, and nothing here switches it off.
	GL_State::enable(GL_SCISSOR_TEST);
	const int x = rect.left();
	const int y = targetHeight() - rect.bottom();
	// An inverted rect clamps to zero size, which clips everything away.
	const int w = std::max(0, rect.right() - rect.left());
	const int h = std::max(0, rect.bottom() - rect.top());
	const Rect gl(x, y, x + w, y + h);
	if (gl == GL_State::sm_current.scissorRect)
		return;
	GL_State::sm_current.scissorRect = gl;
	glScissor(x, y, w, h);
}

void GL_Context::setRenderTarget(Texture* target)
{
	flushBatch();
	GL_Texture* texture = nullptr;
	if (target)
	{
		texture = dynamic_cast<GL_Texture*>(target);
		// The target is refused before anything changes; only a GL_Texture with a framebuffer can
		// be drawn into.
		if (!texture || texture->framebufferName() == 0)
			throw GraphicsException(lang::Format("Texture {0} is not a render target", target->getName()));
	}
	// The target is stored before setViewport is called, because its y flip reads the new target's
	// height.
	m_renderTarget = target;
	qglBindFramebuffer(QGL_FRAMEBUFFER, texture ? texture->framebufferName() : EAGLBackbufferFrameBuffer);
	if (texture)
		setViewport(Rect(0, 0, texture->width(), texture->height()));
	else
		setViewport(Rect(0, 0, m_width, m_height));
}

void GL_Context::setPerspectiveProjection(float fov, float zNear, float zFar, float aspect)
{
	math::float4x4 m;
	m.setPerspectiveProjection(fov, zNear, zFar, aspect);
	setProjection(m);
}

void GL_Context::setOrthographicProjection()
{
	setProjection(math::float4x4(1.f));
}

void GL_Context::reset(int width, int height)
{
	// In landscape the given size is swapped. An unchanged size returns without flushing or
	// touching the viewport.
	const bool landscape = m_orientation == ORIENTATION_LANDSCAPE_LEFT || m_orientation == ORIENTATION_LANDSCAPE_RIGHT;
	const int w = landscape ? height : width;
	const int h = landscape ? width : height;
	if (w == m_width && h == m_height)
		return;
	m_width = w;
	m_height = h;
	setViewport(Rect(0, 0, m_width, m_height));
}

void GL_Context::clear(uint32_t color, bool clearColor, bool clearDepth, bool clearStencil)
{
	// glClear honours the scissor box, so the render state's clip rect limits what is cleared.
	setClipRect(m_renderState.clipRect);
	GLbitfield mask = 0;
	if (clearColor)
	{
		float rgba[4];
		// The packed A8R8G8B8 colour is converted into four floats for setClearColor.
		SurfaceFormat(SurfaceFormat::SURFACE_A32B32G32R32F)
			.copyPixels(rgba, SurfaceFormat(), nullptr, SurfaceFormat::SURFACE_A8R8G8B8, &color, SurfaceFormat(),
				nullptr, 1);
		GL_State::setClearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
		mask |= GL_COLOR_BUFFER_BIT;
	}
	if (clearDepth)
	{
		// glClear leaves the depth buffer alone while the depth mask is off. The mask is therefore
		// switched on for the clear and off again afterwards, whatever it was before.
		GL_State::setDepthMask(true);
		mask |= GL_DEPTH_BUFFER_BIT;
	}
	if (clearStencil)
		mask |= GL_STENCIL_BUFFER_BIT;
	if (mask != 0)
		glClear(mask);
	if (clearDepth)
		GL_State::setDepthMask(false);
}

void GL_Context::flipWindingOrder()
{
	flushBatch();
	m_frontFace = m_frontFace == GL_CCW ? GL_CW : GL_CCW;
	GL_State::setFrontFace(m_frontFace);
}

// --- resource factories ------------------------------------------------------

lang::Ptr<Texture> GL_Context::createTexture(int width, int height, int mipLevels, const SurfaceFormat& format,
	UsageFlags usage)
{
	lang::Ptr<GL_Texture> texture =
		new GL_Texture(this, width, height, mipLevels, convertToCompatibleSurfaceFormat(format), usage);
	statistics().textures += 1;
	// Only the top level is counted here; readLevels adds the other levels when a file is loaded.
	statistics().textureBytes += static_cast<int32_t>(texture->format().getMemoryUsage(width, height));
	// Shadowed textures are listed so that hibernateContext and resumeContext can reach them;
	// removeTexture takes them off the list.
	if (isTextureShadowingEnabled())
		m_shadowedTextures.push_back(texture);
	return texture.ptr();
}

lang::Ptr<Image> GL_Context::createImage(int width, int height, int mipLevels, const SurfaceFormat& format,
	UsageFlags usage)
{
	lang::Ptr<GL_Image> image =
		new GL_Image(this, width, height, mipLevels, convertToCompatibleSurfaceFormat(format), usage);
	statistics().images += 1;
	statistics().imageBytes += static_cast<int32_t>(image->format().getMemoryUsage(width, height));
	return image.ptr();
}

namespace
{

/** Reads every level of the reader into target (a texture or an image) through its blt. */
template <class T>
int32_t readLevels(img::ImageReader& reader, T* target, const SurfaceFormat& format)
{
	int32_t extraBytes = 0;
	for (int i = 0; i < reader.mipLevels(); ++i)
	{
		// Width and height are read on each pass through the loop, so every level is read at the
		// size the reader reports for it.
		const int w = reader.surfaceWidth();
		const int h = reader.surfaceHeight();
		const size_t size = format.getMemoryUsage(w, h);
		std::vector<uint8_t> buffer(size, 0);
		// The pitch is the byte size of one row in the target format.
		const int pitch = static_cast<int>(format.getMemoryUsage(w, 1));
		reader.readSurface(buffer.data(), pitch, w, h, format, nullptr, SurfaceFormat());
		target->blt(0, 0, buffer.data(), pitch, i, w, h, format);
		// The factory already counted level 0, so only the higher levels add bytes.
		if (i > 0)
			extraBytes += static_cast<int32_t>(size);
	}
	return extraBytes;
}

} // namespace

lang::Ptr<Texture> GL_Context::createTexture(const std::string& name)
{
	lang::Ptr<io::InputStream> in = new io::BundleInputStream(name);
	img::ImageReader reader(in, io::guessFileFormat(name));
	const int w = reader.surfaceWidth();
	const int h = reader.surfaceHeight();
	// mips is one less than the number of levels in the file, so a file with a single level gives
	// 0.
	const int mips = reader.mipLevels() - 1;
	lang::Ptr<Texture> texture = createTexture(w, h, mips, reader.format(), 2);
	texture->setName(name);
	const SurfaceFormat format = texture->format();
	lang::log::log("GL", __FILE__, __func__, __LINE__, lang::log::INFO,
		"Loading texture %s: %dx%d %s (as %s) mips: %d", name.c_str(), w, h, reader.format().toString(),
		format.toString(), mips);
	statistics().textureBytes += readLevels(reader, texture.ptr(), format);
	return texture;
}

lang::Ptr<Image> GL_Context::createImage(io::InputStream& in, const std::string& name)
{
	// A forwarding stream, so the caller keeps its own.
	lang::Ptr<io::InputStream> source = new io::InputStream(in);
	img::ImageReader reader(source, io::guessFileFormat(name));
	const int w = reader.surfaceWidth();
	const int h = reader.surfaceHeight();
	const int mips = reader.mipLevels() - 1;
	lang::Ptr<Image> image = createImage(w, h, mips, reader.format(), 2);
	Texture* texture = image->getTexture();
	texture->setName(name);
	const SurfaceFormat format = image->format();
	lang::log::log("GL", __FILE__, __func__, __LINE__, lang::log::INFO,
		"Loading image %s: %dx%d %s (as %dx%d %s) mips: %d", name.c_str(), w, h, reader.format().toString(),
		texture->width(), texture->height(), texture->format().toString(), mips);
	statistics().imageBytes += readLevels(reader, image.ptr(), format);
	return image;
}

lang::Ptr<Primitive> GL_Context::createPrimitive(Primitive::PrimType type, const VertexFormat& format,
	int vertices, int indices, UsageFlags usage)
{
	return new GL_Primitive(this, type, format, vertices, indices, usage);
}

Primitive* GL_Context::getDynamicPrimitive(Primitive::PrimType type, const VertexFormat& format, int vertices,
	int indices)
{
	for (const auto& p : m_dynamicPrimitives)
	{
		// The first cached primitive with the same format and type and at least the requested
		// capacity is reused, so a caller may get more room than it asked for.
		if (p->vertexFormat() == format && p->type() == type && p->vertices() >= vertices &&
			p->indices() >= indices)
			return p;
	}
	// Example: 50 vertices and 100 indices create a primitive with room for 64 and 128, which the
	// context keeps for later requests.
	lang::Ptr<GL_Primitive> p = new GL_Primitive(this, type, format, roundUpTo32(vertices),
		roundUpTo32(indices), GL_Primitive::USAGE_CLIENT);
	m_dynamicPrimitives.push_back(p);
	return p;
}

// drawLine2D, fillRect2D and fillCircle2D: GL_Context2D.cpp.

Shader* GL_Context::get2DShader(int index, const char* name)
{
	// Each of the four shaders is created on first use and then kept for as long as the context
	// lives.
	if (!m_2dShaders[index])
		m_2dShaders[index] = createShader(io::PathName(m_shaderPath, name).toString(), 0);
	return m_2dShaders[index];
}

#if defined(QUARRY_GLES2)
Shader* GL_Context::getPlainShader() { return get2DShader(0, "2d-vertexcolor"); }
Shader* GL_Context::getPlainAlphaShader() { return get2DShader(1, "2d-vertexcolor-alpha"); }
Shader* GL_Context::getSpriteShader() { return get2DShader(2, "2d-sprite"); }
Shader* GL_Context::getSpriteAlphaShader() { return get2DShader(3, "2d-sprite-alpha"); }
#else
Shader* GL_Context::getPlainShader() { return get2DShader(0, "sprite-plain"); }
Shader* GL_Context::getPlainAlphaShader() { return get2DShader(1, "sprite-alphaplain"); }
Shader* GL_Context::getSpriteShader() { return get2DShader(2, "sprite"); }
Shader* GL_Context::getSpriteAlphaShader() { return get2DShader(3, "sprite-alpha"); }
#endif

// --- capture, hibernation, snapshots ----------------------------------------

void GL_Context::capture(io::OutputStream& out, io::FileFormat format)
{
	flushBatch();
	const int w = targetWidth();
	const int h = targetHeight();
	const size_t rowBytes = static_cast<size_t>(w) * 4;
	std::vector<uint8_t> read(rowBytes * h, 0);
	std::vector<uint8_t> flipped(rowBytes * h, 0);
	// The whole target size is read, starting at the viewport's left edge and at its bottom edge
	// converted to GL's bottom-up y.
	glReadPixels(m_viewport.left(), h - m_viewport.bottom(), w, h, GL_RGBA, GL_UNSIGNED_BYTE, read.data());
	// GL rows run bottom-up; images run top-down.
	for (int i = 0; i < h; ++i)
		std::memcpy(&flipped[rowBytes * (h - 1 - i)], &read[rowBytes * i], rowBytes);
	img::ImageWriter::write(out, format, flipped.data(), w, h, SurfaceFormat::SURFACE_A8B8G8R8,
		SurfaceFormat::SURFACE_A8B8G8R8);
}

void GL_Context::capture(const std::string& fileName)
{
	lang::Ptr<io::FileOutputStream> out = new io::FileOutputStream(fileName);
	capture(*out, io::guessFileFormat(fileName));
}

lang::Ptr<Image> GL_Context::capture(Image* image)
{
	const int w = targetWidth();
	const int h = targetHeight();
	// The frame arrives as w x h A8B8G8R8 pixels; any other image would be
	// filled from the wrong number of bytes.
	if (image && (image->format() != SurfaceFormat::SURFACE_A8B8G8R8 || image->width() != w ||
		image->height() != h))
		throw GraphicsException(lang::Format("Cannot capture a {0} frame into a {1} {2} image",
			std::to_string(w) + "x" + std::to_string(h),
			std::to_string(image->width()) + "x" + std::to_string(image->height()), image->format().toString()));

	lang::Ptr<io::ByteArrayOutputStream> out = new io::ByteArrayOutputStream(0);
	// The frame is written RAW into memory and then copied into the image with blt.
	capture(*out, io::FileFormat::RAW);
	lang::Ptr<Image> result = image;
	if (!result)
		result = createImage(w, h, 0, SurfaceFormat::SURFACE_A8B8G8R8, 2);
	const SurfaceFormat format = result->format();
	result->blt(0, 0, out->data().data(), static_cast<int>(format.getMemoryUsage(w, 1)), 0, w, h, format);
	return result;
}

void GL_Context::removeTexture(GL_Texture* texture)
{
	// The loop runs backwards so that erasing does not skip the next entry, and every entry for
	// the texture is removed.
	for (size_t i = m_shadowedTextures.size(); i-- > 0;)
		if (m_shadowedTextures[i] == texture)
			m_shadowedTextures.erase(m_shadowedTextures.begin() + static_cast<ptrdiff_t>(i));
}

void GL_Context::hibernateContext()
{
	if (!isTextureShadowingEnabled())
		return;
	// Every unit is unbound in GL and in the state cache together, so the cache holds no names of
	// textures that are about to be freed.
	for (int unit = 0; unit < GL_State::MAX_TEXTURE_UNITS; ++unit)
	{
		GL_State::sm_current.activeTexture = GL_TEXTURE0 + unit;
		glActiveTexture(GL_TEXTURE0 + unit);
		GL_State::sm_current.boundTextures[unit] = 0;
		glBindTexture(GL_TEXTURE_2D, 0);
	}
	GL_State::sm_current.activeTexture = GL_TEXTURE0;
	glActiveTexture(GL_TEXTURE0);
	for (GL_Texture* texture : m_shadowedTextures)
		texture->deallocate();
	// glFinish blocks until GL has completed all the commands issued above.
	glFinish();
}

void GL_Context::resumeContext()
{
	if (!isTextureShadowingEnabled())
		return;
	// Only textures that were listed while shadowing was enabled are restored.
	for (GL_Texture* texture : m_shadowedTextures)
		texture->replayShadows();
	glFinish();
}

void GL_Context::saveCachedState(const std::string& name)
{
	// Only the GL_State cache is copied and no GL call is made; saving again under the same name
	// overwrites the earlier copy.
	m_cachedStates[name] = GL_State::sm_current;
}

void GL_Context::restoreCachedState(const std::string& name)
{
	auto it = m_cachedStates.find(name);
	// An unknown name leaves the cache as it is. Restoring changes only the cache and makes no GL
	// call.
	if (it != m_cachedStates.end())
		GL_State::sm_current = it->second;
}

void GL_Context::resetCachedState()
{
	GL_State::reset();
}

} // GR_GL_NS
} // gr
