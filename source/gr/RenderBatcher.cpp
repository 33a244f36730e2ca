/*
 * Collects sprites, quads and line segments into vertex arrays and draws each run as one dynamic
 * primitive. A run is broken by any change of image, shader, type, clip rectangle, alpha factor or
 * colour use. render compares each call with the pending batch and flushes on a difference before
 * add appends the vertices. The first add of a batch records its type, shader, image and 2D render
 * state. flush draws and then clears the arrays through a scope guard, while reset drops the
 * pending batch without drawing.
 */
#include <gr/RenderBatcher.h>
#include <gr/Context.h>
#include <gr/ContextObject.h>
#include <gr/Image.h>
#include <gr/Primitive.h>
#include <gr/Shader.h>
#include <gr/Texture.h>
#include <gr/VertexFormat.h>

namespace gr
{

namespace
{

// Two triangles sharing the edge 1-2.
template <class T>
void appendQuad(std::vector<T>& array, const T* corners)
{
	// Six vertices per quad, so the count in draw is six times the number of quads.
	array.push_back(corners[0]);
	array.push_back(corners[1]);
	array.push_back(corners[2]);
	array.push_back(corners[2]);
	array.push_back(corners[1]);
	array.push_back(corners[3]);
}

template <class T>
void appendSegment(std::vector<T>& array, const T* ends)
{
	array.push_back(ends[0]);
	array.push_back(ends[1]);
}

} // namespace

RenderBatcher::RenderBatcher(Context* context)
	: m_type(TYPE_SPRITES), m_context(context), m_flushEnabled(true)
{
}

RenderBatcher::~RenderBatcher()
{
}

void RenderBatcher::render(Type type, Shader* shader, const math::float3* corners, const math::float2* texCoords,
	const math::float4* colors, Image* image)
{
	if (type == TYPE_SPRITES)
		m_context->statistics().sprites += 1;

	if (!m_positions.empty())
	{
		const RenderState2D& state = m_context->getRenderState2D();
		// Colour use must match: a call with colours after calls without them, or the reverse,
		// starts a new batch. The colorSaturation and transform fields are not compared here.
		if (image != m_image.ptr() || shader != m_shader.ptr() || type != m_type ||
			!(state.clipRect == m_state.clipRect) || !(state.alphaFactor == m_state.alphaFactor) ||
			(colors != nullptr) == m_colors.empty())
			flush();
	}
	add(type, shader, corners, texCoords, colors, image);
}

void RenderBatcher::add(Type type, Shader* shader, const math::float3* corners, const math::float2* texCoords,
	const math::float4* colors, Image* image)
{
	// State is captured only when the batch is empty; later calls in the batch rely on render's
	// comparison.
	if (m_positions.empty())
	{
		m_type = type;
		m_shader = shader;
		m_image = image;
		m_state = m_context->getRenderState2D();
	}
	if (type == TYPE_LINES)
	{
		appendSegment(m_positions, corners);
		if (texCoords)
			appendSegment(m_texCoords, texCoords);
		if (colors)
			appendSegment(m_colors, colors);
		return;
	}
	appendQuad(m_positions, corners);
	if (texCoords)
		appendQuad(m_texCoords, texCoords);
	if (colors)
		appendQuad(m_colors, colors);
}

void RenderBatcher::flush()
{
	// When flushing is disabled, or the batch has neither image nor shader, nothing is drawn and
	// the arrays are kept.
	if (!m_flushEnabled || (!m_image && !m_shader))
		return;
	if (m_type == TYPE_SPRITES)
		m_context->statistics().spriteBatches += 1;

	// Whatever happens while drawing, the batch ends here: a batch whose
	// draw failed would otherwise block every later flush, and the quads
	// after it would be drawn with its stale image and state.
	struct EndBatch
	{
		RenderBatcher* batcher;
		~EndBatch() { batcher->clear(); }
	} endBatch{this};

	// While draw runs, any flush reached from inside it returns at once; clear turns flushing back
	// on.
	m_flushEnabled = false;
	draw();
}

void RenderBatcher::draw()
{
	// count is the number of positions; texture coordinates and colours are passed with their own
	// lengths.
	const int count = static_cast<int>(m_positions.size());
	VertexFormat format;
	format.addPosition(VertexFormat::DF_FLOAT3);
	if (!m_texCoords.empty())
		format.addTextureCoordinate(VertexFormat::DF_FLOAT2);
	if (!m_colors.empty())
		format.addDiffuse(VertexFormat::DF_BYTE4);

	Primitive* primitive = m_context->getDynamicPrimitive(
		m_type == TYPE_LINES ? Primitive::PRIM_LINES : Primitive::PRIM_TRIANGLES, format, count, 0);
	{
		ContextObject::Lock lock(primitive, ContextObject::LOCK_WRITE);
		primitive->setVertexData(VertexFormat::DT_POSITION, 0, m_positions.data(), VertexFormat::DF_FLOAT3, count);
		if (!m_texCoords.empty())
			primitive->setVertexData(VertexFormat::DT_TEX0, 0, m_texCoords.data(), VertexFormat::DF_FLOAT2,
				static_cast<int>(m_texCoords.size()));
		// Colours go in as floats 0..255 and are truncated to one byte each.
		if (!m_colors.empty())
			primitive->setVertexData(VertexFormat::DT_DIFFUSE, 0, m_colors.data(), VertexFormat::DF_FLOAT4,
				static_cast<int>(m_colors.size()));
		primitive->setVertexRangeBegin(0);
		primitive->setVertexRangeEnd(count);
	}

	// Clip rectangle, alpha factor and saturation come from the state captured by the batch's
	// first add, not from the current context.
	m_context->setClipRect(m_state.clipRect);

	m_shader->setFloat("ALPHA_FACTOR", m_state.alphaFactor);
	m_shader->setFloat("COLOR_SATURATION", m_state.colorSaturation);
	if (m_image)
		m_shader->setTexture("BASEMAP", m_image->getTexture());

	primitive->setShader(m_shader);
	const int passes = m_shader->begin();

	const math::float4x4 identity(1.f);
	m_shader->setMatrix(Shader::WORLDTM, identity);
	// Only on GLES1 is the view matrix also reset to identity.
	if (m_context->platform() == Context::PLATFORM_GLES1)
		m_shader->setMatrix(Shader::VIEWTM, identity);
	// The batch's 2D transform is applied before the projection, as projectionTransform() *
	// transform.
	m_shader->setMatrix(Shader::PROJTM, m_context->projectionTransform() * m_state.transform);

	for (int i = 0; i < passes; ++i)
	{
		m_shader->beginPass(i);
		primitive->render();
		m_shader->endPass();
	}
	m_shader->end();
}

void RenderBatcher::reset()
{
	m_flushEnabled = false;
	clear();
}

void RenderBatcher::clear()
{
	m_positions.clear();
	m_texCoords.clear();
	m_colors.clear();
	m_image = nullptr;
	m_shader = nullptr;
	// Re-enables flushing after the guard set by flush or reset.
	m_flushEnabled = true;
}

} // gr
