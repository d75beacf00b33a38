// ELF dynamic sections, the loader's search order and the engine's runtime library list.
#include "publish/RuntimeLibraries.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <set>

#include "platform/LittleEndian.h"
#include "shared/Files.h"

namespace qmr {
namespace {

// Sizes beyond these are not a library the engine links but damage or a hostile file.
constexpr std::uint64_t kMaxDynamicBytes = std::uint64_t{1} << 20;
constexpr std::uint64_t kMaxStringTableBytes = std::uint64_t{64} << 20;
constexpr std::uint64_t kMaxProgramHeaderBytes = std::uint64_t{4} << 20;

// Dynamic tags and program header types as the ELF standard numbers them. Tags are compared as
// signed values because a 32-bit object's tag word is sign-extended before the comparison.
constexpr std::int64_t kDtNull = 0, kDtNeeded = 1, kDtStrtab = 5, kDtStrsz = 10, kDtSoname = 14,
                       kDtRpath = 15, kDtRunpath = 29;
constexpr std::uint32_t kPtLoad = 1, kPtDynamic = 2;

// A word of the object's class: 8 bytes in a 64-bit object, 4 in a 32-bit one.
std::uint64_t word(std::string_view s, std::size_t at, bool is64) { return is64 ? le::get64(s, at) : le::get32(s, at); }

// Splits at every colon and keeps empty parts. "a::b" gives "a", "", "b", and "" gives one empty
// part. resolve skips the empty entries later.
std::vector<std::string> splitPath(const std::string& list) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t colon = list.find(':', start);
        parts.push_back(list.substr(start, colon - start));
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return parts;
}

// The three program header fields that parseElf needs: where the segment lies in the file, the
// address it is mapped at, and how many of its bytes the file holds.
struct Segment {
    std::uint64_t offset, vaddr, filesz;
};

// Every byte comes through `read`, so the reader checks each offset taken from the file before
// anything is copied. The header is read twice: first the 16 identification bytes to learn the
// class, then the full 52- or 64-byte header, whose fields sit at offsets that depend on the
// class.
std::optional<ElfInfo> parseElf(const ElfByteReader& read, std::string& why) {
    std::string header;
    // A successful read fills all 16 bytes, so header[4] and header[5] below are in range.
    if (!read(0, 16, header) || header.compare(0, 4, "\x7f" "ELF") != 0) {
        why = "不是 ELF 文件";
        return std::nullopt;
    }
    ElfInfo info;
    const auto elfClass = static_cast<unsigned char>(header[4]);
    if (elfClass != 1 && elfClass != 2) {
        why = "未知的 ELF 类别 " + std::to_string(elfClass);
        return std::nullopt;
    }
    info.is64 = elfClass == 2;
    // Byte 5 must be 1, little-endian. Every multi-byte field is read with the little-endian
    // helpers, so a big-endian object is refused rather than misread.
    if (header[5] != 1) {
        why = "不是小端序的 ELF 文件";
        return std::nullopt;
    }
    const bool is64 = info.is64;
    if (!read(0, is64 ? 64 : 52, header)) {
        why = "ELF 文件头不完整";
        return std::nullopt;
    }
    const std::uint16_t type = le::get16(header, 16);
    // Type 2 is an executable and 3 a shared object; relocatable and core files are refused here.
    if (type != 2 && type != 3) {
        why = "不是可执行程序或共享库（ELF 类型 " + std::to_string(type) + "）";
        return std::nullopt;
    }
    info.machine = le::get16(header, 18);
    const std::uint64_t phoff = word(header, is64 ? 32 : 28, is64);
    const std::uint16_t phentsize = le::get16(header, is64 ? 54 : 42);
    const std::uint16_t phnum = le::get16(header, is64 ? 56 : 44);
    // Entries are 56 bytes in a 64-bit object and 32 in a 32-bit one. A larger phentsize is
    // accepted, and its extra bytes are stepped over by indexing at i * phentsize.
    const std::size_t minEntry = is64 ? 56 : 32;
    // 0xFFFF is PN_XNUM, which means the real count is stored elsewhere; it is refused instead.
    // The product is at most 65535 * 65535, so it cannot overflow 64 bits before the limit check.
    if (phnum == 0xFFFF || (phnum != 0 && phentsize < minEntry) ||
        std::uint64_t{phnum} * phentsize > kMaxProgramHeaderBytes) {
        why = "程序头表的大小不可能成立";
        return std::nullopt;
    }
    std::string table;
    if (phnum != 0 && !read(phoff, std::size_t{phnum} * phentsize, table)) {
        why = "程序头表超出了文件范围";
        return std::nullopt;
    }
    std::vector<Segment> loads;
    std::optional<Segment> dynamic;
    for (std::size_t i = 0; i < phnum; ++i) {
        // Each view is cut to minEntry bytes, which the table holds because phentsize >= minEntry
        // was checked. p_offset, p_vaddr and p_filesz sit at 8, 16 and 32 in the 64-bit layout and
        // at 4, 8 and 16 in the 32-bit one.
        const std::string_view ph = std::string_view(table).substr(i * phentsize, minEntry);
        const std::uint32_t ptype = le::get32(ph, 0);
        const Segment segment = is64 ? Segment{le::get64(ph, 8), le::get64(ph, 16), le::get64(ph, 32)}
                                     : Segment{le::get32(ph, 4), le::get32(ph, 8), le::get32(ph, 16)};
        // Only the first PT_DYNAMIC header is used; later ones are ignored.
        if (ptype == kPtLoad) loads.push_back(segment);
        else if (ptype == kPtDynamic && !dynamic) dynamic = segment;
    }
    if (!dynamic) return info;  // statically linked: needs nothing

    if (dynamic->filesz > kMaxDynamicBytes) {
        why = "动态段大得不可能成立";
        return std::nullopt;
    }
    std::string entries;
    if (!read(dynamic->offset, dynamic->filesz, entries)) {
        why = "动态段超出了文件范围";
        return std::nullopt;
    }
    // Each dynamic entry is a tag word followed by a value word, 16 bytes in all for 64-bit and 8
    // for 32-bit. A trailing partial entry is left out by the loop bound.
    const std::size_t entrySize = is64 ? 16 : 8;
    std::optional<std::uint64_t> strtab, strsz;
    // NEEDED, SONAME, RPATH and RUNPATH values are offsets into the string table. The table is
    // known only once DT_STRTAB and DT_STRSZ have both been seen, in either order, so each value
    // is kept with its tag until then.
    std::vector<std::pair<std::int64_t, std::uint64_t>> names;
    for (std::size_t at = 0; at + entrySize <= entries.size(); at += entrySize) {
        const std::uint64_t rawTag = word(entries, at, is64);
        // In a 32-bit object a tag word of 0xFFFFFFFF becomes -1 rather than 4294967295.
        const std::int64_t tag = is64 ? static_cast<std::int64_t>(rawTag) : static_cast<std::int32_t>(rawTag);
        const std::uint64_t value = word(entries, at + entrySize / 2, is64);
        // DT_NULL ends the list; entries after it are not read even when filesz goes on.
        if (tag == kDtNull) break;
        if (tag == kDtStrtab) strtab = value;
        else if (tag == kDtStrsz) strsz = value;
        else if (tag == kDtNeeded || tag == kDtSoname || tag == kDtRpath || tag == kDtRunpath)
            names.emplace_back(tag, value);
    }
    // With no names to look up, the string table is never located. An object whose table lies out
    // of range therefore still parses.
    if (names.empty()) return info;
    if (!strtab || !strsz) {
        why = "动态段引用了字符串，却没有字符串表";
        return std::nullopt;
    }
    if (*strsz > kMaxStringTableBytes) {
        why = "字符串表大得不可能成立";
        return std::nullopt;
    }
    // The string table is given by its address in memory; the loaded segments map it to the file.
    std::optional<std::uint64_t> strOffset;
    // Maps the address through the first PT_LOAD that contains it. With vaddr 0x1000, offset 0x800
    // and filesz 0x2000, a strtab of 0x1400 lies at file offset 0xC00. Comparing *strtab - vaddr
    // with filesz avoids computing vaddr + filesz.
    for (const Segment& load : loads)
        if (*strtab >= load.vaddr && *strtab - load.vaddr < load.filesz) {
            strOffset = load.offset + (*strtab - load.vaddr);
            if (*strOffset < load.offset) strOffset.reset();  // wrapped around
            break;
        }
    std::string strings;
    // strsz was capped above. The reader still checks that the whole table lies inside the source.
    if (!strOffset || !read(*strOffset, *strsz, strings)) {
        why = "字符串表超出了文件范围";
        return std::nullopt;
    }
    for (const auto& [tag, offset] : names) {
        // The search starts at the offset and stops at the first zero, so each name ends at its
        // terminator inside the table. An offset at or past the table's end, or a name with no
        // zero after it, is an error.
        const std::size_t end = offset < strings.size() ? strings.find('\0', offset) : std::string::npos;
        if (end == std::string::npos) {
            why = "库名超出了字符串表";
            return std::nullopt;
        }
        std::string name = strings.substr(offset, end - offset);
        // NEEDED names accumulate in file order. A repeated SONAME, RPATH or RUNPATH keeps the
        // last one read.
        if (tag == kDtNeeded) info.needed.push_back(std::move(name));
        else if (tag == kDtSoname) info.soname = std::move(name);
        else if (tag == kDtRpath) info.rpath = splitPath(name);
        else info.runpath = splitPath(name);
    }
    return info;
}

// An open file, closed when it goes.
struct FileHandle {
    // Negative when open failed; each user checks it before reading.
    int fd;
    // O_NONBLOCK keeps the open from blocking if the path names a FIFO. The regular-file check
    // happens afterwards, on the descriptor.
    explicit FileHandle(const std::string& path) : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {}
    ~FileHandle() {
        if (fd >= 0) ::close(fd);
    }
    // Copying is deleted so that only one object ever closes a given descriptor.
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
};

// The fstat size bounds every read, so a request past the end fails before pread is called.
std::optional<ElfInfo> readOpenElf(int fd, std::string& why) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = "不是普通文件";
        return std::nullopt;
    }
    const auto fileSize = static_cast<std::uint64_t>(st.st_size);
    return parseElf(
        [fd, fileSize](std::uint64_t offset, std::size_t size, std::string& out) {
            // Written as size > fileSize - offset so that a huge offset plus size cannot wrap
            // around.
            if (offset > fileSize || size > fileSize - offset) return false;
            out.resize(size);
            std::size_t done = 0;
            // pread may return fewer bytes than asked, so the loop continues from where it
            // stopped. A zero return (end of file) or a negative one (an error) fails the whole
            // read.
            while (done < size) {
                const ssize_t n = ::pread(fd, out.data() + done, size - done, static_cast<off_t>(offset + done));
                if (n <= 0) return false;
                done += static_cast<std::size_t>(n);
            }
            return true;
        },
        why);
}

