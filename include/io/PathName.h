#ifndef IO_PATHNAME_H
#define IO_PATHNAME_H

#include <string>

namespace io
{

/**
 * A normalised path split into drive, directory, base name and extension,
 * all kept in one fixed buffer inside the object so that building a path
 * never allocates. Backslashes become "/", "./" and "dir/../" are removed.
 * drive() + directory() + basename() + extension() == toString().
 *
 * The buffer limits a path to 248 characters (less when it has several
 * pieces); a longer one throws io::IOException "Path name buffer overflow".
 */
class PathName
{
public:
	enum { BUFFER_SIZE = 500 };

	/** The empty path. */
	PathName();

	explicit PathName(const std::string& path);

	/**
	 * dir + "/" + name, with no doubled "/" between them (one leading "/"
	 * of the name is dropped unless dir is empty).
	 */
	PathName(const std::string& dir, const std::string& name);

	PathName(const PathName& other);
	PathName& operator=(const PathName& other);

	/** The whole normalised path. */
	const char* toString() const { return m_buf + m_path; }

	/** Up to and including the first ":"; empty when there is none. */
	const char* drive() const { return m_buf + m_drive; }

	/** After the drive, up to and including the last "/". */
	const char* directory() const { return m_buf + m_dir; }

	/** The last piece up to its last ".". */
	const char* basename() const { return m_buf + m_base; }

	/** From the last "." of the last piece, the dot included. */
	const char* extension() const { return m_buf + m_ext; }

	/** basename() + extension(). */
	std::string filename() const;

	/** The containing directory; a trailing "/" is not a piece of its own. */
	PathName parent() const;

private:
	// Offsets of the five views into m_buf.
	int m_path;
	int m_drive;
	int m_dir;
	int m_base;
	int m_ext;
	int m_used;
	char m_buf[BUFFER_SIZE];

	void parse(const char* path, const char* name);
	char* allocate(int bytes);
	int store(const char* begin, int length);
	static void normalise(char* path);
};

} // io

#endif
