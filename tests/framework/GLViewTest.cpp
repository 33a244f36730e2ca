#include <framework/linux/GLView_linux.h>
#include <gr/GraphicsException.h>
#include <gr/gl/EAGLBackbufferFrameBuffer.h>
#include <gtest/gtest.h>
#include <lang/log.h>
#include <cstdlib>
#include <string>

using framework::GLView;
using gr::Context;

namespace
{

typedef void (*GetIntegerv)(unsigned, int*);
const unsigned FRAMEBUFFER_BINDING = 0x8CA6;

/** A hidden SDL window on the offscreen driver (set by CTest; also when run by hand). */
class GLViewTest : public ::testing::Test
{
protected:
	SDL_Window* window = nullptr;

	void SetUp() override
	{
		setenv("SDL_VIDEODRIVER", "offscreen", 0);
		ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
		SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
		SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
		window = SDL_CreateWindow("test", 0, 0, 1024, 768, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
		ASSERT_NE(window, nullptr) << SDL_GetError();
	}

	void TearDown() override
	{
		if (window)
			SDL_DestroyWindow(window);
		SDL_Quit();
	}

	/** The real SDL contexts, less the renderers listed as missing. */
	static GLView::ContextApi without(std::vector<Context::PlatformType> missing)
	{
		GLView::ContextApi api = GLView::ContextApi::sdl();
		auto real = api.create;
		api.create = [real, missing](SDL_Window* w, Context::PlatformType renderer) -> SDL_GLContext {
			for (Context::PlatformType m : missing)
				if (m == renderer)
					return nullptr;
			return real(w, renderer);
		};
		return api;
	}
};

TEST_F(GLViewTest, RendererWalkTakesTheFirstThatGivesAContext)
{
	const auto ES1 = Context::PLATFORM_GLES1;
	const auto ES2 = Context::PLATFORM_GLES2;
	struct Case
	{
		std::vector<Context::PlatformType> list;
		std::vector<Context::PlatformType> missing;
		int expected; // -1: throws
	};
	const Case cases[] = {
		{{ES2}, {}, 1},
		{{ES1}, {}, 0},
		{{ES2, ES1}, {}, 1},
		{{ES2}, {ES2}, -1},
		{{ES2, ES1}, {ES2}, 0},
		{{}, {}, -1},
		{{ES1, ES2}, {ES1, ES2}, -1},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(testing::Message() << "list of " << c.list.size() << ", expected " << c.expected);
		if (c.expected < 0)
		{
			try
			{
				GLView view(window, 16, false, c.list, without(c.missing));
				ADD_FAILURE() << "no exception";
			}
			catch (const gr::GraphicsException& e)
			{
				EXPECT_STREQ(e.what(), "No renderer was chosen");
			}
			continue;
		}
		GLView view(window, 16, false, c.list, without(c.missing));
		EXPECT_EQ(int(view.selectedRenderer()), c.expected);
		EXPECT_EQ(SDL_GL_GetCurrentContext(), view.context());
	}
}

TEST_F(GLViewTest, ContextThatCannotBeMadeCurrentFailsTheLaunch)
{
	GLView::ContextApi api = GLView::ContextApi::sdl();
	api.makeCurrent = [](SDL_Window*, SDL_GLContext) {
		SDL_SetError("lost the display");
		return false;
	};
	try
	{
		GLView view(window, 16, false, {Context::PLATFORM_GLES2}, api);
		ADD_FAILURE() << "no exception";
	}
	catch (const gr::GraphicsException& e)
	{
		EXPECT_NE(std::string(e.what()).find("lost the display"), std::string::npos) << e.what();
	}
	EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
}

TEST_F(GLViewTest, FramebufferFollowsTheColourBitsAndIsPublished)
{
	struct Case
	{
		int bits;
		unsigned format;
	};
	for (Context::PlatformType renderer : {Context::PLATFORM_GLES1, Context::PLATFORM_GLES2})
	{
		for (Case c : {Case{16, 0x8D62}, Case{24, 0x8D62}, Case{32, 0x8058}})
		{
			SCOPED_TRACE(testing::Message() << "renderer " << renderer << " bits " << c.bits);
			GLView view(window, c.bits, true, {renderer});
			view.layoutSubviews();
			EXPECT_EQ(view.colorFormat(), c.format);
			EXPECT_NE(view.framebuffer(), 0u);
			EXPECT_EQ(EAGLBackbufferFrameBuffer, view.framebuffer());
			EXPECT_EQ(view.backingWidth(), 1024);
			EXPECT_EQ(view.backingHeight(), 768);
		}
	}
}

TEST_F(GLViewTest, LayoutRebuildsOnlyWhenThePixelSizeChanges)
{
	GLView view(window, 16, false, {Context::PLATFORM_GLES2});
	view.layoutSubviews();
	const unsigned first = view.framebuffer();
	view.layoutSubviews();
	EXPECT_EQ(view.framebuffer(), first);

	view.setContentScaleFactor(2);
	view.layoutSubviews();
	EXPECT_EQ(view.backingWidth(), 2048);
	EXPECT_EQ(view.backingHeight(), 1536);
	EXPECT_EQ(EAGLBackbufferFrameBuffer, view.framebuffer());
}

TEST_F(GLViewTest, IncompleteFramebufferIsLoggedAsAnError)
{
	struct Errors : lang::log::Listener
	{
		std::vector<std::string> messages;
		void onLogEvent(const lang::log::Event& e) override
		{
			if (e.priority == lang::log::ERROR)
				messages.push_back(e.message);
		}
	} errors;
	lang::log::addListener(&errors);
	GLView view(window, 16, false, {Context::PLATFORM_GLES2});
	view.layoutSubviews();
	EXPECT_TRUE(errors.messages.empty());
	view.destroyFramebuffer();
	EXPECT_FALSE(view.createFramebuffer(0, 0));
	lang::log::removeListener(&errors);
	ASSERT_EQ(errors.messages.size(), 1u);
	EXPECT_NE(errors.messages[0].find("not complete"), std::string::npos) << errors.messages[0];
}

TEST_F(GLViewTest, PresentingLeavesTheRenderersContextAndBindingAsTheyWere)
{
	for (Context::PlatformType renderer : {Context::PLATFORM_GLES1, Context::PLATFORM_GLES2})
	{
		GLView view(window, 16, false, {renderer});
		view.layoutSubviews();
		auto getIntegerv = reinterpret_cast<GetIntegerv>(SDL_GL_GetProcAddress("glGetIntegerv"));
		int before = -1, after = -1;
		getIntegerv(FRAMEBUFFER_BINDING, &before);
		view.present();
		EXPECT_EQ(SDL_GL_GetCurrentContext(), view.context()) << "renderer " << renderer;
		getIntegerv(FRAMEBUFFER_BINDING, &after);
		EXPECT_EQ(after, before) << "renderer " << renderer;
		EXPECT_EQ(view.readPixels().size(), size_t(1024 * 768 * 4));
	}
}

} // namespace
