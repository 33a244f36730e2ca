/*
 * Checks the util text codecs and SHA-1 hash: Base16 encoding, Base64 decoding of a URL-safe
 * alphabet with optional padding and ignored whitespace, a BaseN<3, 4> coder's round trip, and
 * SHA-1 digests against fixed vectors and OpenSSL's EVP_Digest. The helpers in the anonymous
 * namespace build byte strings from integers, hash through OpenSSL into the same hex form, and
 * make seeded random bytes, so every run repeats the same inputs.
 */
#include <util/Base16.h>
#include <util/Base64.h>
#include <util/BaseN.h>
#include <util/SHA1.h>

#include <lang/Exception.h>

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <random>
#include <string>
#include <vector>

namespace
{

// Casts each int to char, so values above 0x7F such as 0xFB or 0xFF are kept as raw bytes.
std::string bytes(std::initializer_list<int> values)
{
	std::string out;
	for (int v : values)
		out.push_back(static_cast<char>(v));
	return out;
}

// Encodes the OpenSSL digest with Base16, so it compares directly with the upper-case hex that
// SHA1::hash returns; the EXPECT_EQ flags a failed digest call.
std::string opensslSha1(const std::string& data)
{
	unsigned char md[EVP_MAX_MD_SIZE];
	unsigned int len = 0;
	EXPECT_EQ(1, EVP_Digest(data.data(), data.size(), md, &len, EVP_sha1(), nullptr));
	return util::Base16::encode(std::string(reinterpret_cast<char*>(md), len));
}

// A fixed seed per call makes every run hash the same bytes, and each byte is the low 8 bits of
// one generator output.
std::string randomBytes(size_t n, unsigned seed)
{
	std::mt19937 gen(seed);
	std::string out(n, '\0');
	for (char& c : out)
		c = static_cast<char>(gen() & 0xFF);
	return out;
}

} // namespace

TEST(Base16, EncodesUpperCaseHighNibbleFirst)
{
	EXPECT_EQ("00ABFF", util::Base16::encode(bytes({0x00, 0xAB, 0xFF})));
	EXPECT_EQ("0123456789ABCDEF", util::Base16::encode(bytes({0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF})));
	EXPECT_EQ("", util::Base16::encode(""));
}

TEST(Base64, DecodesUrlSafeTextWithOptionalPadding)
{
	struct Case
	{
		const char* text;
		std::string bytes;
	};
	// In "-_8", '-' is 62, '_' is 63 and '8' is 60 in the URL-safe alphabet, so the bits 111110
	// 111111 111100 give the bytes 0xFB and 0xFF, and the two bits left over are dropped.
	const Case cases[] = {
		{"aGk", "hi"},
		{"aGk=", "hi"},
		{"aG k\n", "hi"},
		{"aG\r\nk", "hi"},
		{"-_8", bytes({0xFB, 0xFF})},
		{"", ""},
		{" \n\r", ""},
		{"QUJD", "ABC"},
		{"QUJDRA", "ABCD"},
		{"QUJDRA==", "ABCD"},
		{"aGk=aGk", "hihi"}, // text after "=" starts a new unit
		{"aGk==", "hi"},
		{"Q", ""}, // six bits make no whole byte
		{"AAAA", bytes({0, 0, 0})},
		{"____", bytes({0xFF, 0xFF, 0xFF})},
	};
	for (const Case& c : cases)
		EXPECT_EQ(c.bytes, util::Base64::decode(c.text)) << "input: '" << c.text << "'";
}

TEST(Base64, RejectsCharactersOutsideTheAlphabet)
{
	struct Case
	{
		std::string text;
		const char* message;
	};
	// The reported value is the byte as an unsigned decimal, so 0xC3 reads 195, and the explicit
	// length keeps the embedded NUL inside the input.
	const Case cases[] = {
		{"aGk+", "BaseN::decode: Bad character in input: 43"},
		{"aGk/", "BaseN::decode: Bad character in input: 47"},
		{"aG\tk", "BaseN::decode: Bad character in input: 9"},
		{"aG.k", "BaseN::decode: Bad character in input: 46"},
		{"aGk=\xC3", "BaseN::decode: Bad character in input: 195"},
		{std::string("aG\0k", 4), "BaseN::decode: Bad character in input: 0"},
	};
	for (const Case& c : cases)
	{
		try
		{
			util::Base64::decode(c.text);
			// ADD_FAILURE, unlike FAIL, lets the loop go on to the remaining cases.
			ADD_FAILURE() << "no exception for '" << c.text << "'";
		}
		catch (const lang::Exception& e)
		{
			EXPECT_STREQ(c.message, e.what());
		}
	}
}

TEST(BaseN, EncodeDecodeRoundTripWithPadding)
{
	const util::BaseN<3, 4> coder("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_");
	EXPECT_EQ("aGk=", coder.encode("hi"));
	EXPECT_EQ("aA==", coder.encode("h"));
	EXPECT_EQ("QUJD", coder.encode("ABC"));
	EXPECT_EQ("-_8=", coder.encode(bytes({0xFB, 0xFF})));
	for (size_t n = 0; n < 40; ++n)
	{
		const std::string data = randomBytes(n, static_cast<unsigned>(n));
		const std::string text = coder.encode(data);
		// Every unit is padded to four characters: n = 4 gives (6 / 3) * 4 = 8, and n = 0 gives an
		// empty text.
		EXPECT_EQ((n + 2) / 3 * 4, text.size());
		EXPECT_EQ(data, coder.decode(text)) << "length " << n;
	}
}

TEST(SHA1, PublishedVectors)
{
	EXPECT_EQ("DA39A3EE5E6B4B0D3255BFEF95601890AFD80709", util::SHA1::hash(std::string()));
	EXPECT_EQ("A9993E364706816ABA3E25717850C26C9CD0D89D", util::SHA1::hash(std::string("abc")));
	EXPECT_EQ("84983E441C3BD26EBAAE4AA1F95129E5E54670F1",
		util::SHA1::hash(std::string("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")));
	EXPECT_EQ("34AA973CD4C4DAA4F61EEB2BDBAD27316534016F", util::SHA1::hash(std::string(1000000, 'a')));
}

TEST(SHA1, OverloadsAgree)
{
	const std::string text = "The quick brown fox jumps over the lazy dog";
	const std::vector<char> vec(text.begin(), text.end());
	EXPECT_EQ("2FD4E1C67A2D28FCED849EE1BB76E7391B93EB12", util::SHA1::hash(text));
	EXPECT_EQ(util::SHA1::hash(text), util::SHA1::hash(vec));
	EXPECT_EQ(util::SHA1::hash(text), util::SHA1::hash(text.data(), static_cast<int>(text.size())));
	EXPECT_EQ(util::SHA1::hash(std::string()), util::SHA1::hash(std::vector<char>()));
}

// Every length across the one- and two-block padding boundaries (55/56, 119/120),
// with bytes above 0x7F, against OpenSSL.
TEST(SHA1, MatchesOpenSSLAcrossBlockBoundaries)
{
	for (size_t n = 0; n <= 200; ++n)
	{
		const std::string data = randomBytes(n, 1000 + static_cast<unsigned>(n));
		EXPECT_EQ(opensslSha1(data), util::SHA1::hash(data)) << "length " << n;
	}
	// 100003 is 1562 blocks of 64 bytes plus 35, so many full blocks come before a partial last
	// one.
	const std::string big = randomBytes(100003, 7);
	EXPECT_EQ(opensslSha1(big), util::SHA1::hash(big));
}