// Class and machine of the ELF object at `path`, the loader's test for a candidate.
bool sameKind(const std::string& path, const ElfInfo& requester) {
    // A directory or a missing name yields false without being opened.
    if (!isRegularFile(path)) return false;
    FileHandle file(path);
    unsigned char header[20];
    // Only 20 bytes are needed: the magic, the class at byte 4, the data encoding at byte 5 and
    // e_machine at bytes 18 and 19.
    if (file.fd < 0 || ::pread(file.fd, header, sizeof header, 0) != static_cast<ssize_t>(sizeof header)) return false;
    // e_machine is assembled little-endian, so bytes 0x3E, 0x00 give 62.
    return std::string_view(reinterpret_cast<const char*>(header), 4) == "\x7f" "ELF" &&
           header[4] == (requester.is64 ? 2 : 1) && header[5] == 1 &&
           (header[18] | header[19] << 8) == requester.machine;
}

// Keeps a lone "/" intact, so "/usr/lib//" becomes "/usr/lib" and "/" stays "/".
std::string withoutTrailingSlash(std::string dir) {
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

// Each cleaned folder is kept once, in first-seen order, so ld.so.conf folders stay ahead of the
// defaults. Empty entries are dropped.
void addDir(std::vector<std::string>& dirs, const std::string& dir) {
    const std::string clean = withoutTrailingSlash(dir);
    if (!clean.empty() && std::find(dirs.begin(), dirs.end(), clean) == dirs.end()) dirs.push_back(clean);
}

// Spaces, tabs and carriage returns go from both ends, so CRLF lines compare like LF ones. A line
// that is all blank gives "".
std::string trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return "";
    return std::string(s.substr(first, s.find_last_not_of(" \t\r") - first + 1));
}

