#ifndef GR_GL_GL_IMAGE_H
#define GR_GL_GL_IMAGE_H

#include "GL_Headers.h"
#include <gr/Image.h>
#include <gr/Texture.h>
#include <lang/Ptr.h>

namespace gr
{
namespace GR_GL_NS
{

class GL_Context;

/**
 * A picture kept in a texture of its context. The texture may be larger
 * than the image (OpenGL ES 1.1 without an NPOT extension rounds it up to
 * powers of two); width() and height() stay the requested size.
 */
class GL_Image : public Image
{
public:
	GL_Image(GL_Context* context, int width, int height, int mipLevels, const SurfaceFormat& format,
		int usage);
	~GL_Image() override;

	// Sprite quads go to the context's 2D batcher in clip space; quads wholly
	// off screen are dropped. The context argument is not used: an image
	// always draws with the context that created it.
	void draw(Context* context, float x, float y, int srcX, int srcY, int srcWidth, int srcHeight,
		float dstWidth, float dstHeight) override;
	void draw(Context* context, float x, float y, float width, float height, const math::float2* uv) override;
	void draw(Context* context, const math::float3* corners, const math::float2* uv, Shader* shader) override;
	void draw(Context* context, const math::float3* corners, const math::float2* uv,
		const math::float4* colors, Shader* shader) override;

	void lock(LockType type) override { m_texture->lock(type); }
	void unlock() override { m_texture->unlock(); }
	void blt(int x, int y, const void* data, int pitch, int mipLevel, int width, int height,
		const SurfaceFormat& format) override;
	void clear() override {}
	int width() const override { return m_width; }
	int height() const override { return m_height; }
	SurfaceFormat format() const override { return m_texture->format(); }
	void getData(void** data, int* pitch) override { m_texture->getData(data, pitch); }
	Texture* getTexture() const override { return m_texture; }

	/** The texture size for an image: powers of two where the driver needs them. */
	static void textureSize(int width, int height, int* textureWidth, int* textureHeight);

	/**
	 * Culling in clip space of rotated and corner-given quads and of the
	 * context's 2D shapes (the unrotated path in placeQuad drops quads
	 * touching the bottom border, keeps those touching the top one).
	 */
	static bool isOnScreen(const math::float3* corners, int count);

private:
	GL_Context* m_context;
	lang::Ptr<Texture> m_texture;
	int m_width;
	int m_height;

	/** The four corners of a quad under the 2D state, in clip space; false when culled. */
	bool placeQuad(float x, float y, float width, float height, math::float3* corners) const;
	/** The sprite shader for the transformed draws: alpha textures and alpha factors below 1 blend. */
	Shader* transformedShader();
};

} // GR_GL_NS
} // gr

#endif
