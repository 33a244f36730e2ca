// Effect files (".fx") and the files they include, read by the OpenGL ES 2.0
// effect parser on a headless Mesa context, the way the context loads a
// shader from the bundle.
//
// Input: the effect text, then the texts of "a.inc", "b.inc" and "c.inc",
// separated by NUL bytes. The GLSL files "v.glsl" and "p.glsl" that passes
// may name are fixed and link together; an include file named as a shader
// reaches the driver's compiler. A bad effect is refused with an exception,
// which must leave nothing half-built behind.
#include "EGLTestContext.h"
#include "ScratchFiles.h"

#include <gr/gl/GL2_Shader.h>
#include <gr/gl/GL_Context.h>
#include <gr/gles2/GL_createContext.h>
#include <io/detail/Roots.h>
#include <lang/Exception.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace
{

const char* const INCLUDES[] = {"fx/a.inc", "fx/b.inc", "fx/c.inc"};

using fuzzsupport::writeFile;

// With its shader cache on, Mesa only checks a shader when the program is
// linked, and Mesa 22.3 then reads freed memory when a vertex shader was
// written for the fragment stage. Compiled at once, such a shader fails
// where the effect names it. No cache files are written either.
struct DriverSettings
{
	DriverSettings() { ::setenv("MESA_SHADER_CACHE_DISABLE", "true", 1); }
};

struct Setup
{
	DriverSettings driver;
	std::string bundle;
	gltest::EGLTestContext egl;
	lang::Ptr<gr::Context> context;

	Setup() : bundle(fuzzsupport::scratchFolder("/tmp/quarry-fuzz-effect-XXXXXX")), egl(2, 64, 64)
	{
		::mkdir((bundle + "/fx").c_str(), 0700);
		io::detail::setBundlePath(bundle);
		writeFile(bundle + "/fx/v.glsl", "attribute vec4 DT_POSITION;\nvoid main() { gl_Position = DT_POSITION; }\n");
		writeFile(bundle + "/fx/p.glsl", "precision mediump float;\nvoid main() { gl_FragColor = vec4(1.0); }\n");
		context = gr::gles2::GL_createContext(64, 64, gr::Context::ORIENTATION_PORTRAIT, [] {});
	}

	static Setup& setup()
	{
		// Made once for the whole run and left to the end of the process.
		static Setup* s = new Setup;
		return *s;
	}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > 64 * 1024)
		return 0;
	Setup& s = Setup::setup();
	const std::string bytes(reinterpret_cast<const char*>(data), size);
	size_t begin = 0;
	for (int file = 0; file < 4; ++file)
	{
		const size_t end = std::min(bytes.find('\0', begin), bytes.size());
		writeFile(s.bundle + "/" + (file == 0 ? "fx/e.fx" : INCLUDES[file - 1]),
			begin < bytes.size() ? bytes.substr(begin, end - begin) : std::string());
		begin = end + 1;
	}
	auto* context = static_cast<gr::gles2::GL_Context*>(s.context.ptr());
	try
	{
		lang::Ptr<gr::gles2::GL_Shader> shader = new gr::gles2::GL_Shader(context, "e", "fx/e.fx", 0);
		// A loaded effect can be drawn with and copied.
		lang::Ptr<gr::Shader> copy = shader->clone();
		const int passes = copy->begin();
		for (int pass = 0; pass < passes; ++pass)
		{
			copy->beginPass(pass);
			copy->endPass();
		}
		copy->end();
	}
	catch (const lang::Exception&)
	{
	}
	return 0;
}
