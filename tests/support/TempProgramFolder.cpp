// Temporary program folders for tests.
#include "support/TempProgramFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace qmr::test {

TempProgramFolder::TempProgramFolder() {
    // mkdtemp replaces the trailing "XXXXXX" in place with a unique suffix and creates the folder,
    // so the template has to be a writable string; on failure the constructor throws rather than
    // leaving path_ empty.
    std::string base = std::filesystem::temp_directory_path().string() + "/qmr-test-XXXXXX";
    if (!::mkdtemp(base.data())) throw std::runtime_error("cannot create a temporary folder");
    path_ = base + "/";
}

TempProgramFolder::~TempProgramFolder() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ignored);
}

void TempProgramFolder::write(std::string_view relative, std::string_view bytes) const {
    std::filesystem::path target(file(relative));
    // Missing parent folders are made first, so a nested path such as "examples/a/b/Game.lua"
    // works in a fresh folder.
    std::filesystem::create_directories(target.parent_path());
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempProgramFolder::read(std::string_view relative) const {
    std::ifstream in(file(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace qmr::test
