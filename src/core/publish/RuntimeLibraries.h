// The engine's own shared libraries that a published game carries: reading ELF dynamic
// sections, finding a needed library as the dynamic loader would, and copying them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qmr {

/// What the dynamic loader reads from a shared object or executable.
struct ElfInfo {
    bool is64 = false;               ///< ELFCLASS64, else ELFCLASS32
    std::uint16_t machine = 0;       ///< e_machine (62 for x86-64, 3 for i386)
    std::vector<std::string> needed; ///< DT_NEEDED names, in file order
    std::string soname;              ///< DT_SONAME, "" when absent
    std::vector<std::string> runpath;  ///< DT_RUNPATH split at ":", unexpanded
    std::vector<std::string> rpath;    ///< DT_RPATH split at ":", unexpanded
};

/// Reads `size` bytes at `offset` into `out`; false when the source has fewer.
using ElfByteReader = std::function<bool(std::uint64_t offset, std::size_t size, std::string& out)>;

/// Reads the ELF header and the dynamic section (found through the program headers, as
/// the loader finds it) of a little-endian 32- or 64-bit ELF object of type ET_EXEC or
/// ET_DYN. An object without a dynamic segment gives empty name lists. Returns nullopt
/// when the bytes are not such an object or are damaged (truncated, an offset or name
/// outside the file, a count beyond reason); `error`, when given, then says why.
/// Never reads outside what `read` gives.
std::optional<ElfInfo> readElf(const ElfByteReader& read, std::string* error = nullptr);

/// `readElf` on bytes in memory.
std::optional<ElfInfo> readElf(std::string_view bytes, std::string* error = nullptr);

/// `readElf` on a regular file, reading only the parts it needs. The error starts with `path`.
std::optional<ElfInfo> readElfFile(const std::string& path, std::string* error = nullptr);

/// Where the system keeps shared libraries: the ld.so.conf file to read (its `include`
/// lines may hold glob patterns; relative ones are taken from the file's own folder)
/// and the loader's built-in folders searched after it.
struct LibrarySearchPaths {
    std::string ldSoConf = "/etc/ld.so.conf";
    std::vector<std::string> defaultDirs;
};

/// The machine's search paths: /etc/ld.so.conf, then /lib/<multiarch>, /usr/lib/<multiarch>
/// for each multiarch folder that exists (names like "x86_64-linux-gnu"), /lib64,
/// /usr/lib64, /lib, /usr/lib.
LibrarySearchPaths systemLibrarySearchPaths();

/// Finds needed libraries as the dynamic loader does, ld.so.conf read once.
class LibraryResolver {
public:
    explicit LibraryResolver(const LibrarySearchPaths& paths = systemLibrarySearchPaths());

    /// The file the loader would take for NEEDED `name` of the object at `requesterPath`
    /// described by `requester`: a name with "/" is that path; otherwise the requester's
    /// DT_RUNPATH folders ("$ORIGIN" and "${ORIGIN}" meaning the requester's folder; its
    /// DT_RPATH when it has no DT_RUNPATH), then the ld.so.conf folders, then the default
    /// folders. Only a regular file whose ELF class and machine are the requester's is
    /// taken. Returns "" when there is none.
    std::string resolve(const std::string& name, const std::string& requesterPath, const ElfInfo& requester) const;

    /// The system folders in search order: those of ld.so.conf, then the defaults, each once.
    const std::vector<std::string>& systemDirs() const { return systemDirs_; }

private:
    std::vector<std::string> systemDirs_;
};

/// True for a library that belongs to the base system or to the display, sound or font
/// session (glibc, libstdc++, X11, Wayland, GPU drivers, PulseAudio, fontconfig, ...):
/// a published game uses the user's own and never carries it.
bool isBaseSystemLibrary(const std::string& name);

/// A library a published game carries: copied into its folder as `soname`.
struct RuntimeLibrary {
    std::string soname;  ///< the NEEDED name, the name to copy it as
    std::string path;    ///< the resolved file, symbolic links followed
};

/// Every library that the engine ("libkel.so" and "libkel2d.so" in `programFolder`) needs,
/// directly or through other such libraries, and that is not a base system library, in
/// breadth-first order of the needed lists, each name once. The engine files themselves
/// are not listed. A library present in `programFolder` is taken from there; the others
/// are found with `resolver`. Returns an empty list with `error` set when an engine file
/// or a library cannot be read or a needed library cannot be found (the error names it).
std::vector<RuntimeLibrary> engineRuntimeLibraries(const std::string& programFolder, std::string* error,
                                                   const LibraryResolver& resolver);

/// `engineRuntimeLibraries` with the machine's own search paths.
std::vector<RuntimeLibrary> engineRuntimeLibraries(const std::string& programFolder, std::string* error);

/// Copies each library to `folder` + "/" + its soname as a regular file with mode 0755,
/// replacing one already there. Returns false at the first failure, with `error` naming
/// the file that could not be read or written and why.
bool copyRuntimeLibraries(const std::vector<RuntimeLibrary>& libraries, const std::string& folder,
                          std::string* error);

}  // namespace qmr
