#include <io/ZipEntryInputStream.h>
#include <utility>

namespace io
{

ZipEntryInputStream::ZipEntryInputStream(const std::string& name, const std::vector<char>& bytes) :
	ByteArrayInputStream(bytes.data(), static_cast<int>(bytes.size()))
{
	setName(name);
}

ZipEntryInputStream::ZipEntryInputStream(const std::string& name, std::vector<char>&& bytes) :
	ByteArrayInputStream(std::move(bytes))
{
	setName(name);
}

std::string ZipEntryInputStream::toString() const
{
	return ByteArrayInputStream::toString();
}

} // io
