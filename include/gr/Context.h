#ifndef GR_CONTEXT_H
#define GR_CONTEXT_H

#include <gr/Primitive.h>
#include <gr/Rect.h>
#include <gr/RenderBatcher.h>
#include <gr/RenderState2D.h>
#include <gr/SurfaceFormat.h>
#include <gr/VertexFormat.h>
#include <io/FileFormat.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <math/float2.h>
#include <math/float3x4.h>
#include <math/float4.h>
#include <math/float4x4.h>
#include <cstdint>
#include <string>

namespace io
{
class InputStream;
class OutputStream;
}

namespace gr
{

class BaseTexture;
class Image;
class Shader;
class Texture;

/**
 * The graphics context: creates the GPU resources, draws 2D batches, keeps
 * the render-target size, orientation, projection and clock. Exactly one
 * exists; it and every resource are used on the main thread only.
 * Colours are 0xAARRGGBB.
 */
class Context : public lang::Object
{
public:
	enum PlatformType
	{
		PLATFORM_GLES1 = 0,
		PLATFORM_GLES2 = 1
	};

	/** Landscape orientations (1 and 3) swap the context's width and height. */
	enum OrientationType
	{
		ORIENTATION_PORTRAIT = 0,
		ORIENTATION_LANDSCAPE_LEFT = 1,
		ORIENTATION_PORTRAIT_UPSIDEDOWN = 2,
		ORIENTATION_LANDSCAPE_RIGHT = 3
	};

	/** Bit set handed unchanged to the created object; images loaded from files pass 2. */
	typedef int UsageFlags;

	/** Counters that only grow until reset(); the game core resets them every frame. */
	struct Statistics
	{
		int32_t counter0 = 0;
		int32_t counter1 = 0;
		int32_t vertices = 0;
		int32_t triangles = 0;
		int32_t drawCalls = 0;
		int32_t sprites = 0;
		int32_t spriteBatches = 0;
		int32_t textureBytes = 0;
		int32_t textures = 0;
		int32_t imageBytes = 0;
		int32_t images = 0;

		void reset();
	};

	/** Scope guard: beginScene() now, endScene() at the end of the scope; holds a reference meanwhile. */
	class RenderScene
	{
	public:
		explicit RenderScene(Context* context);
		~RenderScene();

		RenderScene(const RenderScene&) = delete;
		RenderScene& operator=(const RenderScene&) = delete;

	private:
		lang::Ptr<Context> m_context;
	};

	Context();
	~Context() override;

	/** Shader for a path name; the back end caches shaders by name. */
	virtual lang::Ptr<Shader> createShader(const std::string& name, int flags) = 0;
	/** Texture from an image file in the bundle. */
	virtual lang::Ptr<Texture> createTexture(const std::string& name) = 0;
	virtual lang::Ptr<Texture> createTexture(int width, int height, int mipLevels, const SurfaceFormat& format,
		UsageFlags usage) = 0;
	/** Always throws gr::GraphicsException. */
	virtual lang::Ptr<BaseTexture> createCubeTexture(const std::string& name);
	/** Decodes an image file with all its mip levels. */
	virtual lang::Ptr<Image> createImage(io::InputStream& in, const std::string& name) = 0;
	virtual lang::Ptr<Image> createImage(int width, int height, int mipLevels, const SurfaceFormat& format,
		UsageFlags usage) = 0;
	virtual lang::Ptr<Primitive> createPrimitive(Primitive::PrimType type, const VertexFormat& format,
		int vertices, int indices, UsageFlags usage) = 0;
	/** A pooled primitive with room for at least the counts; reused by later calls. */
	virtual Primitive* getDynamicPrimitive(Primitive::PrimType type, const VertexFormat& format,
		int vertices, int indices) = 0;

