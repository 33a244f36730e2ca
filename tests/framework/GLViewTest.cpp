/*
 * Tests the SDL-backed GL view against a hidden 1024 by 768 window that each test creates and
 * destroys. They cover the walk through requested renderers, with an injected ContextApi that
 * fails chosen ones, and a launch whose context cannot be made current. Other tests check the
 * framebuffer's colour format, size and global publication, rebuilding on size changes and the
 * logging of an incomplete framebuffer. Presenting is checked through the GL call log to draw one
 * textured quad a frame with no pixel copy, and captures are compared byte for byte with a
 * renderbuffer of the same format.
 */
#include "GLCallLog.h"
#include <framework/linux/GLView_linux.h>
#include <GLES2/gl2.h>
#include <gr/GraphicsException.h>
#include <gr/gl/EAGLBackbufferFrameBuffer.h>
#include <gtest/gtest.h>
#include <lang/log.h>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <string>

using framework::GLView;
using gltest::GLCallLog;
using gr::Context;

namespace
{

/** Framebuffer calls of the context's API (OES names on OpenGL ES 1.1). */
struct FramebufferApi
{
	// Loaded at run time by name, because the names differ between the two renderers.
	void (*genFramebuffers)(GLsizei, GLuint*);
	void (*bindFramebuffer)(GLenum, GLuint);
	void (*deleteFramebuffers)(GLsizei, const GLuint*);
	void (*genRenderbuffers)(GLsizei, GLuint*);
	void (*bindRenderbuffer)(GLenum, GLuint);
	void (*deleteRenderbuffers)(GLsizei, const GLuint*);
	void (*renderbufferStorage)(GLenum, GLenum, GLsizei, GLsizei);
	void (*framebufferRenderbuffer)(GLenum, GLenum, GLenum, GLuint);

	explicit FramebufferApi(Context::PlatformType renderer)
	{
		// On GLES1, for example, glGenFramebuffers is looked up as glGenFramebuffersOES.
		const std::string suffix = renderer == Context::PLATFORM_GLES1 ? "OES" : "";
		auto get = [&](auto& f, const char* name) {
			// decltype of the parameter is a reference type, so the reference is stripped to get
			// the function pointer type to cast to.
			f = reinterpret_cast<std::remove_reference_t<decltype(f)>>(SDL_GL_GetProcAddress((name + suffix).c_str()));
			// A failed ASSERT here only returns from the lambda: the failure is recorded and the
			// remaining lookups still run.
			ASSERT_NE(f, nullptr) << name;
		};
		get(genFramebuffers, "glGenFramebuffers");
		get(bindFramebuffer, "glBindFramebuffer");
		get(deleteFramebuffers, "glDeleteFramebuffers");
		get(genRenderbuffers, "glGenRenderbuffers");
		get(bindRenderbuffer, "glBindRenderbuffer");
		get(deleteRenderbuffers, "glDeleteRenderbuffers");
		get(renderbufferStorage, "glRenderbufferStorage");
		get(framebufferRenderbuffer, "glFramebufferRenderbuffer");
	}
};

/**
 * Fills the bound framebuffer with 4-pixel columns of every 8-bit level, a
 * different one in each channel, so every value a colour buffer of 5, 6 or
 * 8 bits can hold is written and read back.
 */
void drawLevels(int width, int height)
{
	glEnable(GL_SCISSOR_TEST);
	// A 1024-pixel width gives 256 columns, one of each level; column 3, for example, covers x 12
	// to 15 with red 3, green 252 and blue 21 out of 255.
	for (int i = 0; i * 4 < width; ++i)
	{
		const int level = i % 256;
		glScissor(i * 4, 0, 4, height);
		glClearColor(float(level) / 255.f, float(255 - level) / 255.f, float((level * 7) % 256) / 255.f, 1.f);
		glClear(GL_COLOR_BUFFER_BIT);
	}
	// Later clears then cover the whole buffer again.
	glDisable(GL_SCISSOR_TEST);
}

/** A hidden SDL window on the offscreen driver (set by CTest; also when run by hand). */
class GLViewTest : public ::testing::Test
{
protected:
	SDL_Window* window = nullptr;

