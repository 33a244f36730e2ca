#ifndef GR_GL_GL_TEXTURE_H
#define GR_GL_GL_TEXTURE_H

#include "GL_Headers.h"
#include <gr/Texture.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <cstdint>
#include <string>
#include <vector>

namespace gr
{
namespace GR_GL_NS
{

class GL_Context;

/** One recorded upload of a shadowed texture, replayed after hibernation. */
class ShadowingSurfaceData : public lang::Object
{
public:
	ShadowingSurfaceData(int x, int y, const void* data, int pitch, int mipLevel, int width, int height,
		const SurfaceFormat& format);

	int x;
	int y;
	std::vector<uint8_t> data;
	int pitch;
	int mipLevel;
	int width;
	int height;
	SurfaceFormat format;
};

/** The OpenGL ES texture behind every texture, image and render target. */
class GL_Texture : public Texture
{
public:
	/** Usage bits that make the texture a render target (own framebuffer and depth buffer). */
	enum { USAGE_RENDERTARGET = 0x18 };

	GL_Texture(GL_Context* context, int width, int height, int mipLevels, const SurfaceFormat& format,
		int usage);
	~GL_Texture() override;

	/** Only LOCK_READ; anything else throws lang::Exception. */
	void lock(LockType type) override;
	void unlock() override;

	int width() const override { return m_width; }
	int height() const override { return m_height; }
	SurfaceFormat format() const override { return m_format; }

	/**
	 * Uploads width x height packed pixels into a mip level. Uncompressed
	 * data in another format than the texture's is converted first.
	 */
	void blt(int x, int y, const void* data, int pitch, int mipLevel, int width, int height,
		const SurfaceFormat& format) override;
	void clear() override {}
	Rect rect() const override { return Rect(width(), height()); }
	/** Always throws: OpenGL ES cannot read textures back. */
	void getData(void** data, int* pitch) override;
	std::string getName() const override { return m_name; }
	void setName(const std::string& name) override { m_name = name; }

	/** Creates the GL objects (after releasing any); used again by resumeContext. */
	void allocate(GL_Context* context, int width, int height, int mipLevels, const SurfaceFormat& format,
		int usage);
	/** Releases the GL objects and unbinds the texture from every unit. */
	void deallocate();

	/** Replays every recorded upload in order without recording them again. */
	void replayShadows();

	GLuint textureName() const { return m_textureName; }
	GLuint framebufferName() const { return m_framebuffer; }
	int shadowCount() const { return static_cast<int>(m_shadows.size()); }

private:
	GLuint m_textureName;
	GLuint m_framebuffer;
	GLuint m_depthBuffer;
	int m_width;
	int m_height;
	SurfaceFormat m_format;
	std::string m_name;
	int m_locked;
	std::vector<uint8_t> m_readBuffer;
	GL_Context* m_context;
	int m_args[5];
	std::vector<lang::Ptr<ShadowingSurfaceData>> m_shadows;
	bool m_reupload;

	void createRenderTarget();

	GL_Texture(const GL_Texture&) = delete;
	GL_Texture& operator=(const GL_Texture&) = delete;
};

/** GL pixel format and type of a surface format; throws for formats GL cannot take. */
void getGLFormat(const SurfaceFormat& format, GLenum* type, GLenum* glFormat);

} // GR_GL_NS
} // gr

#endif
