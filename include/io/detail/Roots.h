#ifndef IO_DETAIL_ROOTS_H
#define IO_DETAIL_ROOTS_H

#include <string>

namespace io
{
namespace detail
{

// The two folders that relative names of io::BundleInputStream and the
// app-data streams are opened under. Both are "." until the application
// shell sets them once at launch, before any other thread starts.

std::string bundlePath();
std::string appdataPath();

void setBundlePath(const std::string& path);

/** Sets the app-data root by its path, and lets go of a folder held by holdAppdataFolder. */
void setAppdataPath(const std::string& path);

/**
 * Holds the app-data root folder that the path set last names, open as
 * descriptor (a copy of it is kept; the caller's stays the caller's): from
 * now on every name under the root is reached from this folder, wherever it
 * is moved and whatever is put at its path, and the path serves messages
 * only. The program that locks its root saves into the folder it holds.
 * False with errno set when no copy could be made; the root is then reached
 * by its path, as without a hold.
 *
 * The copy shares whatever lock the caller's descriptor carries (a flock
 * belongs to the open folder, not to one descriptor of it), so whoever
 * holds a folder lets go of it (releaseAppdataFolder) when its run ends.
 */
bool holdAppdataFolder(int descriptor);

/** Lets go of the folder held by holdAppdataFolder, if any: the root is reached by its path again. */
void releaseAppdataFolder();

/**
 * A new descriptor (close-on-exec) of the held app-data root folder, for
 * the caller to close; -1 when none is held (errno 0) or it could not be
 * copied (errno set).
 */
int heldAppdataFolder();

} // detail
} // io

#endif
