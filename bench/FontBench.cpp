// System-font labels on an OpenGL ES 2.0 context (headless Mesa): 1,000
// distinct short labels rendered, uploaded and drawn, against 1,000 cached
// labels drawn, against 1,000 draws of one sprite image of the same size.
// Each batch ends with the context's flush and glFinish, so the GPU's part
// (Mesa's own threads) is inside the time, which is therefore wall-clock
// time. "per_label" is the time of one label (or sprite).
#include "EGLTestContext.h"

#include <game/LabelPool.h>
#include <game/SystemFont.h>
#include <gr/gles2/GL_createContext.h>
#include <io/detail/Roots.h>

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

const int WIDTH = 1024;
const int HEIGHT = 768;
const int LABELS = 1000;
const int GREEN = 0x00FF00FF;

struct Scene
{
	gltest::EGLTestContext egl{2, WIDTH, HEIGHT};
	lang::Ptr<gr::Context> context;

	Scene()
	{
		io::detail::setBundlePath(QUARRY_DATA_DIR);
		context = gr::gles2::GL_createContext(WIDTH, HEIGHT, gr::Context::ORIENTATION_PORTRAIT, [] {});
		context->setShaderPath("data_ipad/shaders");
	}

	void finish()
	{
		context->flush();
		glFinish();
	}
};

Scene& scene()
{
	static Scene s;
	return s;
}

// Short texts like a score or a menu line; one distinct set per batch.
std::vector<std::string> texts(int batch)
{
	std::vector<std::string> result;
	for (int i = 0; i < LABELS; ++i)
		result.push_back(std::to_string(batch) + ":" + std::to_string(i));
	return result;
}

float column(int i) { return float((i * 97) % (WIDTH - 120)); }
float row(int i) { return float((i * 31) % (HEIGHT - 30)); }

void perLabel(benchmark::State& state)
{
	state.counters["per_label"] = benchmark::Counter(double(state.iterations()) * LABELS,
		benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_RenderDistinctLabels(benchmark::State& state)
{
	Scene& s = scene();
	game::SystemFont font(s.context, "DejaVuSans", 16, GREEN, 0);
	int batch = 0;
	for (auto _ : state)
	{
		state.PauseTiming();
		game::LabelPool::get().clear();
		const std::vector<std::string> batchTexts = texts(batch++);
		state.ResumeTiming();
		for (int i = 0; i < LABELS; ++i)
			font.drawString(s.context, batchTexts[size_t(i)], column(i), row(i), game::Anchor());
		s.finish();
	}
	perLabel(state);
}

void BM_DrawCachedLabels(benchmark::State& state)
{
	Scene& s = scene();
	game::SystemFont font(s.context, "DejaVuSans", 16, GREEN, 0);
	game::LabelPool::get().clear();
	const std::vector<std::string> batchTexts = texts(0);
	for (int i = 0; i < LABELS; ++i)
		font.drawString(s.context, batchTexts[size_t(i)], column(i), row(i), game::Anchor());
	s.finish();
	if (game::LabelPool::get().labelCount() != size_t(LABELS))
	{
		state.SkipWithError("the labels do not all fit the cache");
		return;
	}
	for (auto _ : state)
	{
		for (int i = 0; i < LABELS; ++i)
			font.drawString(s.context, batchTexts[size_t(i)], column(i), row(i), game::Anchor());
		s.finish();
	}
	perLabel(state);
}

// What a sprite costs: a source rectangle of an image of a label's size,
// either all from one sheet image (one batch) or each from its own image,
// as every label has its own.
void BM_DrawSpriteImage(benchmark::State& state)
{
	Scene& s = scene();
	const int w = 40;
	const int h = 19;
	std::vector<lang::Ptr<gr::Image>> images;
	std::vector<uint8_t> pixels(size_t(w) * h * 4, 0x80);
	for (int i = 0; i < (state.range(0) ? LABELS : 1); ++i)
	{
		images.push_back(s.context->createImage(w, h, 0, gr::SurfaceFormat::SURFACE_A8B8G8R8, 0));
		images.back()->blt(0, 0, pixels.data(), w * 4, 0, w, h, gr::SurfaceFormat::SURFACE_A8B8G8R8);
	}
	for (auto _ : state)
	{
		for (int i = 0; i < LABELS; ++i)
			images[size_t(i) % images.size()]->draw(s.context, column(i), row(i), 0, 0, w, h, float(w), float(h));
		s.finish();
	}
	perLabel(state);
}

BENCHMARK(BM_RenderDistinctLabels)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawCachedLabels)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawSpriteImage)->ArgName("ownImages")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