// Falls back to the path as given when realpath fails, so a missing file still has a key for the
// visited set and a path for the library list.
std::string realPathOf(const std::string& path) {
    char buffer[PATH_MAX];
    return ::realpath(path.c_str(), buffer) ? std::string(buffer) : path;
}

// Folders of an ld.so.conf file, following its include lines; each file is read once.
void readLdSoConf(const std::string& path, std::vector<std::string>& dirs, std::set<std::string>& visited) {
    // The visited set holds canonical paths. An include loop, or one file reached through a
    // symlink, is therefore read once and the recursion ends.
    if (!visited.insert(realPathOf(path)).second) return;
    const auto text = readFileBytes(path);
    if (!text) return;
    const std::string folder = folderOf(path);
    std::size_t start = 0;
    while (start < text->size()) {
        std::size_t end = text->find('\n', start);
        if (end == std::string::npos) end = text->size();
        std::string_view line(text->data() + start, end - start);
        start = end + 1;
        // Everything from "#" onward is a comment.
        line = line.substr(0, line.find('#'));
        const std::string entry = trimmed(line);
        if (entry.empty() || entry.starts_with("hwcap ") || entry.starts_with("hwcap\t")) continue;
        if (!entry.starts_with("include ") && !entry.starts_with("include\t")) {
            addDir(dirs, entry);
            continue;
        }
        std::size_t at = 7;
        while (at < entry.size()) {
            const std::size_t from = entry.find_first_not_of(" \t", at);
            if (from == std::string::npos) break;
            const std::size_t to = std::min(entry.find_first_of(" \t", from), entry.size());
            std::string pattern = entry.substr(from, to - from);
            at = to;
            if (pattern.front() != '/') pattern = folder + pattern;
            glob_t found{};
            // Without GLOB_NOSORT, glob returns its matches sorted, so included files are read in
            // name order. No match reads nothing, and globfree runs in every case.
            if (::glob(pattern.c_str(), 0, nullptr, &found) == 0)
                for (std::size_t i = 0; i < found.gl_pathc; ++i) readLdSoConf(found.gl_pathv[i], dirs, visited);
            ::globfree(&found);
        }
    }
}

