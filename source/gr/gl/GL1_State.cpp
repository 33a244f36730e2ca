// The fixed-function half of the OpenGL ES 1.1 state cache.
#include "GL_State.h"
#include <cstring>

namespace gr
{
namespace gles1
{

// Keeps one cached copy per matrix slot and issues no GL call at all when the slot already holds
// the same 16 floats.
void GL_State::loadMatrixf(const float* m)
{
	GL_State& c = sm_current;
	int index = 0;
	// Slot 0 covers model-view and any other mode, 1 is projection, and 2 plus the active unit
	// holds texture matrices; for example, texture mode on unit 1 uses slot 3.
	if (c.requestedMatrixMode == GL_PROJECTION)
		index = 1;
	else if (c.requestedMatrixMode == GL_TEXTURE)
		index = 2 + activeTextureUnit();
	if (std::memcmp(c.matrices[index].m, m, sizeof(float) * 16) == 0)
		return;
	std::memcpy(c.matrices[index].m, m, sizeof(float) * 16);
	// glMatrixMode is only issued once a matrix is known to differ, so requesting a mode costs
	// nothing by itself.
	if (c.matrixMode != c.requestedMatrixMode)
	{
		c.matrixMode = c.requestedMatrixMode;
		glMatrixMode(c.matrixMode);
	}
	// Our matrices are row-major; GL takes columns.
	float t[16];
	// Transposes the matrix; for example, m[1] (row 0, column 1) lands in t[4].
	for (int r = 0; r < 4; ++r)
		for (int col = 0; col < 4; ++col)
			t[col * 4 + r] = m[r * 4 + col];
	glLoadMatrixf(t);
}

void GL_State::setClientActiveTexture(int unit)
{
	// Out-of-range units are ignored, which also keeps clientFlag's texCoordArrayEnabled index in
	// range.
	if (unit < 0 || unit >= MAX_TEXTURE_UNITS)
		return;
	GLenum wanted = GL_TEXTURE0 + unit;
	if (sm_current.clientActiveTexture != wanted)
	{
		sm_current.clientActiveTexture = wanted;
		glClientActiveTexture(wanted);
	}
}

namespace
{

// Maps a client array to its cached enable flag, where texture coordinates are tracked per
// client-active unit. Unknown arrays give null, so both callers then issue no GL call.
bool* clientFlag(GLenum array)
{
	GL_State& c = GL_State::sm_current;
	switch (array)
	{
	case GL_VERTEX_ARRAY: return &c.vertexArrayEnabled;
	case GL_NORMAL_ARRAY: return &c.normalArrayEnabled;
	case GL_COLOR_ARRAY: return &c.colorArrayEnabled;
	case GL_POINT_SIZE_ARRAY_OES: return &c.pointSizeArrayEnabled;
	case GL_TEXTURE_COORD_ARRAY: return &c.texCoordArrayEnabled[c.clientActiveTexture - GL_TEXTURE0];
	default: return nullptr;
	}
}

} // namespace

void GL_State::enableClientState(GLenum array)
{
	bool* flag = clientFlag(array);
	if (flag && !*flag)
	{
		*flag = true;
		glEnableClientState(array);
	}
}

void GL_State::disableClientState(GLenum array)
{
	bool* flag = clientFlag(array);
	if (flag && *flag)
	{
		*flag = false;
		glDisableClientState(array);
	}
}

} // gles1
} // gr
