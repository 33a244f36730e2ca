/*
 * Checks GL_Primitive: which draw call render() issues for indexed and unindexed types, and what
 * it adds to the context's statistics. It also covers when vertex and index data go into buffer
 * objects, and how vertex arrays are bound on each GL flavour. GLCallLog records each GL call with
 * its arguments as doubles, so the tests compare draw and upload arguments directly and count
 * calls between clear() points. positionAndColour() gives the layout used throughout: three floats
 * of position and four bytes of colour per vertex.
 */
#include "GLFixture.h"

namespace gltest
{
namespace
{

using gr::Primitive;
using gr::VertexFormat;

class GL_SUITE(PrimitiveTest) : public GLFixture
{
protected:
	VertexFormat positionAndColour()
	{
		VertexFormat f;
		f.addPosition(VertexFormat::DF_FLOAT3).addDiffuse(VertexFormat::DF_BYTE4);
		return f;
	}
};

TEST_F(GL_SUITE(PrimitiveTest), IndexedTrianglesDrawTheIndexRange)
{
	// Four vertices and six indices, kept in client memory.
	lang::Ptr<Primitive> p = context().createPrimitive(Primitive::PRIM_TRIANGLES, positionAndColour(), 4, 6,
		GL_Primitive::USAGE_CLIENT);
	const int indices[6] = {0, 1, 2, 2, 1, 3};
	p->setIndices(0, indices, 6);
	p->render();
	GLCall draw = GLCallLog::last("glDrawElements");
	uint16_t* indexData = nullptr;
	int stride = 0;
	// With client storage, the draw call's last argument is the address of the index array itself,
	// which is read back here.
	p->getIndexDataPtr(&indexData, &stride);
	EXPECT_EQ((std::vector<double>{GL_TRIANGLES, 6, GL_UNSIGNED_SHORT,
				  double(reinterpret_cast<uintptr_t>(indexData))}),
		draw.args);
	// Six indices make 6 / 3 = 2 triangles. The vertex count is the primitive's four vertices, not
	// the six indices.
	EXPECT_EQ(4, context().statistics().vertices);
	EXPECT_EQ(2, context().statistics().triangles);
	EXPECT_EQ(1, context().statistics().drawCalls);
}

TEST_F(GL_SUITE(PrimitiveTest), UnindexedPrimitivesDrawTheVertexRange)
{
	// Type 6 lies past the named types and is drawn as points.
	struct Case
	{
		int type;
		GLenum mode;
	} cases[] = {
		{Primitive::PRIM_LINESTRIP, GL_LINE_STRIP}, {Primitive::PRIM_TRIANGLEFAN, GL_TRIANGLE_FAN},
		{Primitive::PRIM_POINTS, GL_POINTS}, {6, GL_POINTS},
	};
	for (const Case& c : cases)
	{
		context().statistics().reset();
		GLCallLog::clear();
		lang::Ptr<Primitive> p = context().createPrimitive(Primitive::PrimType(c.type), positionAndColour(), 12,
			0, GL_Primitive::USAGE_CLIENT);
		// Range 3..10 of 12 vertices: glDrawArrays starts at 3 and draws 10 - 3 = 7 vertices.
		p->setVertexRangeBegin(3);
		p->setVertexRangeEnd(10);
		p->render();
		EXPECT_EQ((std::vector<double>{double(c.mode), 3, 7}), GLCallLog::last("glDrawArrays").args) << c.type;
		EXPECT_EQ(7, context().statistics().vertices);
		// The triangle count is 7 - 2 = 5 for every type here, points and line strips included.
		EXPECT_EQ(5, context().statistics().triangles);
	}
}

TEST_F(GL_SUITE(PrimitiveTest), BufferObjectsOnlyWithTheExtension)
{
	// With this extension name advertised, the primitive is given buffer objects.
	GLCallLog::setFakeExtensions(realExtensions() + " GL_OES_vertex_buffer_object");
	lang::Ptr<Primitive> p =
		context().createPrimitive(Primitive::PRIM_TRIANGLES, positionAndColour(), 4, 6, 2);
	// One buffer for the indices and two for vertex data, matching the two vertex uploads counted
	// below.
	EXPECT_EQ(3, GLCallLog::count("glGenBuffers"));

	struct Case
	{
		int lockType;
		int indexUploads;
		int vertexUploads;
	} cases[] = {{gr::ContextObject::LOCK_WRITE, 1, 2}, {gr::ContextObject::LOCK_READWRITE, 1, 2},
		{6, 0, 2}, {gr::ContextObject::LOCK_READ, 0, 0}};
	for (const Case& c : cases)
	{
		GLCallLog::clear();
		p->lock(gr::ContextObject::LockType(c.lockType));
		p->unlock();
		int indexUploads = 0;
		int vertexUploads = 0;
		for (const GLCall& call : GLCallLog::find("glBufferData"))
			(call.args[0] == GL_ELEMENT_ARRAY_BUFFER ? indexUploads : vertexUploads) += 1;
		EXPECT_EQ(c.indexUploads, indexUploads) << c.lockType;
		EXPECT_EQ(c.vertexUploads, vertexUploads) << c.lockType;
	}

	// Whole arrays go up: 6 indices of 2 bytes, 4 positions of 12 bytes.
	GLCallLog::clear();
	{
		// The lock ends at the closing brace, and that is where the uploads below happen.
		gr::ContextObject::Lock lock(p, gr::ContextObject::LOCK_WRITE);
	}
	auto uploads = GLCallLog::find("glBufferData");
	ASSERT_EQ(3u, uploads.size());
	EXPECT_EQ(12.0, uploads[0].args[1]);
	EXPECT_EQ(48.0, uploads[1].args[1]);

	GLCallLog::clear();
	p->render();
	// With an index buffer bound, the index argument is offset 0 into it, not an address.
	EXPECT_EQ(0.0, GLCallLog::last("glDrawElements").args[3]);
	// Dropping the last reference deletes all three buffers and clears the cached element-array
	// binding.
	p = nullptr;
	EXPECT_EQ(3, GLCallLog::count("glDeleteBuffers"));
	EXPECT_EQ(0u, GL_State::sm_current.elementArrayBuffer);

	// Without the extension, the same request falls back to client memory and creates no buffers.
	GLCallLog::setFakeExtensions(extensionsWithout(realExtensions(), "GL_OES_vertex_buffer_object"));
	GLCallLog::clear();
	lang::Ptr<Primitive> client =
		context().createPrimitive(Primitive::PRIM_TRIANGLES, positionAndColour(), 4, 6, 2);
	client->lock(gr::ContextObject::LOCK_WRITE);
	client->unlock();
	EXPECT_EQ(0, GLCallLog::count("glGenBuffers"));
	EXPECT_EQ(0, GLCallLog::count("glBufferData"));
	EXPECT_EQ(GL_Primitive::USAGE_CLIENT, static_cast<GL_Primitive*>(client.ptr())->usage());
}

#if defined(QUARRY_GLES2)
TEST_F(GL_SUITE(PrimitiveTest), OnlyAttributesTheProgramUsesAreBound)
{
	lang::Ptr<Primitive> p = context().createPrimitive(Primitive::PRIM_TRIANGLES, positionAndColour(), 3, 0,
		GL_Primitive::USAGE_CLIENT);
	// -1 marks a data type for which the program has no attribute.
	int locations[VertexFormat::DT_SIZE];
	for (int& l : locations)
		l = -1;
	locations[VertexFormat::DT_POSITION] = 0;
	locations[VertexFormat::DT_DIFFUSE] = 1;
	GL_Primitive::setAttributeLocations(locations);
	p->render();
	// The second render has no colour attribute, so only position is bound, giving 2 + 1 = 3
	// pointer calls over both renders.
	locations[VertexFormat::DT_DIFFUSE] = -1;
	p->render();
	GL_Primitive::setAttributeLocations(nullptr);

	auto pointers = GLCallLog::find("glVertexAttribPointer");
	ASSERT_EQ(3u, pointers.size());
	// Position: 3 floats, not normalized; colour: 4 unsigned bytes, normalized.
	EXPECT_EQ((std::vector<double>{0, 3, GL_FLOAT, GL_FALSE, 12}),
		std::vector<double>(pointers[0].args.begin(), pointers[0].args.begin() + 5));
	EXPECT_EQ((std::vector<double>{1, 4, GL_UNSIGNED_BYTE, GL_TRUE, 4}),
		std::vector<double>(pointers[1].args.begin(), pointers[1].args.begin() + 5));
	// Each attribute array enabled for a draw is disabled again afterwards.
	EXPECT_EQ(3, GLCallLog::count("glDisableVertexAttribArray"));
}
#else
TEST_F(GL_SUITE(PrimitiveTest), ClientArraysAreSwitchedOnAndOffAgain)
{
	VertexFormat f = positionAndColour();
	f.addTextureCoordinate(VertexFormat::DF_FLOAT2);
	lang::Ptr<Primitive> p = context().createPrimitive(Primitive::PRIM_TRIANGLES, f, 3, 0,
		GL_Primitive::USAGE_CLIENT);
	// The texture matrix carries this scale and bias. The test expects 0.5 at element 0 and 0.25
	// at element 12, the x scale and x translation slots of GL's column-major layout.
	p->setVertexTextureCoordinateScaleBias(math::float4(0.5f, 0.25f, 0.f, 0.f));
	p->render();
	// Position, colour and texture coordinate arrays are switched on for the draw, and the same
	// three are switched off again.
	EXPECT_EQ(3, GLCallLog::count("glEnableClientState"));
	EXPECT_EQ(3, GLCallLog::count("glDisableClientState"));
	const GLCall colours = GLCallLog::last("glColorPointer");
	// Colours are given as four unsigned bytes with a stride of 4.
	EXPECT_EQ((std::vector<double>{4, GL_UNSIGNED_BYTE, 4}),
		std::vector<double>(colours.args.begin(), colours.args.begin() + 3));
	GLfloat texture[16];
	glMatrixMode(GL_TEXTURE);
	glGetFloatv(GL_TEXTURE_MATRIX, texture);
	glMatrixMode(GL_MODELVIEW);
	EXPECT_EQ(0.5f, texture[0]);
	EXPECT_EQ(0.25f, texture[12]);
	EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
}

TEST_F(GL_SUITE(PrimitiveTest), ColourArraysTakeThePassColourAndSaturation)
{
	// An indexed primitive in buffer objects: GL reads the colours that the
	// current colour and saturation made of every vertex, from client memory.
	GLCallLog::setFakeExtensions(realExtensions() + " GL_OES_vertex_buffer_object");
	// With the extension, usage 0 gives buffer objects, as the next line requires.
	lang::Ptr<Primitive> p = context().createPrimitive(Primitive::PRIM_TRIANGLES, positionAndColour(), 4, 6, 0);
	ASSERT_NE(GL_Primitive::USAGE_CLIENT, static_cast<GL_Primitive*>(p.ptr())->usage());
	const math::float4 colours[4] = {math::float4(255, 0, 0, 255), math::float4(0, 255, 0, 128),
		math::float4(255, 255, 255, 0), math::float4(51, 102, 204, 255)};
	const int indices[6] = {0, 1, 2, 2, 1, 3};
	{
		gr::ContextObject::Lock lock(p, gr::ContextObject::LOCK_WRITE);
		// Colours are given as floats from 0 to 255. The byte pointer at the end shows they are
		// stored as bytes.
		p->setVertexData(VertexFormat::DT_DIFFUSE, 0, colours, VertexFormat::DF_FLOAT4, 4);
		p->setIndices(0, indices, 6);
	}

	// Half alpha, grey: each colour becomes its grey (0.299, 0.587, 0.114 of red, green, blue).
	GL_Primitive::setVertexColorModulation(math::float4(1.f, 1.f, 1.f, 0.5f), 0.f);
	p->render();
	GLCall pointer = GLCallLog::last("glColorPointer");
	// The modulated colours are passed as tightly packed floats from client memory, so the pointer
	// is a real address even though the primitive has buffer objects.
	ASSERT_EQ((std::vector<double>{4, GL_FLOAT, 0}),
		std::vector<double>(pointer.args.begin(), pointer.args.begin() + 3));
	ASSERT_NE(0.0, pointer.args[3]);
	const float* read = reinterpret_cast<const float*>(static_cast<uintptr_t>(pointer.args[3]));
	const float expected[4][4] = {{0.299f, 0.299f, 0.299f, 0.5f}, {0.587f, 0.587f, 0.587f, 0.251f},
		{1.f, 1.f, 1.f, 0.f}, {0.386f, 0.386f, 0.386f, 0.5f}};
	for (int v = 0; v < 4; ++v)
		for (int c = 0; c < 4; ++c)
			EXPECT_NEAR(expected[v][c], read[v * 4 + c], 0.002f) << "vertex " << v << ", channel " << c;

	// White at full saturation: the buffer's own bytes, as before.
	GL_Primitive::setVertexColorModulation(math::float4(1.f, 1.f, 1.f, 1.f), 1.f);
	GLCallLog::clear();
	p->render();
	pointer = GLCallLog::last("glColorPointer");
	// These are bytes from the bound buffer at offset 0.
	EXPECT_EQ((std::vector<double>{4, GL_UNSIGNED_BYTE, 4, 0}), pointer.args);
}
#endif

} // namespace
} // gltest
