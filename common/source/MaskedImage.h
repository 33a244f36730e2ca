#ifndef MASKEDIMAGE_H
#define MASKEDIMAGE_H

#include <lang/Object.h>
#include <lang/Ptr.h>
#include <math/float4.h>
#include <vector>

namespace game
{
class Sprite;
}
namespace gr
{
class Context;
class Image;
class Shader;
}

/**
 * Textured shapes: a repeating material image seen through the alpha of a
 * mask sprite. Quads are collected during the frame and drawn together in
 * one draw call (per shader pass) with a two-texture shader. The material
 * pattern stays fixed in the world: a shape that moves shows another part
 * of it.
 *
 * One batch holds one material image and one mask sheet; a quad of another
 * pair draws the batch in progress first and starts a new one.
 */
class MaskedImage : public lang::Object
{
public:
	/** Chooses the shader for the context's platform (none for an unknown one). */
	explicit MaskedImage(gr::Context* context);
	~MaskedImage() override;

	/**
	 * Queues one quad: the mask sprite's rectangle placed at (x, y) through
	 * the context's 2D render state, showing image scaled by (scaleX,
	 * scaleY). A quad wholly off screen, or without image or mask, is dropped.
	 */
	void add(float x, float y, gr::Image* image, game::Sprite* mask, float scaleX, float scaleY);
	/** Draws every queued quad and empties the queue; with nothing queued it does nothing. */
	void render();

	// What is queued: six vertices per quad (two triangles).
	const std::vector<math::float4>& positions() const { return m_positions; }
	const std::vector<math::float4>& imageCoordinates() const { return m_imageCoordinates; }
	const std::vector<math::float4>& maskCoordinates() const { return m_maskCoordinates; }
	gr::Image* image() const { return m_image; }
	gr::Image* mask() const { return m_mask; }

private:
	gr::Context* m_context;
	lang::Ptr<gr::Shader> m_shader;
	/** The batch's images, held until it is drawn: the scripts may release their sheets meanwhile. */
	lang::Ptr<gr::Image> m_image;
	lang::Ptr<gr::Image> m_mask;
	std::vector<math::float4> m_positions;
	std::vector<math::float4> m_imageCoordinates;
	std::vector<math::float4> m_maskCoordinates;

	void clear();

	MaskedImage(const MaskedImage&) = delete;
	MaskedImage& operator=(const MaskedImage&) = delete;
};

#endif
