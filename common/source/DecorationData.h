#ifndef DECORATIONDATA_H
#define DECORATIONDATA_H

#include <string>

/**
 * Copies of one sprite drawn around a level object at growing angles;
 * owned by the object's record, made by setDecorationObjects.
 */
struct DecorationData
{
	std::string sprite;
	/** Degrees between two copies. */
	float angleIncrement = 0.0f;
	int amount = 0;
	float scale = 1.0f;
};

#endif
