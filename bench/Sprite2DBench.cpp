// One frame of 10,000 sprites of one image through GL_Image::draw and the
// 2D batcher, against the practical limit: a plain loop writing the same
// quads' clip-space positions and texture coordinates into a buffer.
//
// SpritePath is the CPU cost of the sprite and batcher path alone (the batch
// is dropped, not drawn); SpriteFrame adds the flush into the dynamic
// primitive and the driver's draw. Compare SpritePath with MinimalQuadLoop.
#include "GLScreen.h"
#include <gr/Image.h>
#include <gr/RenderBatcher.h>
#include <math/float2.h>
#include <math/float3.h>
#include <benchmark/benchmark.h>
#include <stdexcept>
#include <vector>

namespace
{

const int WIDTH = 1024;
const int HEIGHT = 768;
const int SPRITES = 10000;
const float SIZE = 32.f;

struct Scene
{
	benchsupport::GLScreen screen{QUARRY_BENCH_DATA_DIR, WIDTH, HEIGHT, "data_ipad/shaders"};
	lang::Ptr<gr::gles2::GL_Context>& context = screen.context;
	lang::Ptr<gr::Image> image;
	std::vector<math::float2> positions;

	Scene()
	{
		image = context->createImage(64, 64, 0, gr::SurfaceFormat::SURFACE_A8R8G8B8, 0);
		// Spread over the screen, all visible.
		uint32_t state = 1;
		for (int i = 0; i < SPRITES; ++i)
		{
			state = state * 1103515245u + 12345u;
			const float x = float((state >> 8) % uint32_t(WIDTH - int(SIZE)));
			state = state * 1103515245u + 12345u;
			const float y = float((state >> 8) % uint32_t(HEIGHT - int(SIZE)));
			positions.emplace_back(x, y);
		}
	}
};

Scene& scene()
{
	static Scene s;
	return s;
}

const math::float2 UV[4] = {
	math::float2(0.f, 0.f), math::float2(1.f, 0.f), math::float2(0.f, 1.f), math::float2(1.f, 1.f)};

void drawSprites(Scene& s)
{
	for (const math::float2& p : s.positions)
		s.image->draw(s.context, p.x, p.y, SIZE, SIZE, UV);
}

void BM_SpritePath(benchmark::State& state)
{
	Scene& s = scene();
	for (auto _ : state)
	{
		drawSprites(s);
		s.context->renderBatcher()->reset();
	}
	state.SetItemsProcessed(state.iterations() * SPRITES);
}
BENCHMARK(BM_SpritePath)->Unit(benchmark::kMicrosecond);

void BM_SpriteFrame(benchmark::State& state)
{
	Scene& s = scene();
	s.context->statistics().reset();
	for (auto _ : state)
	{
		drawSprites(s);
		s.context->flush();
	}
	const gr::Context::Statistics& stats = s.context->statistics();
	const double frames = double(state.iterations());
	state.counters["drawCallsPerFrame"] = double(stats.drawCalls) / frames;
	state.counters["batchesPerFrame"] = double(stats.spriteBatches) / frames;
	if (stats.drawCalls != stats.spriteBatches || stats.spriteBatches != int(state.iterations()))
		state.SkipWithError("10,000 sprites of one image did not become one draw call");
	state.SetItemsProcessed(state.iterations() * SPRITES);
}
BENCHMARK(BM_SpriteFrame)->Unit(benchmark::kMicrosecond);

void BM_MinimalQuadLoop(benchmark::State& state)
{
	Scene& s = scene();
	std::vector<math::float3> positions(size_t(SPRITES) * 6);
	std::vector<math::float2> texCoords(size_t(SPRITES) * 6);
	const float kx = 2.f / float(WIDTH);
	const float ky = 2.f / float(HEIGHT);
	for (auto _ : state)
	{
		math::float3* pos = positions.data();
		math::float2* uv = texCoords.data();
		for (const math::float2& p : s.positions)
		{
			const float l = kx * p.x - 1.f;
			const float r = kx * (p.x + SIZE) - 1.f;
			const float t = 1.f - ky * p.y;
			const float b = 1.f - ky * (p.y + SIZE);
			const math::float3 c[4] = {math::float3(l, t, 0.001f), math::float3(r, t, 0.001f),
				math::float3(l, b, 0.001f), math::float3(r, b, 0.001f)};
			pos[0] = c[0];
			pos[1] = c[1];
			pos[2] = c[2];
			pos[3] = c[2];
			pos[4] = c[1];
			pos[5] = c[3];
			uv[0] = UV[0];
			uv[1] = UV[1];
			uv[2] = UV[2];
			uv[3] = UV[2];
			uv[4] = UV[1];
			uv[5] = UV[3];
			pos += 6;
			uv += 6;
		}
		benchmark::DoNotOptimize(positions.data());
		benchmark::DoNotOptimize(texCoords.data());
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(state.iterations() * SPRITES);
}
BENCHMARK(BM_MinimalQuadLoop)->Unit(benchmark::kMicrosecond);

} // namespace
