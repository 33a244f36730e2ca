/*
 * Checks encrypt and decrypt as AES-256-CBC with a zero IV and padding to whole 16-byte blocks,
 * comparing against openssl known answers. It then covers the rejection of bad lengths and wrong
 * keys, the cutting or padding of keys to 32 bytes, and the two built-in keys. Both calls report
 * failure by returning false and write their result into the output vector, which bytes and hex
 * help build and compare.
 */
#include "Encryption.h"
#include "EncryptionKeys.h"
#include <gtest/gtest.h>
#include <cctype>
#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<unsigned char>;

Bytes bytes(const std::string& text)
{
	return Bytes(text.begin(), text.end());
}

Bytes hex(const std::string& text)
{
	Bytes out;
	// Reads two hex digits at a time and drops a lone last digit.
	for (size_t i = 0; i + 1 < text.size(); i += 2)
		out.push_back(static_cast<unsigned char>(std::stoi(text.substr(i, 2), nullptr, 16)));
	return out;
}

// Exactly 32 characters, the AES-256 key size, so no cutting or padding applies.
const Bytes KEY = bytes("TestKey0123456789abcdefghijklmno");

// Expected ciphertexts from
//   printf '%s' PLAIN | openssl enc -aes-256-cbc -K <hex of KEY> -iv 00000000000000000000000000000000
// which also shows the sizes: 0 -> 16, 16 -> 32, 17 -> 32, 43 -> 48.
struct KnownAnswer
{
	std::string plain;
	std::string cipher;
};

const KnownAnswer KNOWN_ANSWERS[] = {
	{"", "743374937ce27c671fbeaaa95445e0d1"},
	{"0123456789abcdef", "60ca9ff1b3edef74db2b3a780238134a6ba60c4d90f3f218c28ea1dc1b1a8b20"},
	{"0123456789abcdefg", "60ca9ff1b3edef74db2b3a780238134a56d46b9b117b52d1b686618b13d0c1c9"},
	{"The quick brown fox jumps over the lazy dog",
		"b32daf41146c0c06a64f4f16f57e30ebb74c42407930b1919cd373bea08eb6a06881399be45c036d5965fd6999b54364"},
};

TEST(Encryption, MatchesOpensslAndDecryptsBack)
{
	for (const KnownAnswer& k : KNOWN_ANSWERS)
	{
		Bytes cipher;
		ASSERT_TRUE(encrypt(KEY, bytes(k.plain), cipher)) << k.plain;
		EXPECT_EQ(hex(k.cipher), cipher) << k.plain;

		// Prefilled so the check shows that decrypt replaces the output instead of appending to
		// it.
		Bytes plain = {'s', 't', 'a', 'l', 'e'};
		ASSERT_TRUE(decrypt(KEY, cipher, plain)) << k.plain;
		EXPECT_EQ(bytes(k.plain), plain);
	}
}

TEST(Encryption, DecryptRejectsBadLengthsAndWrongKeys)
{
	Bytes out;
	// 15 bytes, no bytes, and 48 + 1 bytes are all not whole 16-byte blocks.
	EXPECT_FALSE(decrypt(KEY, Bytes(15, 0x41), out));
	EXPECT_FALSE(decrypt(KEY, Bytes(), out));
	EXPECT_FALSE(decrypt(KEY, hex(KNOWN_ANSWERS[3].cipher + "00"), out));

	// One key byte off: the padding check fails for almost every input and
	// the plaintext never comes back.
	Bytes wrongKey = KEY;
	// Flips the lowest bit of the last key byte.
	wrongKey[31] ^= 0x01;
	int accepted = 0;
	for (int length = 0; length < 200; ++length)
	{
		Bytes plain(length);
		for (int i = 0; i < length; ++i)
			plain[i] = static_cast<unsigned char>(i * 31 + length);
		Bytes cipher;
		ASSERT_TRUE(encrypt(KEY, plain, cipher));
		if (decrypt(wrongKey, cipher, out))
		{
			++accepted;
			EXPECT_NE(plain, out);
		}
	}
	// A wrong key can pass the padding check by chance, so a few acceptances are allowed, but each
	// must give different bytes.
	EXPECT_LE(accepted, 10);
}

TEST(Encryption, KeysAreCutOrPaddedTo32Bytes)
{
	Bytes plain = bytes("short key");

	// openssl enc with -K 54656e4279746573313000...00 (the 10 bytes and 22 zeros).
	Bytes shortKey = bytes("TenBytes10");
	Bytes cipher;
	ASSERT_TRUE(encrypt(shortKey, plain, cipher));
	// The 10-byte key is padded with zeros to 32 bytes, so the explicitly padded key must decrypt
	// the result.
	EXPECT_EQ(hex("c2b30ea59ee9f250b22e2e2c137408d0"), cipher);
	Bytes padded = shortKey;
	padded.resize(32, 0);
	Bytes out;
	ASSERT_TRUE(decrypt(padded, cipher, out));
	EXPECT_EQ(plain, out);

	// Bytes past the 32nd are ignored, so this 40-byte key gives the same ciphertext as KEY.
	Bytes longKey = KEY;
	for (unsigned char c : bytes("EXTRA-8B"))
		longKey.push_back(c);
	ASSERT_EQ(40u, longKey.size());
	ASSERT_TRUE(encrypt(longKey, bytes(KNOWN_ANSWERS[3].plain), cipher));
	EXPECT_EQ(hex(KNOWN_ANSWERS[3].cipher), cipher);
	ASSERT_TRUE(decrypt(longKey, cipher, out));
	EXPECT_EQ(bytes(KNOWN_ANSWERS[3].plain), out);
}

TEST(EncryptionKeys, AreTwoStable32CharacterKeys)
{
	for (const Bytes* key : {&getStaticKey(), &getVariableKey()})
	{
		ASSERT_EQ(32u, key->size());
		for (unsigned char c : *key)
			EXPECT_TRUE(std::isalnum(c)) << int(c);
	}
	// Each getter returns the same object on every call.
	EXPECT_EQ(&getStaticKey(), &getStaticKey());
	EXPECT_EQ(&getVariableKey(), &getVariableKey());
}

} // namespace
