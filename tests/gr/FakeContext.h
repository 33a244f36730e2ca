#ifndef TESTS_GR_FAKECONTEXT_H
#define TESTS_GR_FAKECONTEXT_H

#include <gr/Context.h>
#include <gr/Image.h>
#include <gr/Shader.h>
#include <gr/Texture.h>
#include <io/InputStream.h>

#include <string>
#include <vector>

namespace grtest
{

/** An image of a given size that draws nothing. */
class SizedImage : public gr::Image
{
public:
	// The format defaults to A8R8G8B8 when only a size is given.
	SizedImage(int width, int height, gr::SurfaceFormat format = gr::SurfaceFormat::SURFACE_A8R8G8B8) :
		m_width(width), m_height(height), m_format(format)
	{
	}
	// Drawing, blitting, clearing and getData do nothing; only the size and format queries return
	// data.
	void draw(gr::Context*, float, float, int, int, int, int, float, float) override {}
	void draw(gr::Context*, float, float, float, float, const math::float2*) override {}
	void draw(gr::Context*, const math::float3*, const math::float2*, gr::Shader*) override {}
	void draw(gr::Context*, const math::float3*, const math::float2*, const math::float4*, gr::Shader*) override {}
	void blt(int, int, const void*, int, int, int, int, const gr::SurfaceFormat&) override {}
	void clear() override {}
	int width() const override { return m_width; }
	int height() const override { return m_height; }
	gr::SurfaceFormat format() const override { return m_format; }
	void getData(void**, int*) override {}

private:
	int m_width;
	int m_height;
	gr::SurfaceFormat m_format;
};

/**
 * A headless context for tests: records scene calls and image loads and
 * stores whatever the setters give it; creates nothing on the GPU.
 */
class FakeContext : public gr::Context
{
public:
	// Public counters, incremented by beginScene and endScene, which tests read directly to check
	// that scenes are paired.
	int beginScenes = 0;
	int endScenes = 0;
	std::vector<std::string> imagesLoaded; // name and the bytes read, "name:bytes"

	lang::Ptr<gr::Shader> createShader(const std::string&, int) override { return nullptr; }
	lang::Ptr<gr::Texture> createTexture(const std::string&) override { return nullptr; }
	lang::Ptr<gr::Texture> createTexture(int, int, int, const gr::SurfaceFormat&, UsageFlags) override { return nullptr; }
	// Reads in 256-byte chunks until read returns zero or less, so the whole stream is consumed.
	// For example, a stream holding "ab" under the name "x" is recorded as "x:ab". The null result
	// means callers get no image back.
	lang::Ptr<gr::Image> createImage(io::InputStream& in, const std::string& name) override
	{
		std::string bytes;
		char buffer[256];
		int n;
		while ((n = in.read(buffer, sizeof buffer)) > 0)
			bytes.append(buffer, size_t(n));
		imagesLoaded.push_back(name + ":" + bytes);
		return nullptr;
	}
	lang::Ptr<gr::Image> createImage(int, int, int, const gr::SurfaceFormat&, UsageFlags) override { return nullptr; }
	lang::Ptr<gr::Primitive> createPrimitive(gr::Primitive::PrimType, const gr::VertexFormat&, int, int, UsageFlags) override
	{
		return nullptr;
	}
	gr::Primitive* getDynamicPrimitive(gr::Primitive::PrimType, const gr::VertexFormat&, int, int) override { return nullptr; }

	void drawLine2D(uint32_t, int, int, int, int, int) override {}
	void fillRect2D(uint32_t, int, int, int, int) override {}
	void fillCircle2D(uint32_t, int, int, int) override {}

	// Returns a reference to the stored state, so tests can change single fields in place without
	// going through setRenderState2D.
	gr::RenderState2D& getRenderState2D() override { return m_state; }
	gr::Rect viewport() const override { return m_viewport; }
	// Fixed values that no setter changes: B8G8R8 surface format, GLES2 platform, and ready always
	// true.
	gr::SurfaceFormat surfaceFormat() const override { return gr::SurfaceFormat::SURFACE_B8G8R8; }
	int width() const override { return m_width; }
	int height() const override { return m_height; }
	float time() const override { return m_time; }
	math::float3x4 customModelTransform() const override { return m_model; }
	bool customModelTransformEnabled() const override { return m_modelEnabled; }
	math::float4x4 projectionTransform() const override { return m_projection; }
	math::float2 getFovScaleBias() const override { return m_fov; }
	PlatformType platform() const override { return PLATFORM_GLES2; }
	OrientationType orientation() const override { return m_orientation; }
	bool ready() const override { return true; }
	std::string shaderPath() const override { return m_shaderPath; }

	void setRenderState2D(const gr::RenderState2D& state) override { m_state = state; }
	void setViewport(const gr::Rect& rect) override { m_viewport = rect; }
	void setClipRect(const gr::Rect&) override {}
	void setRenderTarget(gr::Texture*) override {}
	void setOrientation(OrientationType orientation) override { m_orientation = orientation; }
	void setFovScaleBias(const math::float2& value) override { m_fov = value; }
	void setCustomModelTransform(const math::float3x4& value) override { m_model = value; }
	void setCustomModelTransformEnabled(bool enabled) override { m_modelEnabled = enabled; }
	// Overwrites the stored projection using float4x4's own perspective builder;
	// setOrthographicProjection below simply resets it to identity.
	void setPerspectiveProjection(float fov, float zNear, float zFar, float aspect) override
	{
		m_projection.setPerspectiveProjection(fov, zNear, zFar, aspect);
	}
	void setOrthographicProjection() override { m_projection = math::float4x4(1.f); }
	void setProjection(const math::float4x4& projection) override { m_projection = projection; }
	void setTime(float seconds) override { m_time = seconds; }
	void setShaderPath(const std::string& path) override { m_shaderPath = path; }
	// Only the reported size changes; render state, transforms and time are kept.
	void reset(int width, int height) override
	{
		m_width = width;
		m_height = height;
	}
	void beginScene() override { ++beginScenes; }
	void endScene() override { ++endScenes; }
	void present() override {}
	void clear(uint32_t, bool, bool, bool) override {}
	void capture(const std::string&) override {}
	void capture(io::OutputStream&, io::FileFormat) override {}
	// Hands back the given image without writing anything into it.
	lang::Ptr<gr::Image> capture(gr::Image* image) override { return image; }
	void flipWindingOrder() override {}
	void flush() override {}

private:
	gr::RenderState2D m_state;
	gr::Rect m_viewport;
	// Defaults seen before any setter: a 1024x768 surface, time zero, identity model and
	// projection transforms with the custom model transform off, FOV scale 1 and bias 0,
	// landscape-left orientation.
	int m_width = 1024;
	int m_height = 768;
	float m_time = 0.f;
	math::float3x4 m_model = math::float3x4(1.f);
	bool m_modelEnabled = false;
	math::float4x4 m_projection = math::float4x4(1.f);
	math::float2 m_fov = math::float2(1.f, 0.f);
	OrientationType m_orientation = ORIENTATION_LANDSCAPE_LEFT;
	std::string m_shaderPath;
};

} // grtest

#endif