	virtual void begin2D() {}
	virtual void end2D() {}
	virtual void drawLine2D(uint32_t color, int x0, int y0, int x1, int y1, int width) = 0;
	virtual void drawLine2D(uint32_t /*color*/, const int* /*points*/, int /*count*/, int /*width*/) {}
	virtual void drawCircle2D(uint32_t /*color*/, int /*x*/, int /*y*/, int /*radius*/, int /*segments*/) {}
	virtual void fillTriangle2D(uint32_t /*color*/, int /*x0*/, int /*y0*/, int /*x1*/, int /*y1*/,
		int /*x2*/, int /*y2*/) {}
	virtual void fillRect2D(uint32_t color, int x, int y, int width, int height) = 0;
	virtual void fillCircle2D(uint32_t color, int x, int y, int radius) = 0;
	virtual void texturizeTriangle2D(Image* /*image*/, const math::float4& /*uv*/, int /*x0*/, int /*y0*/,
		int /*x1*/, int /*y1*/, int /*x2*/, int /*y2*/) {}
	virtual void texturizeRect2D(Image* /*image*/, const math::float4& /*uv*/, int /*x*/, int /*y*/,
		int /*width*/, int /*height*/) {}
	virtual void texturizeCircle2D(Image* /*image*/, const math::float4& /*uv*/, int /*x*/, int /*y*/,
		int /*radius*/) {}

	/** The context's 2D state, read and written in place. */
	virtual RenderState2D& getRenderState2D() = 0;
	virtual Rect viewport() const = 0;
	virtual SurfaceFormat surfaceFormat() const = 0;
	virtual int width() const = 0;
	virtual int height() const = 0;
	/** Accumulated time in seconds. */
	virtual float time() const = 0;
	virtual math::float3x4 customModelTransform() const = 0;
	virtual bool customModelTransformEnabled() const = 0;
	virtual math::float4x4 projectionTransform() const = 0;
	virtual math::float2 getFovScaleBias() const = 0;
	virtual PlatformType platform() const = 0;
	virtual OrientationType orientation() const = 0;
	/** The frame loop advances time and updates the game only when true. */
	virtual bool ready() const = 0;
	virtual std::string shaderPath() const = 0;

	/** Copies the whole state in; does not flush the batcher. */
	virtual void setRenderState2D(const RenderState2D& state) = 0;
	virtual void setViewport(const Rect& rect) = 0;
	virtual void setClipRect(const Rect& rect) = 0;
	/** Null: the screen. */
	virtual void setRenderTarget(Texture* target) = 0;
	virtual void setWireframeEnabled(bool) {}
	virtual void setOrientation(OrientationType orientation) = 0;
	virtual void setFovScaleBias(const math::float2& value) = 0;
	virtual void setCustomModelTransform(const math::float3x4& value) = 0;
	virtual void setCustomModelTransformEnabled(bool enabled) = 0;
	virtual void setPerspectiveProjection(float fov, float zNear, float zFar, float aspect) = 0;
	/** Identity projection: 2D drawing maps to clip space itself. */
	virtual void setOrthographicProjection() = 0;
	virtual void setProjection(const math::float4x4& projection) = 0;
	virtual void setTime(float seconds) = 0;
	virtual void setShaderPath(const std::string& path) = 0;
	/** New render-target size (swapped in landscape); a change resets the viewport to the whole target. */
	virtual void reset(int width, int height) = 0;
	virtual void beginScene() {}
	virtual void endScene() {}
	virtual void reloadShaders() {}
	/** Flushes the batcher and presents the frame. */
	virtual void present() = 0;
	virtual void clear(uint32_t color, bool clearColor, bool clearDepth, bool clearStencil) = 0;
	virtual void capture(const std::string& fileName) = 0;
	virtual void capture(io::OutputStream& out, io::FileFormat format) = 0;
	/** Reads the frame back into image, or into a new A8B8G8R8 image when null, and returns it. */
	virtual lang::Ptr<Image> capture(Image* image) = 0;
	virtual void flipWindingOrder() = 0;
	/** Draws what the batcher holds. */
	virtual void flush() = 0;
	virtual void hibernateContext() {}
	virtual void resumeContext() {}
	virtual void saveCachedState(const std::string& /*name*/) {}
	virtual void restoreCachedState(const std::string& /*name*/) {}
	virtual void resetCachedState() {}

	/**
	 * createImage over the named file under the bundle root. The file is
	 * closed when the call returns, also when it throws; io::IOException
	 * from opening and every exception of createImage pass to the caller.
	 */
	lang::Ptr<Image> createImagefromBundle(const std::string& name);

	bool isTextureShadowingEnabled() const { return m_textureShadowing; }

	Statistics& statistics() { return m_statistics; }
	const Statistics& statistics() const { return m_statistics; }

	/** The 2D batcher every image and 2D fill of this context draws through. */
	RenderBatcher* renderBatcher() const { return m_renderBatcher; }

private:
	Statistics m_statistics;
	lang::Ptr<RenderBatcher> m_renderBatcher;
	bool m_textureShadowing;
};

} // gr

#endif
