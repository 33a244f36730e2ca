#include <io/ZipEntryInputStream.h>

namespace io
{

ZipEntryInputStream::ZipEntryInputStream(const std::string& name, const std::vector<char>& bytes) :
	ByteArrayInputStream(bytes.data(), static_cast<int>(bytes.size()))
{
	setName(name);
}

std::string ZipEntryInputStream::toString() const
{
	return ByteArrayInputStream::toString();
}

} // io
