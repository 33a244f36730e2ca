#ifndef GAME_TRANSFORM_H
#define GAME_TRANSFORM_H

#include <math/float3x4.h>

namespace game
{

/**
 * Placement of a sprite's corners. Without the 3D flag only the upper
 * 2 x 2 block and the translation of the first two rows apply, and z is 0.
 */
struct Transform
{
	math::float3x4 matrix = math::float3x4(1.f);
	bool is3D = false;
};

} // game

#endif
