#ifndef UTIL_BASEN_H
#define UTIL_BASEN_H

#include <lang/Exception.h>
#include <lang/Format.h>

#include <cstdint>
#include <string>

namespace util
{

/**
 * Block coder that maps groups of BYTES bytes to CHARS characters of an alphabet
 * (Base16 is BaseN<1, 2>, Base64 is BaseN<3, 4>).
 */
template <int BYTES, int CHARS>
class BaseN
{
public:
	/** Bits carried by one character. */
	static const int sm_encodedBlockSize = BYTES * 8 / CHARS;

	/** A group of bits, most significant first. */
	struct Unit
	{
		int bits = 0;
		uint64_t value = 0;
	};

	explicit BaseN(const std::string& alphabet) :
		m_alphabet(alphabet)
	{
		for (int32_t& r : m_reverse)
			r = -1;
		for (size_t i = 0; i < m_alphabet.size(); ++i)
			m_reverse[static_cast<unsigned char>(m_alphabet[i])] = static_cast<int32_t>(i);
	}

	std::string encode(const std::string& bytes) const
	{
		std::string out;
		out.reserve((bytes.size() + BYTES - 1) / BYTES * CHARS);
		for (size_t i = 0; i < bytes.size(); i += BYTES)
		{
			Unit unit;
			for (size_t k = i; k < i + BYTES && k < bytes.size(); ++k)
			{
				unit.value = (unit.value << 8) | static_cast<unsigned char>(bytes[k]);
				unit.bits += 8;
			}
			encodeUnit(unit, out);
		}
		return out;
	}

	/**
	 * Decodes text in this alphabet; line feeds, carriage returns and spaces are skipped,
	 * padding is optional. Throws lang::Exception on any other character.
	 */
	std::string decode(const std::string& text) const
	{
		std::string out;
		out.reserve(text.size() / CHARS * BYTES + BYTES);
		size_t pos = 0;
		while (pos < text.size())
		{
			const Unit unit = getEncodedUnit(text, pos);
			// Bits that do not make a whole byte are dropped.
			for (int shift = unit.bits - 8; shift >= 0; shift -= 8)
				out.push_back(static_cast<char>((unit.value >> shift) & 0xFF));
		}
		return out;
	}

	/** Appends CHARS characters for the unit, "=" filling what the unit does not cover. */
	void encodeUnit(const Unit& unit, std::string& out) const
	{
		const int chars = (unit.bits + sm_encodedBlockSize - 1) / sm_encodedBlockSize;
		// Fill a short last group with zero bits on the right.
		const uint64_t value = unit.value << (chars * sm_encodedBlockSize - unit.bits);
		const uint64_t mask = (uint64_t(1) << sm_encodedBlockSize) - 1;
		for (int c = chars - 1; c >= 0; --c)
			out.push_back(m_alphabet[static_cast<size_t>((value >> (c * sm_encodedBlockSize)) & mask)]);
		for (int c = chars; c < CHARS; ++c)
			out.push_back('=');
	}

	/** Reads up to CHARS characters from pos on; a "=" ends the unit and is used up. */
	Unit getEncodedUnit(const std::string& text, size_t& pos) const
	{
		Unit unit;
		int chars = 0;
		while (chars < CHARS && pos < text.size())
		{
			const unsigned char c = static_cast<unsigned char>(text[pos++]);
			if (c == '\n' || c == '\r' || c == ' ')
				continue;
			if (c == '=')
				break;
			const int32_t v = m_reverse[c];
			if (v < 0)
				throw lang::Exception(lang::Format("BaseN::decode: Bad character in input: {0}", static_cast<int>(c)));
			unit.value = (unit.value << sm_encodedBlockSize) | static_cast<uint64_t>(v);
			unit.bits += sm_encodedBlockSize;
			++chars;
		}
		return unit;
	}

private:
	std::string m_alphabet;
	int32_t m_reverse[256];
};

} // util

#endif