	void SetUp() override
	{
		// The last argument 0 keeps any driver already set in the environment.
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
		// The wrapper returns a null context for each listed renderer, as if it were unsupported,
		// and passes the rest to the real SDL create; it captures by value so it outlives this
		// call.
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
	// expected is the chosen renderer as an int (1 for GLES2, 0 for GLES1 here): with GLES2
	// missing from {GLES2, GLES1} the walk falls through to 0, and an empty list throws.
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
		// The chosen context is left current.
		EXPECT_EQ(SDL_GL_GetCurrentContext(), view.context());
	}
}

TEST_F(GLViewTest, ContextThatCannotBeMadeCurrentFailsTheLaunch)
{
	GLView::ContextApi api = GLView::ContextApi::sdl();
	// Fails every attempt and sets an SDL error, which the thrown message must carry.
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
	// No context is left current once the launch fails.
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
		// 16 and 24 bits expect the same colour format and 32 bits another.
		for (Case c : {Case{16, 0x8D62}, Case{24, 0x8D62}, Case{32, 0x8058}})
		{
			SCOPED_TRACE(testing::Message() << "renderer " << renderer << " bits " << c.bits);
			GLView view(window, c.bits, true, {renderer});
			view.layoutSubviews();
			EXPECT_EQ(view.colorFormat(), c.format);
			EXPECT_NE(view.framebuffer(), 0u);
			// The view's framebuffer is published in the global, and at scale 1 its size is the
			// window's.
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
	// Same pixel size, so the framebuffer keeps its name.
	view.layoutSubviews();
	EXPECT_EQ(view.framebuffer(), first);

	// Scale 2 doubles 1024 by 768 to 2048 by 1536, and the global follows the rebuilt framebuffer.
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
			// Only errors are collected, so other log output cannot upset the count.
			if (e.priority == lang::log::ERROR)
				messages.push_back(e.message);
		}
	} errors;
	lang::log::addListener(&errors);
	GLView view(window, 16, false, {Context::PLATFORM_GLES2});
	view.layoutSubviews();
	EXPECT_TRUE(errors.messages.empty());
	view.destroyFramebuffer();
	// A 0 by 0 framebuffer is incomplete: creation returns false and logs one error.
	EXPECT_FALSE(view.createFramebuffer(0, 0));
	// Removed before the ASSERT, which could return early and leave a stack object registered.
	lang::log::removeListener(&errors);
	ASSERT_EQ(errors.messages.size(), 1u);
	EXPECT_NE(errors.messages[0].find("not complete"), std::string::npos) << errors.messages[0];
}

