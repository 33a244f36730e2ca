#ifndef GAME_QB3DREADER_H
#define GAME_QB3DREADER_H

#include <io/ByteArrayInputStream.h>
#include <io/DataInputStream.h>
#include <lang/Ptr.h>
#include <cstdint>
#include <string>

namespace game
{

/** Four ASCII characters in file order as the big-endian int32 they make. */
constexpr int32_t qb3dTag(char a, char b, char c, char d)
{
	return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint8_t>(a)) << 24 |
		static_cast<uint32_t>(static_cast<uint8_t>(b)) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(c)) << 8 |
		static_cast<uint8_t>(d));
}

/**
 * Walks the container of the content files: the magic "QB3D", the total
 * length and then chunks of tag, length and payload, all big-endian.
 *
 * Lengths, offsets and list counts that are negative have no meaning in
 * the format; they would make the walk step backwards or size a list from
 * garbage, so they are rejected as a malformed file.
 */
class Qb3dReader
{
public:
	static constexpr int32_t MAGIC = qb3dTag('Q', 'B', '3', 'D');
	static constexpr int32_t SPRT = qb3dTag('S', 'P', 'R', 'T');
	static constexpr int32_t COMP = qb3dTag('C', 'O', 'M', 'P');
	static constexpr int32_t FONT = qb3dTag('F', 'O', 'N', 'T');
	static constexpr int32_t TEXT = qb3dTag('T', 'E', 'X', 'T');
	static constexpr int32_t LDAT = qb3dTag('L', 'D', 'A', 'T');
	static constexpr int32_t LIDS = qb3dTag('L', 'I', 'D', 'S');
	static constexpr int32_t TXGP = qb3dTag('T', 'X', 'G', 'P');

	/** How the total length is checked against the bytes that follow it. */
	enum LengthCheck
	{
		UNSIGNED_LENGTH,
		// The text files let a length with the top bit set pass.
		SIGNED_LENGTH
	};

	/** Reads the whole file under the bundle root into memory; errors name it by path. */
	explicit Qb3dReader(const std::string& path);

	/** Parses a stream in place; errors name it by its toString(). */
	explicit Qb3dReader(io::InputStream& in);

	Qb3dReader(const Qb3dReader&) = delete;
	Qb3dReader& operator=(const Qb3dReader&) = delete;

	/**
	 * Reads the magic and the total length. False, with the read position
	 * back at the first byte, when the file does not start with the magic.
	 */
	bool readHeader(LengthCheck check);

	/** False when no byte is left; otherwise reads the next chunk's tag and length. */
	bool nextChunk(int32_t& tag, int32_t& length);

	/** Skips the rest of a chunk whose version was read but is not accepted. */
	void skipUnreadPayload(int32_t length);

	/** Skips count bytes, at most to the end. */
	void skip(int32_t count);

	/** An int16 list count that must not be negative. */
	int readCount();

	/** An int32 length or offset that must not be negative. */
	int32_t readLength();

	int available() const;

	io::DataInputStream& in() { return m_data; }

	/** The name that messages give for the file. */
	const std::string& name() const { return m_name; }

	[[noreturn]] void malformed() const;

	/**
	 * A name that a content file gives for another file (an image), taken
	 * relative to the folder of the content file. Names that climb out of
	 * that folder are refused with io::IOException, so that a file inside
	 * the data folder cannot reach outside it.
	 */
	std::string besideFile(const std::string& name) const;

private:
	lang::Ptr<io::ByteArrayInputStream> m_buffer;
	io::InputStream& m_source;
	io::DataInputStream m_data;
	std::string m_name;

	static io::ByteArrayInputStream* load(const std::string& path);
};

} // game

#endif
