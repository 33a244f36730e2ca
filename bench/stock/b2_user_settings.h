// The game's Box2D settings with Box2D's stock linear sleep tolerance of
// 0.01 m/s, for the reference pyramid that compares like with like against
// engines built with the stock value. Found before the game's own header
// because bench/physics.cmake puts this folder first.
#ifndef QUARRY_BENCH_STOCK_B2_USER_SETTINGS_H
#define QUARRY_BENCH_STOCK_B2_USER_SETTINGS_H

#include "../../third_party/box2d/b2_user_settings.h"

#undef b2_linearSleepTolerance
#define b2_linearSleepTolerance (0.01f * b2_lengthUnitsPerMeter)

#endif