// Replaces every occurrence of either spelling: "$ORIGIN/../lib" with origin "/opt/g" gives
// "/opt/g/../lib". Moving past the inserted text keeps an origin that itself contains a token from
// being expanded again.
std::string expandOrigin(std::string dir, const std::string& origin) {
    for (const std::string_view token : {"${ORIGIN}", "$ORIGIN"}) {
        std::size_t at = 0;
        while ((at = dir.find(token, at)) != std::string::npos) {
            dir.replace(at, token.size(), origin);
            at += origin.size();
        }
    }
    return dir;
}

// With no slash, rfind gives npos, npos + 1 wraps to 0, and the whole string is returned.
std::string fileNameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// What a published game never carries: it must be the user's own, matching the kernel,
// the drivers and the session's daemons. Glob patterns on the needed name.
struct BaseGroup {
    const char* what;
    std::vector<const char*> patterns;
};
// The table is built once, on first use, and the same reference is returned after that.
const std::vector<BaseGroup>& baseGroups() {
    static const std::vector<BaseGroup> groups = {
        {"C library and loader", {"ld-linux*", "libc.so.*", "libm.so.*", "libdl.so.*", "libpthread.so.*",
                                  "librt.so.*", "libresolv.so.*", "libutil.so.*", "libanl.so.*", "libmvec.so.*"}},
        {"C++ and compiler runtime", {"libstdc++.so.*", "libgcc_s.so.*"}},
        {"compression", {"libz.so.*", "libzstd.so.*", "liblzma.so.*", "libbz2.so.*", "liblz4.so.*"}},
        {"system services", {"libsystemd.so.*", "libudev.so.*", "libcap.so.*", "libgcrypt.so.*",
                             "libgpg-error.so.*", "libdbus-1.so.*", "libselinux.so.*"}},
        {"base utility libraries", {"libpcre2-*", "libffi.so.*", "libbsd.so.*", "libmd.so.*", "libtinfo.so.*",
                                    "libexpat.so.*"}},
        {"GLib", {"libglib-2.0.so.*", "libgobject-2.0.so.*", "libgmodule-2.0.so.*", "libgio-2.0.so.*"}},
        {"X11 and Wayland", {"libX*", "libxcb*", "libxkbcommon*", "libwayland-*"}},
        {"graphics drivers", {"libdrm*", "libgbm.so.*", "libGL*", "libEGL*", "libvulkan.so.*"}},
        {"sound server", {"libasound.so.*", "libpulse*", "libpipewire-*"}},
        {"fonts", {"libfontconfig.so.*", "libfreetype.so.*", "libharfbuzz*", "libgraphite2.so.*", "libbrotli*",
                   "libpng16.so.*"}},
    };
    return groups;
}

}  // namespace

