// Sources written by a test into a bundle folder of its own, the tool's
// output beside them, and a context that decodes the images it is given,
// so that the engine's readers take back what the tool wrote.
#ifndef TESTS_TOOLS_CONTENTFIXTURE_H
#define TESTS_TOOLS_CONTENTFIXTURE_H

#include "game/FakeGraphics.h"
#include "support/TempBundle.h"

#include <gr/SurfaceFormat.h>
#include <img/ImageReader.h>
#include <io/ByteArrayInputStream.h>
#include <io/FileFormat.h>
#include <lang/Exception.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace contenttest
{

/** Images decoded by the engine's reader, kept by name as RGBA bytes. */
class DecodingContext : public gametest::FakeContext
{
public:
	struct Decoded
	{
		int width = 0, height = 0;
		std::vector<uint8_t> pixels;
	};

	std::map<std::string, Decoded> images;

	lang::Ptr<gr::Image> createImage(io::InputStream& in, const std::string& name) override
	{
		img::ImageReader reader(new io::ByteArrayInputStream(in), io::guessFileFormat(name));
		Decoded decoded;
		decoded.width = reader.surfaceWidth();
		decoded.height = reader.surfaceHeight();
		decoded.pixels.resize(static_cast<size_t>(decoded.width) * decoded.height * 4);
		reader.readSurface(decoded.pixels.data(), decoded.width * 4, decoded.width, decoded.height,
			gr::SurfaceFormat::SURFACE_A8B8G8R8, nullptr, gr::SurfaceFormat());
		images[name] = decoded;
		loaded.push_back(name);
		return new gametest::FakeImage(name, decoded.width, decoded.height, decoded.width, decoded.height);
	}
};

/** A bundle root holding "src" (what the test writes) and "out" (what the tool makes). */
class ContentTest : public ::testing::Test
{
protected:
	testsupport::TempBundle bundle;

	ContentTest()
	{
		std::filesystem::create_directories(out());
	}

	std::string src(const std::string& name = "") const { return bundle.path("src/" + name); }
	std::string out(const std::string& name = "") const { return bundle.path("out/" + name); }

	/** Writes a source file and returns its path. */
	std::string source(const std::string& name, const std::string& text) const
	{
		bundle.write("src/" + name, text);
		return src(name);
	}

	/** The text of what f throws, or "no exception". */
	static std::string messageOf(const std::function<void()>& f)
	{
		try
		{
			f();
		}
		catch (const lang::Exception& e)
		{
			return e.what();
		}
		catch (const std::exception& e)
		{
			return e.what();
		}
		return "no exception";
	}
};

/** An SVG document of the given size around the body. */
inline std::string svg(int width, int height, const std::string& body)
{
	return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) + "\" height=\"" +
		std::to_string(height) + "\">" + body + "</svg>\n";
}

} // contenttest

#endif
