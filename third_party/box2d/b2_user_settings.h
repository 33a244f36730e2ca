// Box2D settings of the game. b2_settings.h includes this file in place of
// its own defaults because the Box2D target defines B2_USER_SETTINGS
// publicly, so Box2D's sources and every user of its headers agree on them.
// Using it needs no edit of Box2D's files; box2d.cmake lists the few edits
// the build makes to them, and why.
#ifndef QUARRY_B2_USER_SETTINGS_H
#define QUARRY_B2_USER_SETTINGS_H

// The tolerance below is set by undoing b2_common.h's definition, so
// b2_common.h has to be read here, from b2_settings.h. Included first on
// its own, it would define its constants after this file and the game's
// value would be lost without a word.
#ifdef B2_COMMON_H
#error "include <box2d/box2d.h> or <box2d/b2_settings.h> before <box2d/b2_common.h>"
#endif

#include <stdarg.h>
#include <stdint.h>

// Box2D's defaults, unchanged.

#define b2_lengthUnitsPerMeter 1.0f
#define b2_maxPolygonVertices 8

struct B2_API b2BodyUserData
{
	b2BodyUserData()
	{
		pointer = 0;
	}

	uintptr_t pointer;
};

struct B2_API b2FixtureUserData
{
	b2FixtureUserData()
	{
		pointer = 0;
	}

	uintptr_t pointer;
};

struct B2_API b2JointUserData
{
	b2JointUserData()
	{
		pointer = 0;
	}

	uintptr_t pointer;
};

B2_API void* b2Alloc_Default(int32 size);
B2_API void b2Free_Default(void* mem);

inline void* b2Alloc(int32 size)
{
	return b2Alloc_Default(size);
}

inline void b2Free(void* mem)
{
	b2Free_Default(mem);
}

B2_API void b2Log_Default(const char* string, va_list args);

inline void b2Log(const char* string, ...)
{
	va_list args;
	va_start(args, string);
	b2Log_Default(string, args);
	va_end(args);
}

// The tuning constants live in b2_common.h, which defines them without
// asking whether they are set already. Reading it here (its guard makes
// b2_settings.h's own include of it a no-op afterwards) lets the game's
// value replace the stock one.
#include <box2d/b2_common.h>

// The game's bodies go to sleep below 0.5 m/s instead of 0.01 m/s: levels
// are judged finished once nothing moves, and slow sliders and rollers
// would otherwise hold that up for many seconds.
#undef b2_linearSleepTolerance
#define b2_linearSleepTolerance 0.5f

// The broad phase's box around a moving body reaches twice its last step's
// travel ahead, not four times: the box query reports every object whose box
// it overlaps, and the levels' queries were made with the shorter reach.
#undef b2_aabbMultiplier
#define b2_aabbMultiplier 2.0f

#endif