// Parse errors go to a local string, so `error` is written only on failure.
std::optional<ElfInfo> readElf(const ElfByteReader& read, std::string* error) {
    std::string why;
    auto info = parseElf(read, why);
    if (!info && error) *error = why;
    return info;
}

// Uses the same overflow-free range check as the file reader. Parsing ends before the return, so
// the view only has to stay valid for the call.
std::optional<ElfInfo> readElf(std::string_view bytes, std::string* error) {
    return readElf(
        [bytes](std::uint64_t offset, std::size_t size, std::string& out) {
            if (offset > bytes.size() || size > bytes.size() - offset) return false;
            out.assign(bytes.substr(offset, size));
            return true;
        },
        error);
}

// The descriptor stays open through parsing and FileHandle closes it on every return path.
std::optional<ElfInfo> readElfFile(const std::string& path, std::string* error) {
    FileHandle file(path);
    if (file.fd < 0) {
        if (error) *error = path + "：" + systemErrorText(errno);
        return std::nullopt;
    }
    std::string why;
    auto info = readOpenElf(file.fd, why);
    if (!info && error) *error = path + "：" + why;
    return info;
}

// Multiarch folders come first, those under /lib before those under /usr/lib, each in glob's
// sorted order. GLOB_ONLYDIR is only a hint to glob, so each match is checked with isDirectory.
LibrarySearchPaths systemLibrarySearchPaths() {
    LibrarySearchPaths paths;
    std::vector<std::string> multiarch;
    for (const char* root : {"/lib", "/usr/lib"}) {
        glob_t found{};
        if (::glob((std::string(root) + "/*-linux-gnu*").c_str(), GLOB_ONLYDIR, nullptr, &found) == 0)
            for (std::size_t i = 0; i < found.gl_pathc; ++i)
                if (isDirectory(found.gl_pathv[i])) multiarch.push_back(found.gl_pathv[i]);
        ::globfree(&found);
    }
    paths.defaultDirs = multiarch;
    for (const char* dir : {"/lib64", "/usr/lib64", "/lib", "/usr/lib"}) paths.defaultDirs.push_back(dir);
    return paths;
}

// ld.so.conf folders go in first, and addDir drops any default folder already listed. The order is
// fixed here once and used by every resolve call.
LibraryResolver::LibraryResolver(const LibrarySearchPaths& paths) {
    std::set<std::string> visited;
    readLdSoConf(paths.ldSoConf, systemDirs_, visited);
    for (const std::string& dir : paths.defaultDirs) addDir(systemDirs_, dir);
}

