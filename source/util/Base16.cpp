/*
 * Encodes bytes through one constant BaseN instance, built once from its alphabet and shared by
 * all calls.
 */
#include <util/Base16.h>

namespace util
{

const BaseN<1, 2> Base16::sm_impl("0123456789ABCDEF");

std::string Base16::encode(const std::string& bytes)
{
	return sm_impl.encode(bytes);
}

} // util
