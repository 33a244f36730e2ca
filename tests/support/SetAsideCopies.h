#ifndef TESTS_SUPPORT_SETASIDECOPIES_H
#define TESTS_SUPPORT_SETASIDECOPIES_H

#include <filesystem>
#include <string>

namespace testsupport
{

/**
 * How many copies of one file are set aside at most, under the names that
 * players and the README know: FILE.bad, then FILE.bad.1 to FILE.bad.9.
 */
constexpr int SET_ASIDE_NAMES = 10;

/** Where copy index of the file at path goes when it is set aside. */
inline std::string setAsidePath(const std::string& path, int index = 0)
{
	return index == 0 ? path + ".bad" : path + ".bad." + std::to_string(index);
}

/** Removes every set-aside copy of the file at path. */
inline void removeSetAside(const std::string& path)
{
	for (int i = 0; i < SET_ASIDE_NAMES; ++i)
		std::filesystem::remove_all(setAsidePath(path, i));
}

/**
 * Puts a folder (not empty) in each name a copy of the file at path could
 * be set aside under, in place of what was there, so that it cannot be
 * moved aside.
 */
inline void takeSetAsideNames(const std::string& path)
{
	removeSetAside(path);
	for (int i = 0; i < SET_ASIDE_NAMES; ++i)
		std::filesystem::create_directories(setAsidePath(path, i) + "/kept");
}

} // namespace testsupport

#endif
