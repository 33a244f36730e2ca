/*
 * Decodes text through one constant BaseN instance, built once from its alphabet and shared by all
 * calls.
 */
#include <util/Base64.h>

namespace util
{

const BaseN<3, 4> Base64::sm_impl("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_");

std::string Base64::decode(const std::string& text)
{
	return sm_impl.decode(text);
}

} // util
