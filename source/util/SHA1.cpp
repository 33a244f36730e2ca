/*
 * Computes a SHA-1 digest over a byte range and returns it through Base16::encode. Full 64-byte
 * blocks go straight from the input to processBlock, which updates the five-word state; the
 * remainder is padded in a local buffer into one or two final blocks.
 */
#include <util/SHA1.h>

#include <util/Base16.h>

#include <cstdint>
#include <cstring>

namespace util
{

namespace
{

uint32_t rol(uint32_t v, int n)
{
	return (v << n) | (v >> (32 - n));
}

void processBlock(uint32_t h[5], const unsigned char* block)
{
	uint32_t w[80];
	for (int i = 0; i < 16; ++i)
		w[i] = uint32_t(block[i * 4]) << 24 | uint32_t(block[i * 4 + 1]) << 16 |
			uint32_t(block[i * 4 + 2]) << 8 | uint32_t(block[i * 4 + 3]);
	for (int i = 16; i < 80; ++i)
		w[i] = rol(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);

	uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
	for (int i = 0; i < 80; ++i)
	{
		uint32_t f, k;
		if (i < 20)
		{
			f = (b & c) | (~b & d);
			k = 0x5A827999u;
		}
		else if (i < 40)
		{
			f = b ^ c ^ d;
			k = 0x6ED9EBA1u;
		}
		else if (i < 60)
		{
			f = (b & c) | (b & d) | (c & d);
			k = 0x8F1BBCDCu;
		}
		else
		{
			f = b ^ c ^ d;
			k = 0xCA62C1D6u;
		}
		const uint32_t t = rol(a, 5) + f + e + k + w[i];
		e = d;
		d = c;
		c = rol(b, 30);
		b = a;
		a = t;
	}
	h[0] += a;
	h[1] += b;
	h[2] += c;
	h[3] += d;
	h[4] += e;
}

} // namespace

std::string SHA1::hash(const void* data, int length)
{
	uint32_t h[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
	const unsigned char* bytes = static_cast<const unsigned char*>(data);
	// A negative length is treated as empty input.
	const size_t size = length > 0 ? static_cast<size_t>(length) : 0;

	size_t pos = 0;
	for (; pos + 64 <= size; pos += 64)
		processBlock(h, bytes + pos);

	// Tail: the remaining bytes, 0x80, zeros, then the bit count in one or two blocks.
	// The count is kept in 64 bits so inputs of 512 MiB and more hash correctly.
	unsigned char tail[128] = {};
	const size_t rest = size - pos;
	if (rest > 0)
		std::memcpy(tail, bytes + pos, rest);
	tail[rest] = 0x80;
	// Eight bytes for the bit count must fit after the 0x80: with 100 bytes, 36 remain, so one
	// block takes 0x80 at 36 and the count 800 in bytes 56 to 63; with 60 remaining, a second
	// block is needed and the count ends at byte 127.
	const size_t tailSize = rest < 56 ? 64 : 128;
	const uint64_t bitCount = uint64_t(size) * 8;
	for (int i = 0; i < 8; ++i)
		tail[tailSize - 1 - i] = static_cast<unsigned char>(bitCount >> (8 * i));
	processBlock(h, tail);
	if (tailSize == 128)
		processBlock(h, tail + 64);

	std::string digest(20, '\0');
	for (int i = 0; i < 20; ++i)
		digest[i] = static_cast<char>(h[i / 4] >> (24 - 8 * (i % 4)));
	return Base16::encode(digest);
}

std::string SHA1::hash(const std::string& bytes)
{
	return hash(bytes.data(), static_cast<int>(bytes.size()));
}

std::string SHA1::hash(const std::vector<char>& bytes)
{
	return hash(bytes.empty() ? nullptr : bytes.data(), static_cast<int>(bytes.size()));
}

} // util
