#ifndef TESTS_GAME_QB3DWRITER_H
#define TESTS_GAME_QB3DWRITER_H

#include <cstdint>
#include <string>

namespace gametest
{

/**
 * Builds content files byte by byte, big-endian: the game only reads them,
 * so the tests write their own fixtures.
 */
class Qb3dWriter
{
public:
	Qb3dWriter& i32(int32_t v)
	{
		for (int shift = 24; shift >= 0; shift -= 8)
			m_bytes.push_back(static_cast<char>((static_cast<uint32_t>(v) >> shift) & 0xff));
		return *this;
	}

	Qb3dWriter& i16(int v)
	{
		m_bytes.push_back(static_cast<char>((v >> 8) & 0xff));
		m_bytes.push_back(static_cast<char>(v & 0xff));
		return *this;
	}

	Qb3dWriter& u8(int v)
	{
		m_bytes.push_back(static_cast<char>(v & 0xff));
		return *this;
	}

	/** int16 byte length and the bytes. */
	Qb3dWriter& utf(const std::string& s)
	{
		i16(static_cast<int>(s.size()));
		return raw(s);
	}

	Qb3dWriter& raw(const std::string& bytes)
	{
		m_bytes += bytes;
		return *this;
	}

	/** Tag, length and payload. */
	Qb3dWriter& chunk(const std::string& tag, const std::string& payload, int32_t length)
	{
		return raw(tag.substr(0, 4)).i32(length).raw(payload);
	}

	Qb3dWriter& chunk(const std::string& tag, const Qb3dWriter& payload, int32_t length)
	{
		return chunk(tag, payload.str(), length);
	}

	/** The length is the payload's size. */
	Qb3dWriter& chunk(const std::string& tag, const std::string& payload)
	{
		return chunk(tag, payload, static_cast<int32_t>(payload.size()));
	}

	Qb3dWriter& chunk(const std::string& tag, const Qb3dWriter& payload)
	{
		return chunk(tag, payload.str());
	}

	const std::string& str() const { return m_bytes; }

	/** Magic, total length and the chunks. */
	static std::string file(const std::string& chunks, int32_t total)
	{
		Qb3dWriter w;
		return w.raw("QB3D").i32(total).raw(chunks).str();
	}

	/** The total length is the file's size minus 8. */
	static std::string file(const std::string& chunks)
	{
		return file(chunks, static_cast<int32_t>(chunks.size()));
	}

	static std::string file(const Qb3dWriter& chunks) { return file(chunks.str()); }

	static std::string file(const Qb3dWriter& chunks, int32_t total) { return file(chunks.str(), total); }

	// Records shared by the chunk payloads and the files without header.

	Qb3dWriter& sprite(const std::string& name, int x, int y, int width, int height, int pivotX, int pivotY)
	{
		return utf(name).i16(x).i16(y).i16(width).i16(height).i16(pivotX).i16(pivotY);
	}

	Qb3dWriter& glyph(int code, int x, int y, int width, int height, int baseline)
	{
		return i16(code).i16(x).i16(y).i16(width).i16(height).i16(baseline);
	}

	Qb3dWriter& strings(std::initializer_list<std::string> list)
	{
		for (const std::string& s : list)
			utf(s);
		return *this;
	}

	/** Count and strings, the payload of the locale and id chunks. */
	Qb3dWriter& list(std::initializer_list<std::string> items)
	{
		i16(static_cast<int>(items.size()));
		return strings(items);
	}

private:
	std::string m_bytes;
};

} // gametest

#endif
