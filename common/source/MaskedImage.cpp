/*
 * Batches quads of a material image seen through a mask sprite's alpha and draws them with a
 * two-texture shader. add turns the mask's corners through the context's 2D render state into clip
 * space, drops quads wholly off screen, draws the batch in progress when the image or mask sheet
 * changes, and appends six vertices to three parallel arrays. render binds both textures and the
 * matrices, fills a dynamic primitive and draws each shader pass. Once anything is queued, render
 * empties the queue on every path, including a missing shader or primitive.
 */
#include "MaskedImage.h"
#include <game/Sprite.h>
#include <game/SpriteSheet.h>
#include <gr/Context.h>
#include <gr/ContextObject.h>
#include <gr/Image.h>
#include <gr/Primitive.h>
#include <gr/RenderState2D.h>
#include <gr/Shader.h>
#include <gr/Texture.h>
#include <gr/VertexFormat.h>
#include <io/PathName.h>
#include <math/float4x4.h>
#include <algorithm>

namespace
{

/** The size of the texture behind an image, which may be padded beyond the image. */
void textureSize(const gr::Image& image, float* width, float* height)
{
	// Without a texture the image's own size stands in, so the coordinates below assume no
	// padding.
	const gr::Texture* texture = image.getTexture();
	*width = static_cast<float>(texture ? texture->width() : image.width());
	*height = static_cast<float>(texture ? texture->height() : image.height());
}

// Platform values 0 and 2 get the straight-alpha sprite shader, and 1, 3 and 4 get the
// alpha-masked one; any other value yields null, and then the constructor creates no shader and
// render draws nothing.
const char* shaderFor(gr::Context::PlatformType platform)
{
	switch (static_cast<int>(platform))
	{
	case 0:
	case 2:
		return "sprite-straightalpha";
	case 1:
	case 3:
	case 4:
		return "2d-sprite-alpha-masked";
	default:
		return nullptr;
	}
}

} // namespace

MaskedImage::MaskedImage(gr::Context* context) : m_context(context)
{
	if (const char* name = shaderFor(context->platform()))
		m_shader = context->createShader(io::PathName(context->shaderPath(), name).toString(), 0);
}

MaskedImage::~MaskedImage()
{
}

void MaskedImage::add(float x, float y, gr::Image* image, game::Sprite* mask, float scaleX, float scaleY)
{
	// The mask image is the whole sheet the sprite lives in; maskUV below picks out the sprite's
	// own rectangle of it.
	gr::Image* maskImage = mask && mask->getSheet() ? mask->getSheet()->getImage() : nullptr;
	if (!image || !maskImage)
		return;

	const gr::RenderState2D& rs = m_context->getRenderState2D();
	const float W = static_cast<float>(m_context->width());
	const float H = static_cast<float>(m_context->height());
	const float w = static_cast<float>(mask->getWidth());
	const float h = static_cast<float>(mask->getHeight());
	const float mx = static_cast<float>(mask->getPivotX());
	const float my = static_cast<float>(mask->getPivotY());
	// Corners 0 to 3 are top-left, top-right, bottom-left and bottom-right; ORDER below depends on
	// this order.
	const float corners[4][2] = {{0.0f, 0.0f}, {w, 0.0f}, {0.0f, h}, {w, h}};

	math::float4 clip[4];
	float turned[4][2];
	for (int i = 0; i < 4; ++i)
	{
		// The corner turned about the render state's pivot.
		const float dx = corners[i][0] - rs.pivot[0];
		const float dy = corners[i][1] - rs.pivot[1];
		turned[i][0] = rs.rotation[0] * dx + rs.rotation[2] * dy;
		turned[i][1] = rs.rotation[1] * dx + rs.rotation[3] * dy;
		// Subtracting the mask's pivot puts that pivot, not the sprite's corner, at (x, y).
		const float px = x - mx + rs.pivot[0] + rs.translation[0] + turned[i][0];
		const float py = y - my + rs.pivot[1] + rs.translation[1] + turned[i][1];
		// Pixels map to the range -1 to 1 with y flipped. For example, with W = 1024 and scale 1,
		// px = 0 gives -1, px = 512 gives 0 and px = 1024 gives 1.
		clip[i] = math::float4(px * rs.scale[0] * 2.0f / W - 1.0f, 1.0f - py * rs.scale[1] * 2.0f / H, 0.001f, 1.0f);
	}

	float minX = clip[0].x, maxX = clip[0].x, minY = clip[0].y, maxY = clip[0].y;
	for (int i = 1; i < 4; ++i)
	{
		minX = std::min(minX, clip[i].x);
		maxX = std::max(maxX, clip[i].x);
		minY = std::min(minY, clip[i].y);
		maxY = std::max(maxY, clip[i].y);
	}
	// The test uses the bounding box of the four clip corners, so a rotated quad is kept while any
	// part of its box touches the screen. A box whose minimum is exactly 1 is also dropped.
	if (maxY < -1.0f || maxX < -1.0f || minX >= 1.0f || minY >= 1.0f)
		return;

	// The first quad of an empty batch starts the batch without drawing anything.
	if ((m_image || m_mask) && (m_image != image || m_mask != maskImage))
		render();
	m_image = image;
	m_mask = maskImage;

	// The material follows the corners before the render state's translation
	// and scale, so its pattern stays put in that space.
	float imageTextureWidth, imageTextureHeight;
	textureSize(*image, &imageTextureWidth, &imageTextureHeight);
	const float imageWidth = static_cast<float>(image->width());
	const float imageHeight = static_cast<float>(image->height());
	// Dividing by the image size twice and multiplying by the texture size scales x into texture
	// units. With scale 1 and a 256-wide image in a 256-wide texture, su is 1/256, so u grows by 1
	// for every 256 units of x.
	const float su = scaleX * imageTextureWidth / (imageWidth * imageWidth);
	const float sv = scaleY * imageTextureHeight / (imageHeight * imageHeight);

	float maskTextureWidth, maskTextureHeight;
	textureSize(*maskImage, &maskTextureWidth, &maskTextureHeight);
	const float sx0 = static_cast<float>(mask->getPositionInSheetX());
	const float sy0 = static_cast<float>(mask->getPositionInSheetY());

	math::float4 imageUV[4];
	math::float4 maskUV[4];
	for (int i = 0; i < 4; ++i)
	{
		imageUV[i] = math::float4((x + turned[i][0]) * su, (y + turned[i][1]) * sv, 0.0f, 0.0f);
		// The mask coordinates use the unturned corners: the sprite's rectangle in its sheet is
		// sampled as it is, and the rotation lives only in the positions.
		maskUV[i] = math::float4((sx0 + corners[i][0]) / maskTextureWidth, (sy0 + corners[i][1]) / maskTextureHeight,
			0.0f, 0.0f);
	}

	// Two triangles.
	static const int ORDER[6] = {0, 1, 2, 2, 1, 3};
	// The three arrays are pushed together, so index k in each one describes the same vertex.
	for (int corner : ORDER)
	{
		m_positions.push_back(clip[corner]);
		m_imageCoordinates.push_back(imageUV[corner]);
		m_maskCoordinates.push_back(maskUV[corner]);
	}
}

