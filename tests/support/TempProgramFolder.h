// A temporary program folder per test, removed with everything in it afterwards.
#pragma once

#include <string>
#include <string_view>

namespace qmr::test {

/// Creates a fresh folder under the system's temporary folder; the destructor
/// removes it recursively. Paths end with "/" as `ProgramFolder` does.
class TempProgramFolder {
public:
    TempProgramFolder();
    ~TempProgramFolder();
    TempProgramFolder(const TempProgramFolder&) = delete;
    TempProgramFolder& operator=(const TempProgramFolder&) = delete;

    /// The folder, ending with "/".
    const std::string& path() const { return path_; }
    /// `path()` + `relative`.
    std::string file(std::string_view relative) const { return path_ + std::string(relative); }
    /// Writes `bytes` to `relative`, creating the folders on the way.
    void write(std::string_view relative, std::string_view bytes) const;
    /// The bytes of `relative` ("" when missing).
    std::string read(std::string_view relative) const;

private:
    std::string path_;
};

}  // namespace qmr::test
