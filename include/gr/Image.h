#ifndef GR_IMAGE_H
#define GR_IMAGE_H

#include <gr/ContextObject.h>
#include <gr/SurfaceFormat.h>
#include <math/float2.h>
#include <math/float3.h>
#include <math/float4.h>

namespace gr
{

class Context;
class Shader;
class Texture;

/** A picture drawn through its context's 2D batcher. */
class Image : public ContextObject
{
public:
	Image() : ContextObject(CLASSID_IMAGE) {}

	/** Source rectangle in texture pixels, drawn at (x, y) with size dstWidth x dstHeight. */
	virtual void draw(Context* context, float x, float y, int srcX, int srcY, int srcWidth, int srcHeight,
		float dstWidth, float dstHeight) = 0;
	/** Quad at (x, y) of width x height; uv for the corners top-left, top-right, bottom-left, bottom-right. */
	virtual void draw(Context* context, float x, float y, float width, float height, const math::float2* uv) = 0;
	/** Four corners in pixels, drawn without the 2D transform; a null shader picks a sprite shader. */
	virtual void draw(Context* context, const math::float3* corners, const math::float2* uv, Shader* shader) = 0;
	/** As above with per-corner colours (0 to 255 each), or none when colors is null. */
	virtual void draw(Context* context, const math::float3* corners, const math::float2* uv,
		const math::float4* colors, Shader* shader) = 0;
	virtual void blt(int x, int y, const void* data, int pitch, int mipLevel, int width, int height,
		const SurfaceFormat& format) = 0;
	virtual void clear() = 0;
	virtual int width() const = 0;
	virtual int height() const = 0;
	virtual SurfaceFormat format() const = 0;
	virtual void getData(void** data, int* pitch) = 0;
	/** The texture that stores the pixels; none in the base. */
	virtual Texture* getTexture() const;
};

} // gr

#endif