void MaskedImage::render()
{
	if (m_positions.empty())
		return;
	// The queue goes whatever happens to the drawing: a batch that failed
	// must not be drawn again with the next frame's quads.
	struct Clear
	{
		MaskedImage* masked;
		~Clear() { masked->clear(); }
	} clearAfterwards{this};
	if (!m_shader)
		return;

	m_shader->setTexture("BASEMAP", m_image->getTexture());
	m_shader->setTexture("BASEMAP1", m_mask->getTexture());
	m_shader->setFloat("ALPHA_FACTOR", m_context->getRenderState2D().alphaFactor);
	m_shader->setMatrix("PROJTM", m_context->projectionTransform());
	// The returned pass count drives the beginPass loop below; begin is paired with end on both
	// the null-primitive path and the normal path.
	const int passes = m_shader->begin();

	const int count = static_cast<int>(m_positions.size());
	gr::VertexFormat format;
	format.addPosition(gr::VertexFormat::DF_FLOAT3);
	format.addTextureCoordinate(gr::VertexFormat::DF_FLOAT2);
	format.addTextureCoordinate(gr::VertexFormat::DF_FLOAT2);
	gr::Primitive* primitive = m_context->getDynamicPrimitive(gr::Primitive::PRIM_TRIANGLES, format, count, 0);
	// The shader is ended here, and clearAfterwards still empties the queue.
	if (!primitive)
	{
		m_shader->end();
		return;
	}
	{
		// The lock is scoped so the primitive is unlocked before it is rendered.
		gr::ContextObject::Lock lock(primitive, gr::ContextObject::LOCK_WRITE);
		primitive->setVertexPositions(0, m_positions.data(), count);
		primitive->setVertexTextureCoordinates(0, 0, m_imageCoordinates.data(), count);
		primitive->setVertexTextureCoordinates(0, 1, m_maskCoordinates.data(), count);
		primitive->setVertexRangeBegin(0);
		primitive->setVertexRangeEnd(count);
	}

	m_context->setOrthographicProjection();
	primitive->setShader(m_shader);
	// The positions are already in clip space, so the world and view transforms stay at identity.
	const math::float4x4 identity(1.0f);
	m_shader->setMatrix(gr::Shader::WORLDTM, identity);
	m_shader->setMatrix(gr::Shader::VIEWTM, identity);
	for (int i = 0; i < passes; ++i)
	{
		m_shader->beginPass(i);
		primitive->render();
		m_shader->endPass();
	}
	m_shader->end();
}

// Dropping the images also releases the batch's holds on them.
void MaskedImage::clear()
{
	// Emptied, not shrunk: the next frame fills them again.
	m_positions.clear();
	m_imageCoordinates.clear();
	m_maskCoordinates.clear();
	m_image = nullptr;
	m_mask = nullptr;
}
