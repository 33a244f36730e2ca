#ifndef GR_RENDERSTATE2D_H
#define GR_RENDERSTATE2D_H

#include <gr/Rect.h>
#include <math/float4x4.h>
#include <cstdint>

namespace gr
{

/**
 * The 2D drawing state a context keeps: images and fills apply the
 * transform fields to what they draw, the batcher applies the clip
 * rectangle, alpha factor, saturation and matrix to each batch.
 * Writers keep rotation in step with angle.
 */
struct RenderState2D
{
	Rect clipRect = Rect(-32000, -32000, 32000, 32000);
	/** m00, m01, m10, m11: cos a, sin a, -sin a, cos a. */
	float rotation[4] = {1.f, 0.f, 0.f, 1.f};
	float translation[2] = {0.f, 0.f};
	float scale[2] = {1.f, 1.f};
	/** Rotation centre relative to the quad's top-left corner, in pixels. */
	float pivot[2] = {0.f, 0.f};
	float auxValues[2] = {0.f, 0.f};
	/** Below 1 forces the alpha sprite shader. */
	float alphaFactor = 1.f;
	float colorSaturation = 1.f;
	/** Radians; exactly 0 selects the unrotated path and rotation is not read. */
	float angle = 0.f;
	/** Quads pass in untransformed pixel coordinates. */
	bool bypassTransform = false;
	/** Multiplied into the projection of every 2D batch. */
	math::float4x4 transform = math::float4x4(1.f);
	bool auxFlag = true;
	int32_t auxInt0 = 1;
	int32_t auxInt1 = 5;
};

} // gr

#endif
