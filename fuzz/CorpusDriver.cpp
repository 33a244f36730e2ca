// Replays a fuzz target's seed corpus without libFuzzer, so that every build
// (gcc included) runs the corpus as an ordinary test.
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

// Supplied by the fuzz target linked with this driver; its return value is not looked at.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// Feeds the whole file to the target once. It returns 1 only when the file cannot be opened; a
// target that crashes ends the whole run.
static int runFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return 1;
    }
    // The extra parentheses make this a vector definition rather than a function declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    return 0;
}

int main(int argc, char** argv)
{
    int failures = 0, files = 0;
    for (int i = 1; i < argc; ++i) {
        struct stat st;
        // A missing argument ends the run at once, while an unreadable file is only counted as a
        // failure.
        if (stat(argv[i], &st) != 0) {
            std::fprintf(stderr, "missing %s\n", argv[i]);
            return 1;
        }
        if (S_ISDIR(st.st_mode)) {
            DIR* dir = opendir(argv[i]);
            if (!dir)
                return 1;
            while (dirent* e = readdir(dir)) {
                // Skips "." and ".." and any other name that starts with a dot.
                if (e->d_name[0] == '.')
                    continue;
                failures += runFile(std::string(argv[i]) + "/" + e->d_name);
                ++files;
            }
            closedir(dir);
        } else {
            failures += runFile(argv[i]);
            ++files;
        }
    }
    std::printf("%d corpus inputs replayed\n", files);
    // Replaying no inputs also fails, so an empty corpus or a wrong path does not pass.
    return failures == 0 && files > 0 ? 0 : 1;
}
