#ifndef IO_DETAIL_ROOTPATH_H
#define IO_DETAIL_ROOTPATH_H

#include <string>

namespace io
{
namespace detail
{

/**
 * The normalised full path of a name under a root folder. One leading "/"
 * of the name is ignored; a name that would lead outside the root (an
 * absolute one, or one climbing out with "..") throws io::IOException.
 */
std::string pathUnderRoot(const std::string& root, const std::string& name);

/**
 * The normalised name as pathUnderRoot joins it to the root (no leading
 * "/", no "." or ".." pieces); throws as pathUnderRoot does.
 */
std::string relativeUnderRoot(const std::string& root, const std::string& name);

} // detail
} // io

#endif
