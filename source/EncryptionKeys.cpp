/*
 * Builds each 32-byte key on first request by letting its fill routine write into a zeroed buffer,
 * then hands out that same vector.
 */
#include "EncryptionKeys.h"
#include "EncryptionKeyBytes.h"

namespace
{

const int KEY_SIZE = 32;

std::vector<unsigned char> buildKey(void (*fill)(volatile unsigned char*))
{
	std::vector<unsigned char> key(KEY_SIZE);
	fill(key.data());
	return key;
}

} // namespace

const std::vector<unsigned char>& getStaticKey()
{
	// A function-local static is initialised once, even with concurrent first callers, so fill
	// runs only on the first call.
	static const std::vector<unsigned char> key = buildKey(fillStaticKey);
	return key;
}

const std::vector<unsigned char>& getVariableKey()
{
	static const std::vector<unsigned char> key = buildKey(fillVariableKey);
	return key;
}
