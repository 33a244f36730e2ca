#ifndef LUA_LUAFUNCTOR_H
#define LUA_LUAFUNCTOR_H

#include <cstring>

namespace lua
{

/**
 * The object and member function of a bound method, kept as three machine
 * words so that they fit the three light-userdata upvalues of a native
 * closure: the object first, then the member-function pointer's two words.
 */
struct LuaFunctor
{
	void* object;
	void* method[2];

	LuaFunctor() : object(nullptr), method{nullptr, nullptr} {}

	template <class T, class M>
	LuaFunctor(T* obj, M func) : object(static_cast<void*>(obj))
	{
		static_assert(sizeof(M) == sizeof(method), "a member-function pointer is two words");
		std::memcpy(method, &func, sizeof(method));
	}

	/** The object, as the class it was stored from. */
	template <class T>
	T* getObject() const
	{
		return static_cast<T*>(object);
	}

	/** The member function, as the type it was stored from. */
	template <class M>
	M getMethod() const
	{
		static_assert(sizeof(M) == sizeof(method), "a member-function pointer is two words");
		M func;
		std::memcpy(&func, method, sizeof(method));
		return func;
	}
};

} // lua

#endif
