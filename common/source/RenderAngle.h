#ifndef COMMON_SOURCE_RENDERANGLE_H
#define COMMON_SOURCE_RENDERANGLE_H

#include <gr/RenderState2D.h>
#include <cmath>

/** Sets the render state's angle and the rotation that goes with it. */
inline void setRenderAngle(gr::RenderState2D& state, float angle)
{
	const float c = std::cos(angle);
	const float s = std::sin(angle);
	state.angle = angle;
	state.rotation[0] = c;
	state.rotation[1] = s;
	state.rotation[2] = -s;
	state.rotation[3] = c;
}

#endif