TEST_F(GLViewTest, PresentDrawsTheFramebufferTextureWithoutACopy)
{
	for (Context::PlatformType renderer : {Context::PLATFORM_GLES1, Context::PLATFORM_GLES2})
	{
		SCOPED_TRACE(testing::Message() << "renderer " << renderer);
		GLView view(window, 16, false, {renderer});
		view.layoutSubviews();
		ASSERT_TRUE(view.presenting());
		// Layout leaves the view's framebuffer bound, so this red clear is the frame that is
		// presented.
		glClearColor(1.f, 0.f, 0.f, 1.f);
		glClear(GL_COLOR_BUFFER_BIT);
		int before = -1, after = -1;
		glGetIntegerv(GL_FRAMEBUFFER_BINDING, &before);

		// Counts from here on cover only the three presents.
		GLCallLog::clear();
		for (int frame = 0; frame < 3; ++frame)
			view.present();
		// The frame stays on the GPU: nothing read back, nothing uploaded.
		for (const char* copy : {"glReadPixels", "glTexImage2D", "glTexSubImage2D", "glCopyTexImage2D",
				 "glCopyTexSubImage2D"})
			EXPECT_EQ(GLCallLog::count(copy), 0) << copy;
		// One quad a frame, from the framebuffer's own colour texture.
		EXPECT_EQ(GLCallLog::count("glDrawArrays"), 3);
		EXPECT_EQ(GLCallLog::count("glBindTexture"), 3);
		// The second argument of glBindTexture is the texture name, which must be the
		// framebuffer's colour texture.
		for (const gltest::GLCall& bind : GLCallLog::find("glBindTexture"))
			EXPECT_EQ(bind.args[1], double(view.colorTexture()));

		// Presenting leaves the renderer's context and binding as they were.
		EXPECT_EQ(SDL_GL_GetCurrentContext(), view.context());
		glGetIntegerv(GL_FRAMEBUFFER_BINDING, &after);
		EXPECT_EQ(after, before);

		// Screen captures still read the framebuffer (the log sees the view's calls).
		const std::vector<uint8_t> pixels = view.readPixels();
		EXPECT_EQ(GLCallLog::count("glReadPixels"), 1);
		ASSERT_EQ(pixels.size(), size_t(1024 * 768 * 4));
		EXPECT_EQ(std::vector<uint8_t>(pixels.begin(), pixels.begin() + 4), (std::vector<uint8_t>{255, 0, 0, 255}));
	}
}

// A screen capture reads what a colour renderbuffer of the same format would
// have held: byte for byte, with the flip to top row first.
TEST_F(GLViewTest, CapturesAreTheBytesOfARenderbufferOfTheSameFormat)
{
	for (Context::PlatformType renderer : {Context::PLATFORM_GLES1, Context::PLATFORM_GLES2})
	{
		for (int bits : {16, 32})
		{
			SCOPED_TRACE(testing::Message() << "renderer " << renderer << " bits " << bits);
			GLView view(window, bits, false, {renderer});
			view.layoutSubviews();
			const int w = view.backingWidth(), h = view.backingHeight();
			drawLevels(w, h);
			// Row 0 of a capture is the top: mark it.
			glEnable(GL_SCISSOR_TEST);
			// In GL the top row is h − 1; painting it blue lets the test check that row 0 of a
			// capture is the top.
			glScissor(0, h - 1, w, 1);
			glClearColor(0.f, 0.f, 1.f, 1.f);
			glClear(GL_COLOR_BUFFER_BIT);
			glDisable(GL_SCISSOR_TEST);
			const std::vector<uint8_t> capture = view.readPixels();

			// Builds a reference renderbuffer in the view's colour format and draws the same
			// levels, without the mark, to get the bytes that format would store.
			FramebufferApi fb(renderer);
			GLuint framebuffer = 0, renderbuffer = 0;
			fb.genFramebuffers(1, &framebuffer);
			fb.genRenderbuffers(1, &renderbuffer);
			fb.bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
			fb.bindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
			fb.renderbufferStorage(GL_RENDERBUFFER, view.colorFormat(), w, h);
			fb.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
			drawLevels(w, h);
			std::vector<uint8_t> expected(size_t(w) * size_t(h) * 4);
			glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, expected.data());
			// The view's framebuffer is rebound before the temporary objects are deleted, so the
			// view is left as it was.
			fb.bindFramebuffer(GL_FRAMEBUFFER, view.framebuffer());
			fb.deleteFramebuffers(1, &framebuffer);
			fb.deleteRenderbuffers(1, &renderbuffer);

			ASSERT_EQ(capture.size(), expected.size());
			const size_t row = size_t(w) * 4;
			EXPECT_EQ(std::vector<uint8_t>(capture.begin(), capture.begin() + 4), (std::vector<uint8_t>{0, 0, 255, 255}));
			// The rows below the mark, bottom row last.
			size_t differ = 0;
			for (int y = 1; y < h; ++y)
				differ += std::memcmp(&capture[size_t(y) * row], &expected[size_t(h - 1 - y) * row], row) != 0;
			EXPECT_EQ(differ, 0u);
		}
	}
}

} // namespace
