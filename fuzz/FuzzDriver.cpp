// The fuzz targets' entry point in the normal build: runs the target once on no bytes and once
// on each file named on the command line (a folder stands for the files in it, at any depth).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

/// Feeds the bytes of `file` to the target; false (with a message) when it cannot be read.
bool feed(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::cerr << "cannot read " << file << "\n";
        return false;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    if (argc < 2) {
        std::cerr << "usage: " << argv[0] << " SEED-FILE-OR-FOLDER ...\n";
        return 2;
    }
    std::vector<fs::path> files;
    for (int i = 1; i < argc; ++i) {
        std::error_code error;
        if (fs::is_directory(argv[i], error)) {
            for (const auto& entry : fs::recursive_directory_iterator(argv[i], error))
                if (entry.is_regular_file()) files.push_back(entry.path());
        } else if (fs::is_regular_file(argv[i], error)) {
            files.emplace_back(argv[i]);
        } else if (!error) {
            std::cerr << "cannot find " << argv[i] << "\n";
            return 1;
        }
        if (error) {
            std::cerr << "cannot read " << argv[i] << ": " << error.message() << "\n";
            return 1;
        }
    }
    // A corpus that went missing would otherwise pass without testing anything.
    if (files.empty()) {
        std::cerr << "no seed files found\n";
        return 1;
    }
    std::sort(files.begin(), files.end());
    static const uint8_t none = 0;
    LLVMFuzzerTestOneInput(&none, 0);
    for (const auto& file : files) {
        std::cout << file.string() << "\n";
        if (!feed(file)) return 1;
    }
    std::cout << files.size() << " seeds passed\n";
    return 0;
}
