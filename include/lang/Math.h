#ifndef LANG_MATH_H
#define LANG_MATH_H

namespace lang
{

/** Numeric constants shared by the engine. */
class Math
{
public:
	static constexpr float PI = 3.14159274f;
};

} // lang

#endif
