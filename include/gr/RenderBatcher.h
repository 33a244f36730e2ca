#ifndef GR_RENDERBATCHER_H
#define GR_RENDERBATCHER_H

#include <gr/RenderState2D.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <math/float2.h>
#include <math/float3.h>
#include <math/float4.h>
#include <vector>

namespace gr
{

class Context;
class Image;
class Shader;

/**
 * Collects the 2D quads of one context and draws each run that shares
 * image, shader, kind, clip rectangle, alpha factor and colour use as one
 * triangle list in the context's dynamic primitive. The state, shader and
 * image of a batch are those of its first quad.
 */
class RenderBatcher : public lang::Object
{
public:
	enum Type
	{
		/** Two-vertex segments drawn as a line list. */
		TYPE_LINES = 0,
		/** Coloured quads of the context's fills and thick lines. */
		TYPE_SHAPES = 1,
		/** Image quads; counted in the context's statistics. */
		TYPE_SPRITES = 2
	};

	/** The context owns the batcher; the back pointer is plain. */
	explicit RenderBatcher(Context* context);
	~RenderBatcher() override;

	/**
	 * Adds a quad (four corners, two for TYPE_LINES) in clip space, first
	 * flushing the batch when the quad cannot join it. texCoords and colors
	 * (components 0 to 255) may be null; the shader may not; the image may.
	 */
	void render(Type type, Shader* shader, const math::float3* corners, const math::float2* texCoords,
		const math::float4* colors, Image* image);

	/** Draws and empties the batch; a flush requested while one runs returns at once. */
	void flush();
	/** Empties the batch without drawing. */
	void reset();

	/** The image of the pending batch, null when none. */
	Image* getImage() const { return m_image; }

private:
	RenderState2D m_state;
	Type m_type;
	Context* m_context;
	lang::Ptr<Image> m_image;
	lang::Ptr<Shader> m_shader;
	std::vector<math::float3> m_positions;
	std::vector<math::float2> m_texCoords;
	std::vector<math::float4> m_colors;
	bool m_flushEnabled;

	void add(Type type, Shader* shader, const math::float3* corners, const math::float2* texCoords,
		const math::float4* colors, Image* image);
	void draw();
	/** Back to an empty batch; the arrays keep their capacity. */
	void clear();

	RenderBatcher(const RenderBatcher&) = delete;
	RenderBatcher& operator=(const RenderBatcher&) = delete;
};

} // gr

#endif
