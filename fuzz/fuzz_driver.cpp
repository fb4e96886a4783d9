// Runs the fuzz entry over corpus files without libFuzzer, for builds with any compiler.
// Arguments are files or folders; fails when it found no input at all.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{

bool RunFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    int intRuns = 0;
    for (int a = 1; a < argc; ++a) {
        const std::filesystem::path path(argv[a]);
        if (std::filesystem::is_directory(path)) {
            for (const auto& entry : std::filesystem::directory_iterator(path))
                if (entry.is_regular_file() && RunFile(entry.path()))
                    ++intRuns;
        } else if (RunFile(path)) {
            ++intRuns;
        }
    }
    // The empty input is always part of the run.
    LLVMFuzzerTestOneInput(nullptr, 0);
    const std::string strName = argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "";
    std::printf("%s: %d corpus inputs run\n", strName.c_str(), intRuns);
    return intRuns > 0 ? 0 : 1;
}
