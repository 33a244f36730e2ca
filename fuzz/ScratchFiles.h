#ifndef FUZZ_SCRATCHFILES_H
#define FUZZ_SCRATCHFILES_H

// Folders and files of a fuzz target's own (bundle and app-data roots that
// the code under test reads from). A failure here is the harness's, not the
// code's: it aborts.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace fuzzsupport
{

// Kept on the heap: the exit handler that removes the folders runs after
// the statics are gone.
inline std::vector<std::string>& scratchFolders()
{
	static std::vector<std::string>* folders = [] {
		std::atexit([] {
			for (const std::string& folder : scratchFolders())
			{
				std::error_code ignored;
				std::filesystem::remove_all(folder, ignored);
			}
		});
		return new std::vector<std::string>;
	}();
	return *folders;
}

/** A fresh folder made from the mkdtemp pattern, removed when the run exits. */
inline std::string scratchFolder(const char* pattern)
{
	std::string folder = pattern;
	if (!::mkdtemp(&folder[0]))
		std::abort();
	scratchFolders().push_back(folder);
	return folder;
}

/** Replaces the file with the bytes. */
inline void writeFile(const std::string& path, const void* data, size_t size)
{
	std::FILE* file = std::fopen(path.c_str(), "wb");
	if (!file || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0)
		std::abort();
}

inline void writeFile(const std::string& path, const std::string& text)
{
	writeFile(path, text.data(), text.size());
}

} // fuzzsupport

#endif
