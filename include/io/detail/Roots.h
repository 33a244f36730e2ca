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
void setAppdataPath(const std::string& path);

} // detail
} // io

#endif