std::string LibraryResolver::resolve(const std::string& name, const std::string& requesterPath,
                                     const ElfInfo& requester) const {
    if (name.empty()) return "";
    // A name containing a slash is not searched; it is taken as given, or rejected if its ELF kind
    // differs.
    if (name.find('/') != std::string::npos) return sameKind(name, requester) ? name : "";
    const std::size_t slash = requesterPath.rfind('/');
    // "/opt/g/libkel.so" gives "/opt/g", "/libx.so" gives "/", and "libx.so" gives ".".
    const std::string origin = slash == std::string::npos ? "." : slash == 0 ? "/" : requesterPath.substr(0, slash);
    std::vector<std::string> dirs;
    // RUNPATH replaces RPATH entirely when present. Empty entries, as from "a::b", are skipped.
    for (const std::string& dir : requester.runpath.empty() ? requester.rpath : requester.runpath)
        if (!dir.empty()) dirs.push_back(expandOrigin(dir, origin));
    dirs.insert(dirs.end(), systemDirs_.begin(), systemDirs_.end());
    for (const std::string& dir : dirs) {
        const std::string candidate = withoutTrailingSlash(dir) + "/" + name;
        // The first candidate of matching class and machine wins. A file of another architecture
        // is passed over and the search goes on.
        if (sameKind(candidate, requester)) return candidate;
    }
    return "";
}

// Matched with fnmatch and no flags. "libc.so.*" matches "libc.so.6" but not "libcrypto.so.3",
// while "libX*" matches any name starting with libX.
bool isBaseSystemLibrary(const std::string& name) {
    for (const BaseGroup& group : baseGroups())
        for (const char* pattern : group.patterns)
            if (::fnmatch(pattern, name.c_str(), 0) == 0) return true;
    return false;
}

// Breadth-first over a queue of files. `seen` starts with the two engine names and gains each
// NEEDED name, so a library needed by several files is resolved and listed once, and an engine
// library needed by the other engine library is not listed.
std::vector<RuntimeLibrary> engineRuntimeLibraries(const std::string& programFolder, std::string* error,
                                                   const LibraryResolver& resolver) {
    const std::string folder = withoutTrailingSlash(programFolder) + "/";
    const std::vector<std::string> engine = {"libkel.so", "libkel2d.so"};
    std::set<std::string> seen(engine.begin(), engine.end());
    std::deque<std::string> pending;
    for (const std::string& file : engine) pending.push_back(folder + file);
    std::vector<RuntimeLibrary> libraries;
    // Discards whatever was gathered so far and returns an empty list.
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return std::vector<RuntimeLibrary>{};
    };
    while (!pending.empty()) {
        const std::string path = pending.front();
        pending.pop_front();
        std::string why;
        const auto info = readElfFile(path, &why);
        if (!info) return fail(why);
        for (const std::string& name : info->needed) {
            // The insert into seen comes first, so a base library's name is also marked as seen
            // and never tested again.
            if (!seen.insert(name).second || isBaseSystemLibrary(name)) continue;
            if (name.find('/') != std::string::npos)
                return fail(fileNameOf(path) + " 以路径指定了库 " + name);
            // The published game starts with its own folder searched first, so one found there wins.
            std::string found = sameKind(folder + name, *info) ? folder + name : resolver.resolve(name, path, *info);
            if (found.empty()) return fail("找不到 " + name + "（" + fileNameOf(path) + " 需要它）");
            // The entry keeps the NEEDED name to copy under, but the real path to read from. A
            // link libfoo.so.1 -> libfoo.so.1.2.3 thus copies the target's bytes as libfoo.so.1.
            libraries.push_back({name, realPathOf(found)});
            // The found path is queued rather than the real path, so that library's $ORIGIN
            // expands against the folder it was found in.
            pending.push_back(found);
        }
    }
    return libraries;
}

// Builds a new resolver on each call, so ld.so.conf is read again every time.
std::vector<RuntimeLibrary> engineRuntimeLibraries(const std::string& programFolder, std::string* error) {
    return engineRuntimeLibraries(programFolder, error, LibraryResolver());
}

// Stops at the first failure; files copied before it stay in place.
bool copyRuntimeLibraries(const std::vector<RuntimeLibrary>& libraries, const std::string& folder,
                          std::string* error) {
    const std::string base = withoutTrailingSlash(folder) + "/";
    for (const RuntimeLibrary& library : libraries) {
        std::string why;
        const std::string target = base + library.soname;
        if (!copyFileAtomic(library.path, target, 0755, &why)) {
            if (error) *error = library.path + " -> " + target + "：" + why;
            return false;
        }
    }
    return true;
}

}  // namespace qmr
