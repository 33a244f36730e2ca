#include "Files.h"
#include "SourceError.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace content
{

std::string Files::read(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	if (!in)
		throw SourceError(path, 0, lang::Format("cannot open the file: {0}", std::strerror(errno)).format());
	std::ostringstream text;
	text << in.rdbuf();
	if (in.bad())
		throw SourceError(path, 0, "cannot read the file");
	return text.str();
}

void Files::write(const std::string& path, const std::string& bytes)
{
	std::ofstream out(path, std::ios::binary | std::ios::trunc);
	out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
	// Closing flushes the buffered bytes, so the state is tested only after close to catch a
	// failed final write.
	out.close();
	if (!out)
		throw lang::Exception(lang::Format("cannot write {0}", path));
}

std::string Files::stem(const std::string& path)
{
	return std::filesystem::path(path).stem().string();
}

} // content
