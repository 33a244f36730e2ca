#ifndef GR_GL_GL_CONTEXT_H
#define GR_GL_GL_CONTEXT_H

#include "GL_Headers.h"
#include "GL_State.h"
#include <gr/Context.h>
#include <gr/SortBuffer.h>
#include <lang/Ptr.h>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace gr
{
namespace GR_GL_NS
{

class GL_Primitive;
class GL_Texture;

/**
 * The OpenGL ES graphics context. Built twice from one source (gr::gles2,
 * gr::gles1); the GL context it draws into must be current on the calling
 * thread for its whole life.
 */
class GL_Context : public gr::Context
{
public:
	typedef std::function<void()> PresentCallback;

	/**
	 * Builds the effect shader `key` in place of the effect reader (tests
	 * use it); without one, createShader reads the effect file itself.
	 */
	typedef std::function<lang::Ptr<Shader>(GL_Context* context, const std::string& key,
		const std::string& filePath, int flags)> ShaderLoader;

	GL_Context(int width, int height, OrientationType orientation, PresentCallback present);
	~GL_Context() override;

	lang::Ptr<Shader> createShader(const std::string& name, int flags) override;
	lang::Ptr<Texture> createTexture(const std::string& name) override;
	lang::Ptr<Texture> createTexture(int width, int height, int mipLevels, const SurfaceFormat& format,
		UsageFlags usage) override;
	lang::Ptr<Image> createImage(io::InputStream& in, const std::string& name) override;
	lang::Ptr<Image> createImage(int width, int height, int mipLevels, const SurfaceFormat& format,
		UsageFlags usage) override;
	lang::Ptr<Primitive> createPrimitive(Primitive::PrimType type, const VertexFormat& format,
		int vertices, int indices, UsageFlags usage) override;
	Primitive* getDynamicPrimitive(Primitive::PrimType type, const VertexFormat& format,
		int vertices, int indices) override;

	void drawLine2D(uint32_t color, int x0, int y0, int x1, int y1, int width) override;
	void fillRect2D(uint32_t color, int x, int y, int width, int height) override;
	void fillCircle2D(uint32_t color, int x, int y, int radius) override;

	RenderState2D& getRenderState2D() override { return m_renderState; }
	Rect viewport() const override { return m_viewport; }
	SurfaceFormat surfaceFormat() const override { return SurfaceFormat::SURFACE_B8G8R8; }
	int width() const override { return m_width; }
	int height() const override { return m_height; }
	float time() const override { return m_time; }
	math::float3x4 customModelTransform() const override { return m_customModelTransform; }
	bool customModelTransformEnabled() const override { return m_customModelTransformEnabled; }
	math::float4x4 projectionTransform() const override { return m_projection; }
	math::float2 getFovScaleBias() const override { return m_fovScaleBias; }
	PlatformType platform() const override;
	OrientationType orientation() const override { return m_orientation; }
	bool ready() const override { return true; }
	std::string shaderPath() const override { return m_shaderPath; }

	void setRenderState2D(const RenderState2D& state) override { m_renderState = state; }
	void setViewport(const Rect& rect) override;
	void setClipRect(const Rect& rect) override;
	void setRenderTarget(Texture* target) override;
	void setOrientation(OrientationType orientation) override { m_orientation = orientation; }
	void setFovScaleBias(const math::float2& value) override { m_fovScaleBias = value; }
	void setCustomModelTransform(const math::float3x4& value) override { m_customModelTransform = value; }
	void setCustomModelTransformEnabled(bool enabled) override { m_customModelTransformEnabled = enabled; }
	void setPerspectiveProjection(float fov, float zNear, float zFar, float aspect) override;
	void setOrthographicProjection() override;
	void setProjection(const math::float4x4& projection) override;
	void setTime(float seconds) override { m_time = seconds; }
	void setShaderPath(const std::string& path) override { m_shaderPath = path; }
	void reset(int width, int height) override;
	void present() override;
	void clear(uint32_t color, bool clearColor, bool clearDepth, bool clearStencil) override;
	void capture(const std::string& fileName) override;
	void capture(io::OutputStream& out, io::FileFormat format) override;
	lang::Ptr<Image> capture(Image* image) override;
	void flipWindingOrder() override;
	void flush() override;
	void hibernateContext() override;
	void resumeContext() override;
	void saveCachedState(const std::string& name) override;
	void restoreCachedState(const std::string& name) override;
	void resetCachedState() override;

	/** Removes every entry of texture from the shadowed-texture list. */
	void removeTexture(GL_Texture* texture);

	/** True when the driver's extension string holds name as a whole blank-separated word. */
	static bool isExtensionSupported(const char* name);

	Shader* getPlainShader();
	Shader* getPlainAlphaShader();
	Shader* getSpriteShader();
	Shader* getSpriteAlphaShader();

	/** The render target set with setRenderTarget; null for the screen. */
	Texture* renderTarget() const { return m_renderTarget; }

	/** Triangle-sorting inputs, written by the shaders' parameter setters. */
	std::vector<math::float4x4>& boneMatrices() { return m_boneMatrices; }
	math::float4x4& worldTransform() { return m_worldTransform; }
	math::float4& cameraPosition() { return m_cameraPosition; }
	SortBuffer& sortBuffer() { return m_sortBuffer; }

	/**
	 * Called wherever the 2D batch must reach GL before state changes
	 * (viewport, scissor, render target, clear, capture, present): flushes
	 * the render batcher, then calls the observer set here (tests count
	 * flushes with it).
	 */
	void setBatchFlush(std::function<void()> flush) { m_batchFlush = std::move(flush); }
	void flushBatch();

#if defined(QUARRY_GLES2)
	void setShaderLoader(ShaderLoader loader) { m_shaderLoader = std::move(loader); }
#else
	/** Registers a fixed-function template under its name(), replacing one of the same name. */
	void addShaderTemplate(Shader* shader);
	void setWorldMatrix(const math::float4x4& matrix);
	void setViewMatrix(const math::float4x4& matrix);
	/** Loads view x world x translate(x, y, z) x scale(s), scaleBias = (s, x, y, z). */
	void applyModelViewMatrix(const math::float4& scaleBias);
	void applyViewMatrix();
#endif

private:
	std::vector<math::float4x4> m_boneMatrices;
	math::float4x4 m_worldTransform;
	math::float4 m_cameraPosition;
	SortBuffer m_sortBuffer;
	std::map<std::string, lang::Ptr<Shader>> m_shaders;
	std::vector<lang::Ptr<GL_Primitive>> m_dynamicPrimitives;
	std::map<std::string, GL_State> m_cachedStates;
	RenderState2D m_renderState;
	math::float4x4 m_projection;
	math::float3x4 m_customModelTransform;
	Rect m_viewport;
	int m_width;
	int m_height;
	GLenum m_frontFace;
	bool m_customModelTransformEnabled;
	OrientationType m_orientation;
	// Held, so that a render target released while set cannot leave a dangling pointer.
	lang::Ptr<Texture> m_renderTarget;
	float m_time;
	math::float2 m_fovScaleBias;
	std::string m_shaderPath;
	lang::Ptr<Shader> m_2dShaders[4];
	std::vector<GL_Texture*> m_shadowedTextures;
	PresentCallback m_present;
	std::function<void()> m_batchFlush;
#if defined(QUARRY_GLES2)
	ShaderLoader m_shaderLoader;
#else
	math::float4x4 m_worldMatrix;
	math::float4x4 m_viewMatrix;
	math::float4x4 m_modelViewMatrix;
	bool m_modelViewDirty;
#endif

	/**
	 * Size of what is drawn into: the render target, else the screen. The
	 * height also flips rectangles into GL's bottom-up coordinates.
	 */
	int targetWidth() const;
	int targetHeight() const;
	Shader* get2DShader(int index, const char* name);
	/** The plain shader for a vertex colour (0..255): blending unless it and the alpha factor are opaque. */
	Shader* plainShaderFor(const math::float4& color);
	/** Hands a coloured quad in clip space to the batcher unless it is wholly off screen. */
	void fillQuad2D(uint32_t color, const math::float3* corners);

	GL_Context(const GL_Context&) = delete;
	GL_Context& operator=(const GL_Context&) = delete;
};

/** The format in which textures and images are created from a requested format. */
SurfaceFormat convertToCompatibleSurfaceFormat(const SurfaceFormat& format);

/** A new context; landscape orientations (1 and 3) swap width and height. */
lang::Ptr<Context> GL_createContext(int width, int height, Context::OrientationType orientation,
	std::function<void()> present);

} // GR_GL_NS
} // gr

#endif
