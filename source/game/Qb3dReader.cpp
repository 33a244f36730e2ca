/*
 * Reads QB3D chunk files. The reader either loads a whole bundle file into a memory buffer and
 * parses that, or parses a given stream in place. m_source reports the bytes left and m_data does
 * the big-endian reads. Callers call readHeader first, then loop on nextChunk and read or skip
 * each payload. Any malformed condition throws io::IOException through malformed(). besideFile
 * resolves the names of neighbouring files after refusing any whose ".." steps climb above the
 * content file's folder.
 */
#include "Qb3dReader.h"

#include <io/BundleInputStream.h>
#include <io/IOException.h>
#include <io/PathName.h>

namespace game
{

io::ByteArrayInputStream* Qb3dReader::load(const std::string& path)
{
	io::BundleInputStream file(path);
	return new io::ByteArrayInputStream(file);
}

// Members are initialised in declaration order, so m_buffer is set before m_source and m_data bind
// to the buffer.
Qb3dReader::Qb3dReader(const std::string& path) :
	m_buffer(load(path)),
	m_source(*m_buffer),
	m_data(*m_buffer),
	m_name(path)
{
}

Qb3dReader::Qb3dReader(io::InputStream& in) :
	m_source(in),
	m_data(in),
	m_name(in.toString())
{
}

bool Qb3dReader::readHeader(LengthCheck check)
{
	if (m_data.readInt() != MAGIC)
	{
		m_data.seek(0, io::InputStream::SEEKMODE_BEGIN);
		return false;
	}
	const int32_t total = m_data.readInt();
	const int32_t left = available();
	// Example: a total of -1 compares as 4294967295 in the unsigned check and fails. In the signed
	// check it is below any count left and passes.
	const bool tooLong = check == SIGNED_LENGTH ? total > left
		: static_cast<uint32_t>(total) > static_cast<uint32_t>(left);
	if (tooLong)
		malformed();
	return true;
}

bool Qb3dReader::nextChunk(int32_t& tag, int32_t& length)
{
	// The walk ends when the source runs out, not at the total length from the header.
	if (available() <= 0)
		return false;
	tag = m_data.readInt();
	length = readLength();
	return true;
}

void Qb3dReader::skipUnreadPayload(int32_t length)
{
	// The version's two bytes have been read already.
	if (length < 2)
		malformed();
	// Example: a chunk length of 10 leaves 8 payload bytes to skip.
	skip(length - 2);
}

void Qb3dReader::skip(int32_t count)
{
	if (count < 0)
		malformed();
	m_data.skip(count);
}

int Qb3dReader::readCount()
{
	const int count = m_data.readShort();
	if (count < 0)
		malformed();
	return count;
}

int32_t Qb3dReader::readLength()
{
	const int32_t length = m_data.readInt();
	if (length < 0)
		malformed();
	return length;
}

int Qb3dReader::available() const
{
	return m_source.available();
}

std::string Qb3dReader::besideFile(const std::string& name) const
{
	// Walk the pieces as given (the path normaliser would quietly drop a
	// ".." that follows a leading "/").
	std::string pieces = name;
	for (char& c : pieces)
	{
		if (c == '\\')
			c = '/';
	}
	// Depth counts the folders entered. Example: "a/../../b" goes 1, 0, -1 and throws. "./x/../y"
	// never goes below 0. Empty pieces from "//" or a trailing slash do not count.
	int depth = 0;
	size_t start = 0;
	// Using <= makes the loop examine the last piece after the final slash, or the whole name when
	// it has no slash.
	while (start <= pieces.size())
	{
		size_t end = pieces.find('/', start);
		if (end == std::string::npos)
			end = pieces.size();
		const std::string piece = pieces.substr(start, end - start);
		if (piece == "..")
		{
			if (--depth < 0)
				throw io::IOException(lang::Format("Path name {0} leads outside the folder of {1}", name, m_name));
		}
		else if (!piece.empty() && piece != ".")
		{
			++depth;
		}
		start = end + 1;
	}
	// The unmodified name is resolved against the parent folder of the content file's own name.
	return io::PathName(io::PathName(m_name).parent().toString(), name).toString();
}

void Qb3dReader::malformed() const
{
	throw io::IOException(lang::Format("Malformed QB3D file: {0}", m_name));
}

} // game
