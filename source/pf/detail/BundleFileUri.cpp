#include "BundleFileUri.h"

#include <filesystem>
#include <vector>

namespace pf
{

namespace
{

std::string percentEncoded(const std::string& path)
{
	static const char HEX[] = "0123456789ABCDEF";
	std::string out;
	for (unsigned char c : path)
	{
		const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
			c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
		if (plain)
			out += static_cast<char>(c);
		else
		{
			out += '%';
			// Each byte becomes two hex digits, so a space (0x20) becomes "%20".
			out += HEX[c >> 4];
			out += HEX[c & 15];
		}
	}
	return out;
}

} // namespace

bool BundleFileUri::resolve(const std::string& name, const std::string& root, std::string& uri)
{
	uri.clear();
	std::vector<std::string> pieces;
	size_t begin = 0;
	// Using "<=" also reads the piece after the last slash. For example, "a/../b" leaves ["b"],
	// and "../x" fails.
	while (begin <= name.size())
	{
		size_t end = name.find('/', begin);
		if (end == std::string::npos)
			end = name.size();
		const std::string piece = name.substr(begin, end - begin);
		if (piece == "..")
		{
			if (pieces.empty())
				return false;
			pieces.pop_back();
		}
		else if (!piece.empty() && piece != ".")
			pieces.push_back(piece);
		begin = end + 1;
	}
	// "", "/", "." and "a/.." all end here with no pieces.
	if (pieces.empty())
		return false;

	std::error_code ignored;
	// An empty root means the working directory.
	std::string path = std::filesystem::absolute(root.empty() ? "." : root, ignored).lexically_normal().string();
	if (path.empty())
		return false;
	// This keeps a root of "/" from producing "//x".
	if (path.back() == '/')
		path.pop_back();
	for (const std::string& piece : pieces)
		path += "/" + piece;
	uri = "file://" + percentEncoded(path);
	return true;
}

} // pf
