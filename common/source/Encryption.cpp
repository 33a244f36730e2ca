/*
 * Runs AES-256-CBC through OpenSSL in both directions with one routine. It feeds the whole input
 * in a single update and then finishes the cipher, so encrypting adds the padding and decrypting
 * checks and strips it.
 */
#include "Encryption.h"
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <algorithm>
#include <climits>
#include <cstring>

namespace
{

const size_t KEY_SIZE = 32;
const size_t BLOCK_SIZE = 16;

bool runCipher(bool encrypting, const std::vector<unsigned char>& key,
	const std::vector<unsigned char>& input, std::vector<unsigned char>& out)
{
	// OpenSSL takes int lengths, and the output may be up to one block longer than the input, so
	// inputs that could overflow an int are refused.
	if (input.size() > static_cast<size_t>(INT_MAX) - BLOCK_SIZE)
		return false;

	unsigned char fullKey[KEY_SIZE] = {};
	// A key shorter than 32 bytes leaves the rest of fullKey as zero bytes.
	std::memcpy(fullKey, key.data(), std::min(key.size(), KEY_SIZE));
	const unsigned char iv[BLOCK_SIZE] = {};

	// Leaves room for one extra block of padding; for example, 20 bytes encrypt to 32.
	out.resize(input.size() + BLOCK_SIZE);
	int updated = 0;
	int finished = 0;
	EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
	bool ok = context
		&& EVP_CipherInit_ex(context, EVP_aes_256_cbc(), nullptr, fullKey, iv, encrypting ? 1 : 0) == 1
		&& EVP_CipherUpdate(context, out.data(), &updated, input.data(), static_cast<int>(input.size())) == 1
		&& EVP_CipherFinal_ex(context, out.data() + updated, &finished) == 1;
	EVP_CIPHER_CTX_free(context);
	// Wipes the stack copy of the key.
	OPENSSL_cleanse(fullKey, sizeof(fullKey));
	if (!ok)
	{
		// Bad padding is an expected outcome here, not a reason to leave
		// errors queued for whoever asks libcrypto next on this thread.
		ERR_clear_error();
		return false;
	}
	// Trims out to the bytes actually written; when decrypting, this is where the padding is
	// dropped.
	out.resize(static_cast<size_t>(updated) + static_cast<size_t>(finished));
	return true;
}

} // namespace

bool encrypt(const std::vector<unsigned char>& key, const std::vector<unsigned char>& plain,
	std::vector<unsigned char>& out)
{
	return runCipher(true, key, plain, out);
}

bool decrypt(const std::vector<unsigned char>& key, const std::vector<unsigned char>& cipher,
	std::vector<unsigned char>& out)
{
	return runCipher(false, key, cipher, out);
}
