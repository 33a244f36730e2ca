#ifndef ENCRYPTION_H
#define ENCRYPTION_H

#include <vector>

// AES-256-CBC with PKCS#7 padding and an all-zero initialisation vector: the
// cipher of the bundle's data files and of the saved Lua files.
//
// The key is taken as 32 bytes: a longer one is cut, a shorter one padded
// with zero bytes. Neither function throws; on failure they return false and
// out holds nothing meaningful. Decryption fails for a length that is not a
// multiple of 16 and for bad padding, which is what a wrong key or damaged
// data usually gives.

/** out becomes the ciphertext: the input rounded up to whole 16-byte blocks, 16 more when it already was. */
bool encrypt(const std::vector<unsigned char>& key, const std::vector<unsigned char>& plain,
	std::vector<unsigned char>& out);

bool decrypt(const std::vector<unsigned char>& key, const std::vector<unsigned char>& cipher,
	std::vector<unsigned char>& out);

#endif
