/*
 * Parses a path, optionally joined with a name, into one fixed buffer. The buffer holds the
 * normalised full path and its drive, directory, base and extension pieces, each a NUL-terminated
 * copy addressed by an int offset. The first byte allocated is a single zero at offset 0, so any
 * missing piece reads as an empty string. allocate hands out zeroed space and throws IOException
 * once BUFFER_SIZE would be passed, so every parse first resets m_used.
 */
#include <io/PathName.h>
#include <io/IOException.h>
#include <cstring>

namespace io
{

namespace
{

[[noreturn]] void throwOverflow(double bytes, const char* initial)
{
	throw IOException(lang::Format("Path name buffer overflow, {0} bytes. Initial path name was \"{1}\".",
		bytes, initial));
}

} // namespace

PathName::PathName()
{
	m_used = 0;
	allocate(1);
	m_path = m_drive = m_dir = m_base = m_ext = 0;
}

PathName::PathName(const std::string& path)
{
	parse(path.c_str(), nullptr);
}

PathName::PathName(const std::string& dir, const std::string& name)
{
	parse(dir.c_str(), name.c_str());
}

PathName::PathName(const PathName& other)
{
	*this = other;
}

PathName& PathName::operator=(const PathName& other)
{
	if (this != &other)
	{
		// Only the used part of the buffer is copied. The offsets point into it, so they stay
		// valid in the copy.
		memcpy(m_buf, other.m_buf, other.m_used);
		m_used = other.m_used;
		m_path = other.m_path;
		m_drive = other.m_drive;
		m_dir = other.m_dir;
		m_base = other.m_base;
		m_ext = other.m_ext;
	}
	return *this;
}

std::string PathName::filename() const
{
	return std::string(basename()) + extension();
}

PathName PathName::parent() const
{
	std::string path = toString();
	// A trailing slash is dropped first, so "a/b/" and "a/b" both give "a". A path without a slash
	// gives an empty path.
	if (!path.empty() && path.back() == '/')
		path.pop_back();
	size_t slash = path.rfind('/');
	path.resize(slash == std::string::npos ? 0 : slash);
	return PathName(path);
}

char* PathName::allocate(int bytes)
{
	if (m_used + bytes > BUFFER_SIZE)
		throwOverflow(m_used + bytes, toString());
	char* p = m_buf + m_used;
	memset(p, 0, bytes);
	m_used += bytes;
	return p;
}

int PathName::store(const char* begin, int length)
{
	// The length + 1 zeroed bytes leave the copy NUL-terminated. The return value is the copy's
	// offset.
	char* p = allocate(length + 1);
	memcpy(p, begin, length);
	return static_cast<int>(p - m_buf);
}

void PathName::parse(const char* path, const char* name)
{
	size_t n = strlen(path);
	// One leading slash or backslash of name is dropped when path is non-empty, so "a" joined with
	// "/b" gives "a/b".
	if (name && n > 0 && (name[0] == '/' || name[0] == '\\'))
		++name;

	m_used = 0;
	allocate(1);
	m_path = m_drive = m_dir = m_base = m_ext = 0;

	// Sized in size_t so that a huge input cannot wrap the int count.
	size_t nameLength = name ? strlen(name) : 0;
	// The two extra bytes hold a possible joining slash and the terminator.
	size_t fullBytes = n + nameLength + 2;
	if (fullBytes > static_cast<size_t>(BUFFER_SIZE))
		throwOverflow(static_cast<double>(m_used + fullBytes), toString());
	char* full = allocate(static_cast<int>(fullBytes));
	memcpy(full, path, n);
	if (name)
	{
		char* end = full + n;
		// The slash is added only when path does not already end in a separator. An empty path
		// leaves name standing alone.
		if (n > 0 && full[n - 1] != '/' && full[n - 1] != '\\')
			*end++ = '/';
		memcpy(end, name, nameLength);
	}
	for (char* c = full; *c; ++c)
	{
		if (*c == '\\')
			*c = '/';
	}
	// Normalising only shortens the string in place, so it stays within its allocation and the
	// pieces stored after it do not overlap it.
	normalise(full);
	m_path = static_cast<int>(full - m_buf);

	const char* rest = full;
	// The drive runs up to the first colon. Example: "c:/x/y.txt" gives drive "c:", dir "/x/",
	// base "y", ext ".txt".
	const char* colon = strchr(rest, ':');
	if (colon)
	{
		m_drive = store(rest, static_cast<int>(colon + 1 - rest));
		rest = colon + 1;
	}
	const char* slash = strrchr(rest, '/');
	if (slash)
	{
		m_dir = store(rest, static_cast<int>(slash + 1 - rest));
		rest = slash + 1;
	}
	int restLength = static_cast<int>(strlen(rest));
	// The extension starts at the last dot. "a.b.c" gives base "a.b" and ext ".c". ".cfg" gives an
	// empty base and ext ".cfg".
	const char* dot = strrchr(rest, '.');
	if (dot)
	{
		m_base = store(rest, static_cast<int>(dot - rest));
		m_ext = store(dot, static_cast<int>(rest + restLength - dot));
	}
	else if (restLength > 0)
	{
		m_base = store(rest, restLength);
	}
}

void PathName::normalise(char* path)
{
	int length = static_cast<int>(strlen(path));
	auto removeRange = [&](int first, int last) {
		// Removes path[first..last] inclusive. Moving length - last bytes carries the terminator
		// along.
		memmove(path + first, path + last + 1, length - last);
		length -= last + 1 - first;
	};

	// Only whole "." and ".." pieces are resolved: names such as "x..y" or
	// "b." are ordinary file names and must come through untouched.
	int p = 0;
	// A piece is checked only while two characters remain, so a trailing "." or ".." without a
	// slash stays, as in "a/.".
	while (p + 1 < length)
	{
		bool pieceStart = p == 0 || path[p - 1] == '/';
		if (pieceStart && path[p] == '.' && path[p + 1] == '/')
		{
			// p stays put, so the text that moves into place is checked as a new piece.
			removeRange(p, p + 1);
			continue;
		}
		// Example: in "a/b/../c", start walks back to "b", and "b/../" is removed, leaving "a/c".
		// In "a/../../b" the first removal leaves "../b", which stops at the leading "..".
		if (pieceStart && path[p] == '.' && path[p + 1] == '.' && p + 2 < length && path[p + 2] == '/')
		{
			// A leading ".." has nothing to cancel: the path stays as it is.
			if (p == 0)
				break;
			// Cancel the piece before "../" (path[p - 1] is its closing "/").
			int start = p - 2;
			while (start >= 0 && path[start] != '/')
				--start;
			++start;
			removeRange(start, p + 2);
			p = start;
			continue;
		}
		++p;
	}
}

} // io
