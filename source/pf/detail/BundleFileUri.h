#ifndef PF_DETAIL_BUNDLEFILEURI_H
#define PF_DETAIL_BUNDLEFILEURI_H

#include <string>

namespace pf
{

/**
 * file:// URIs of names under the bundle root. A name is always taken
 * relative to the root (a leading "/" too), and one that climbs out of it
 * with ".." has no URI, so a script cannot point a player anywhere else.
 */
class BundleFileUri
{
public:
	/** False when the name is empty or leaves the root. */
	static bool resolve(const std::string& name, const std::string& root, std::string& uri);
};

} // pf

#endif
