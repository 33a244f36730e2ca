#ifndef CONTENT_FILES_H
#define CONTENT_FILES_H

#include <string>

namespace content
{

/** Whole-file reads and writes of the tool. */
class Files
{
public:
	/** The file's bytes; a file that cannot be read throws SourceError naming it. */
	static std::string read(const std::string& path);

	/** Replaces the file with the bytes; failures throw lang::Exception naming it. */
	static void write(const std::string& path, const std::string& bytes);

	/** The file name without folders and without its last extension. */
	static std::string stem(const std::string& path);
};

} // content

#endif
