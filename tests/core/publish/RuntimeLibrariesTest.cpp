// Reading ELF dynamic sections, finding libraries as the loader does, and the list of
// libraries a published game carries, checked against the loader itself.
#include "publish/RuntimeLibraries.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>

#include "platform/LittleEndian.h"
#include "shared/Files.h"
#include "support/TempProgramFolder.h"

namespace qmr {
namespace {

namespace fs = std::filesystem;

// Folder of the built engine, ending in a slash so that file names can be appended directly.
const std::string kProgram = std::string(QMR_PROGRAM_DIR) + "/";

/// A small ELF shared object of our own making.
struct FakeElf {
    // Chooses the ELF class: 64-bit gives a 64-byte header, 56-byte program headers and 16-byte
    // dynamic entries, while 32-bit gives 52, 32 and 8 bytes.
    bool is64 = true;
    // Written into the header's machine field as it stands; the tests only compare it against
    // another value, so any number other than the host's makes the object foreign.
    std::uint16_t machine = 62;
    // Each name becomes one DT_NEEDED entry, in this order.
    std::vector<std::string> needed{};
    // An empty string here and in the two fields below writes no entry at all.
    std::string soname{};
    std::string runpath{};
    std::string rpath{};
};

/// Where the parts of a `makeElf` object lie, for damaging them.
struct FakeLayout {
    std::size_t dynamic = 0;  ///< file offset of the dynamic section
    std::size_t strtab = 0;   ///< file offset of the string table
    // Size of the string table, counting its leading zero byte and the terminator after each name.
    std::size_t strsz = 0;
    std::size_t firstName = 0;  ///< file offset of the first dynamic entry that names a string
};

// The single PT_LOAD maps file offset 0 to this address, so an address a in the dynamic section
// stands for file offset a - kBase.
constexpr std::uint64_t kBase = 0x400000;

// Writes v little-endian as 8 bytes for 64-bit objects and 4 bytes for 32-bit ones; for 32-bit
// objects the high half is dropped.
void putWord(std::string& out, std::uint64_t v, bool is64) {
    le::put32(out, static_cast<std::uint32_t>(v));
    if (is64) le::put32(out, static_cast<std::uint32_t>(v >> 32));
}

// Overwrites a word in place at the same width; the damage cases always pass true because the
// object they damage is 64-bit.
void setWord(std::string& out, std::size_t at, std::uint64_t v, bool is64) {
    std::string bytes;
    putWord(bytes, v, is64);
    out.replace(at, bytes.size(), bytes);
}

// One PT_LOAD covering the whole file at kBase, one PT_DYNAMIC, the strings, the dynamic entries.
std::string makeElf(const FakeElf& e, FakeLayout* layout = nullptr) {
    const bool w = e.is64;
    const std::size_t ehsize = w ? 64 : 52, phentsize = w ? 56 : 32, dynEntry = w ? 16 : 8;
    // The table starts with a zero byte, so offset 0 is the empty name and the first real name
    // lies at offset 1.
    std::string strings(1, '\0');
    std::vector<std::pair<std::uint64_t, std::uint64_t>> dyn;
    // Records the tag together with the offset at which the string is about to be appended, then
    // appends the string and its terminator.
    auto addString = [&](std::uint64_t tag, const std::string& s) {
        dyn.emplace_back(tag, strings.size());
        strings += s;
        strings += '\0';
    };
    for (const auto& n : e.needed) addString(1, n);
    if (!e.soname.empty()) addString(14, e.soname);
    if (!e.rpath.empty()) addString(15, e.rpath);
    if (!e.runpath.empty()) addString(29, e.runpath);
    // The strings follow the ELF header and the two program headers directly: 64 + 2 * 56 = 176
    // for a 64-bit object.
    const std::size_t strtab = ehsize + 2 * phentsize;
    // Rounds up to 8. For example, with one needed name "liba.so.1" the table is 1 + 10 = 11
    // bytes, 176 + 11 = 187, and the section starts at 192.
    const std::size_t dynamic = (strtab + strings.size() + 7) / 8 * 8;
    // Counted before the two entries below are inserted, so it covers only the entries that name a
    // string.
    const std::size_t namedCount = dyn.size();
    // DT_STRTAB (an address inside the PT_LOAD) and DT_STRSZ come first. The damage cases rely on
    // this: at.dynamic + 8 holds the table's address and at.dynamic + 24 holds its size.
    dyn.insert(dyn.begin(), {{5, kBase + strtab}, {10, strings.size()}});
    // DT_NULL ends the dynamic section.
    dyn.emplace_back(0, 0);
    const std::size_t total = dynamic + dyn.size() * dynEntry;

    std::string out("\x7f" "ELF", 4);
    out += static_cast<char>(w ? 2 : 1);
    out += '\1';  // little-endian
    out += '\1';  // version
    // Pads e_ident to its full 16 bytes.
    out.resize(16, '\0');
    le::put16(out, 3);  // ET_DYN
    le::put16(out, e.machine);
    le::put32(out, 1);
    putWord(out, 0, w);          // entry
    putWord(out, ehsize, w);     // phoff
    putWord(out, 0, w);          // shoff
    le::put32(out, 0);           // flags
    le::put16(out, static_cast<std::uint16_t>(ehsize));
    le::put16(out, static_cast<std::uint16_t>(phentsize));
    le::put16(out, 2);  // phnum
    // Entry size, count and name index for section headers are all zero: the object has no section
    // headers.
    le::put16(out, 0);
    le::put16(out, 0);
    le::put16(out, 0);
    // The 64-bit program header keeps flags right after the type, while the 32-bit one keeps them
    // after memsz. Both addresses are kBase + offset, file size equals memory size, and the
    // alignment is 8.
    auto phdr = [&](std::uint32_t type, std::uint64_t offset, std::uint64_t size) {
        le::put32(out, type);
        if (w) le::put32(out, 6);  // flags
        putWord(out, offset, w);
        putWord(out, kBase + offset, w);
        putWord(out, kBase + offset, w);
        putWord(out, size, w);
        putWord(out, size, w);
        if (!w) le::put32(out, 6);
        putWord(out, 8, w);
    };
    // The PT_LOAD covers the whole file.
    phdr(1, 0, total);
    // The PT_DYNAMIC runs from the dynamic section to the end of the file.
    phdr(2, dynamic, total - dynamic);
    // The header and the program headers end exactly at strtab, so the strings land at the offset
    // that DT_STRTAB points to.
    out += strings;
    out.resize(dynamic, '\0');
    for (const auto& [tag, value] : dyn) {
        putWord(out, tag, w);
        putWord(out, value, w);
    }
    // The first named entry is the third one, after DT_STRTAB and DT_STRSZ; the value is 0 when
    // there is none.
    if (layout) *layout = {dynamic, strtab, strings.size(), namedCount ? dynamic + 2 * dynEntry : 0};
    return out;
}

// Reads the running test binary, so that class and machine expectations match whatever host runs
// the tests; if the read fails, a test failure is recorded and a default ElfInfo is returned.
ElfInfo hostKind() {
    const auto self = readElfFile("/proc/self/exe");
    EXPECT_TRUE(self.has_value());
    return self.value_or(ElfInfo{});
}

TEST(RuntimeLibraries, ReadsTheBuiltEngine) {
    for (const char* file : {"libkel.so", "libkel2d.so"}) {
        std::string error;
        const auto info = readElfFile(kProgram + file, &error);
        ASSERT_TRUE(info) << file << ": " << error;
        EXPECT_EQ(info->is64, hostKind().is64);
        EXPECT_EQ(info->machine, hostKind().machine);
        // Each engine library carries its own file name as its soname.
        EXPECT_EQ(info->soname, file);
        EXPECT_NE(std::find(info->needed.begin(), info->needed.end(), "libluajit-5.1.so.2"), info->needed.end())
            << file;
        // The same from bytes in memory as from the file read piecewise.
        const auto bytes = readFileBytes(kProgram + file);
        ASSERT_TRUE(bytes);
        // Parsing the whole file from memory must give the same needed list as the piecewise file
        // read.
        const auto fromBytes = readElf(*bytes);
        ASSERT_TRUE(fromBytes);
        EXPECT_EQ(fromBytes->needed, info->needed);
    }
    EXPECT_EQ(readElfFile(kProgram + "libkel.so")->runpath, std::vector<std::string>{"$ORIGIN"});
}

TEST(RuntimeLibraries, ReadsBothClasses) {
    for (const bool is64 : {true, false}) {
        // Machines 183 and 3 both differ from the default. The runpath has two entries separated
        // by ':'.
        FakeElf e{is64, static_cast<std::uint16_t>(is64 ? 183 : 3), {"liba.so.1", "libb.so"}, "libme.so.2",
                  "$ORIGIN:${ORIGIN}/../lib", "/opt/old"};
        std::string error;
        const auto info = readElf(makeElf(e), &error);
        ASSERT_TRUE(info) << error;
        EXPECT_EQ(info->is64, is64);
        EXPECT_EQ(info->machine, e.machine);
        EXPECT_EQ(info->needed, e.needed);
        EXPECT_EQ(info->soname, "libme.so.2");
        // The runpath is split on ':' and ${ORIGIN} is kept unexpanded.
        EXPECT_EQ(info->runpath, (std::vector<std::string>{"$ORIGIN", "${ORIGIN}/../lib"}));
        EXPECT_EQ(info->rpath, std::vector<std::string>{"/opt/old"});
    }
    // Without names, no string table is needed.
    const auto bare = readElf(makeElf(FakeElf{}));
    ASSERT_TRUE(bare);
    EXPECT_TRUE(bare->needed.empty());
}

TEST(RuntimeLibraries, DamagedObjectsAreRefusedWithAReason) {
    FakeLayout at;
    // A valid 64-bit object with two needed names and a runpath. Each case below damages a copy of
    // it.
    const std::string good = makeElf(FakeElf{.needed = {"liba.so.1", "libb.so.2"}, .runpath = "$ORIGIN"}, &at);
    ASSERT_TRUE(readElf(good));
    // Program headers start at 64 and the PT_LOAD takes 56 bytes. In the PT_DYNAMIC header, +8
    // holds p_offset and +32 holds p_filesz.
    const std::size_t dynPh = 64 + 56;  // the PT_DYNAMIC program header
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
        const char* reason;
    };
    // The damage cases use these header offsets: 16 for e_type, 32 for e_phoff, 54 for e_phentsize
    // and 56 for e_phnum. "Last name not ended" shrinks DT_STRSZ by one so that the final
    // terminator falls outside the table. The last case overwrites the DT_STRTAB tag, leaving
    // names with no table.
    const Case cases[] = {
        {"empty", [](std::string& b) { b.clear(); }, "不是 ELF 文件"},
        {"garbage", [](std::string& b) { b = "#!/bin/sh\necho this is no library\n"; }, "不是 ELF 文件"},
        {"cut inside the header", [](std::string& b) { b.resize(40); }, "ELF 文件头不完整"},
        {"unknown class", [](std::string& b) { b[4] = 3; }, "未知的 ELF 类别"},
        {"big-endian", [](std::string& b) { b[5] = 2; }, "小端序"},
        {"relocatable object", [](std::string& b) { le::set16(b, 16, 1); }, "ELF 类型 1"},
        {"program headers past the end", [](std::string& b) { setWord(b, 32, ~std::uint64_t{0} - 8, true); },
         "程序头表超出了文件范围"},
        {"extended header count", [](std::string& b) { le::set16(b, 56, 0xFFFF); }, "程序头表的大小不可能成立"},
        {"program header entries too small", [](std::string& b) { le::set16(b, 54, 8); }, "程序头表的大小不可能成立"},
        {"dynamic section past the end", [&](std::string& b) { setWord(b, dynPh + 8, 1u << 20, true); },
         "动态段超出了文件范围"},
        {"dynamic section huge", [&](std::string& b) { setWord(b, dynPh + 32, std::uint64_t{1} << 40, true); },
         "动态段大得不可能成立"},
        {"cut inside the dynamic section", [&](std::string& b) { b.resize(at.dynamic + 20); },
         "动态段超出了文件范围"},
        {"string table unmapped", [&](std::string& b) { setWord(b, at.dynamic + 8, 0x10, true); },
         "字符串表超出了文件范围"},
        {"string table huge", [&](std::string& b) { setWord(b, at.dynamic + 24, std::uint64_t{1} << 62, true); },
         "字符串表大得不可能成立"},
        {"string table past the end", [&](std::string& b) { setWord(b, at.dynamic + 24, 1u << 16, true); },
         "字符串表超出了文件范围"},
        {"name past the string table", [&](std::string& b) { setWord(b, at.firstName + 8, 1u << 16, true); },
         "库名超出了字符串表"},
        {"last name not ended", [&](std::string& b) { setWord(b, at.dynamic + 24, at.strsz - 1, true); },
         "库名超出了字符串表"},
        {"names without a string table", [&](std::string& b) { setWord(b, at.dynamic, 0x6ffffef5, true); },
         "没有字符串表"},
    };
    // Each case starts again from the intact object, so damages never add up.
    for (const Case& c : cases) {
        std::string bytes = good;
        c.damage(bytes);
        std::string error;
        EXPECT_FALSE(readElf(bytes, &error)) << c.what;
        // The error only has to contain the expected reason, not equal it.
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
}

TEST(RuntimeLibraries, DamagedCopiesOfTheEngineAreRefused) {
    const auto engine = readFileBytes(kProgram + "libkel.so");
    ASSERT_TRUE(engine);
    test::TempProgramFolder dir;
    // 63 bytes is one short of a 64-bit ELF header.
    const std::pair<const char*, std::string> copies[] = {
        {"first bytes", engine->substr(0, 63)},
        {"first page", engine->substr(0, 4096)},
        {"no magic", "\x7fXLF" + engine->substr(4)},
    };
    for (const auto& [what, bytes] : copies) {
        dir.write("libkel.so", bytes);
        std::string error;
        EXPECT_FALSE(readElfFile(dir.file("libkel.so"), &error)) << what;
        // rfind at position 0 is a prefix test: the error must begin with the file's path followed
        // by a full-width colon.
        EXPECT_EQ(error.rfind(dir.file("libkel.so") + "：", 0), 0u) << what << ": " << error;
    }
    std::string error;
    EXPECT_FALSE(readElfFile(dir.file("missing.so"), &error));
    EXPECT_NE(error.find("missing.so"), std::string::npos);
    // A folder is refused like a damaged file.
    EXPECT_FALSE(readElfFile(dir.path(), &error)) << "a folder";
}

/// A fake system: ld.so.conf with an include glob, two configured folders and a default one.
struct FakeSystem {
    // Holds every file of the fake system and is removed along with the struct.
    test::TempProgramFolder dir;
    // The configuration file plus the default folders, which are searched after the configured
    // ones.
    LibrarySearchPaths paths;
    FakeSystem() {
        // The include comes first, so the conf.d folders precede sys3; the trailing slash on sys3
        // must not keep it from matching.
        dir.write("etc/ld.so.conf", "# libraries\ninclude conf.d/*.conf\n" + dir.file("sys3") + "/\n");
        dir.write("etc/conf.d/a.conf", dir.file("sys1") + "  # first\n");
        // The hwcap line contributes no folder; only sys2 comes from this file.
        dir.write("etc/conf.d/b.conf", "hwcap 1 nosegneg\n" + dir.file("sys2") + "\n");
        // Includes the top file again; the expected list in the next test has no repeats, so the
        // resolver must not loop.
        dir.write("etc/conf.d/loop.conf", "include ../ld.so.conf\n");
        // Does not match *.conf, so "never" stays outside the search path.
        dir.write("etc/conf.d/ignored.txt", dir.file("never") + "\n");
        // sys1 is both configured and a default folder, and it appears once in the expected list.
        paths = {dir.file("etc/ld.so.conf"), {dir.file("default"), dir.file("sys1")}};
    }
    void put(const std::string& relative, const FakeElf& e = {}) const { dir.write(relative, makeElf(e)); }
};

TEST(RuntimeLibraries, ResolverFollowsTheLoadersOrder) {
    FakeSystem sys;
    const LibraryResolver resolver(sys.paths);
    const std::string d = sys.dir.path();
    // Order is a.conf, b.conf, then ld.so.conf's own line, then the default folder not already
    // listed.
    EXPECT_EQ(resolver.systemDirs(),
              (std::vector<std::string>{d + "sys1", d + "sys2", d + "sys3", d + "default"}));

    const FakeElf main{.runpath = "$ORIGIN/libs:${ORIGIN}/more"};
    sys.put("app/libmain.so", main);
    // libfirst.so.1 exists in three places; the RUNPATH copy must win.
    for (const char* place : {"app/libs/", "sys1/", "default/"}) sys.put(std::string(place) + "libfirst.so.1");
    sys.put("app/more/libbraced.so");
    sys.put("sys1/libboth.so");
    sys.put("sys2/libboth.so");
    // The sys1 copy has a foreign machine, so lookup must go on to sys2.
    sys.put("sys1/libarch.so.1", FakeElf{.machine = 183});
    sys.put("sys2/libarch.so.1");
    sys.put("sys1/libclass.so", FakeElf{.is64 = false});
    sys.put("default/libclass.so");
    // A folder with a library's name in sys1 must be skipped in favour of sys3's file.
    fs::create_directories(sys.dir.file("sys1/libfolder.so"));
    sys.put("sys3/libfolder.so");
    // A text file with a library's name, which is not ELF.
    sys.dir.write("sys1/libtext.so", "INPUT(-lc)\n");
    sys.put("default/libtext.so");
    // "never" is listed only in ignored.txt, so this file must not be found.
    sys.put("never/libnever.so");

    struct Case {
        const char* name;
        const char* expected;  // relative to the fixture, "" for not found
    };
    const Case cases[] = {
        {"libfirst.so.1", "app/libs/libfirst.so.1"},  // RUNPATH before the system
        {"libbraced.so", "app/more/libbraced.so"},
        {"libboth.so", "sys1/libboth.so"},            // include files in name order
        {"libarch.so.1", "sys2/libarch.so.1"},        // another machine is passed over
        {"libclass.so", "default/libclass.so"},       // so is a 32-bit object
        {"libfolder.so", "sys3/libfolder.so"},        // and a folder
        {"libtext.so", "default/libtext.so"},         // and a linker script
        {"libnever.so", ""},
        {"libnowhere.so.3", ""},
    };
    // The requester's own runpath drives the $ORIGIN lookups below.
    ElfInfo requester = *readElfFile(sys.dir.file("app/libmain.so"));
    for (const Case& c : cases) {
        // An empty expected string means not found.
        const std::string expected = *c.expected ? sys.dir.file(c.expected) : "";
        EXPECT_EQ(resolver.resolve(c.name, sys.dir.file("app/libmain.so"), requester), expected) << c.name;
    }
    // DT_RPATH counts only without DT_RUNPATH; a name with "/" is that file.
    requester.rpath = {"$ORIGIN/more"};
    EXPECT_EQ(resolver.resolve("libbraced.so", sys.dir.file("app/libmain.so"), requester),
              sys.dir.file("app/more/libbraced.so"));
    // With the runpath gone, rpath ($ORIGIN/more) is searched. It has no libfirst.so.1, so the
    // first system folder, sys1, wins.
    requester.runpath.clear();
    EXPECT_EQ(resolver.resolve("libfirst.so.1", sys.dir.file("app/libmain.so"), requester), sys.dir.file("sys1/libfirst.so.1"));
    EXPECT_EQ(resolver.resolve(sys.dir.file("sys2/libarch.so.1"), "", requester), sys.dir.file("sys2/libarch.so.1"));
    // The named file exists but has the foreign machine, so it is refused rather than taken as
    // given.
    EXPECT_EQ(resolver.resolve(sys.dir.file("sys1/libarch.so.1"), "", requester), "");
}

TEST(RuntimeLibraries, ResolverOnThisMachine) {
    // A default resolver reads the real system's loader configuration.
    const LibraryResolver resolver;
    const std::string libc = resolver.resolve("libc.so.6", "/proc/self/exe", hostKind());
    ASSERT_FALSE(libc.empty());
    const auto info = readElfFile(libc);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->machine, hostKind().machine);
    EXPECT_EQ(info->is64, hostKind().is64);
}

TEST(RuntimeLibraries, BaseLibraries) {
    for (const char* base : {"ld-linux-x86-64.so.2", "libc.so.6", "libm.so.6", "libstdc++.so.6", "libz.so.1",
                             "libzstd.so.1", "libpcre2-8.so.0", "libX11.so.6", "libxcb-shm.so.0", "libGLX.so.0",
                             "libwayland-client.so.0", "libpulsecommon-16.1.so", "libasound.so.2",
                             "libfontconfig.so.1", "libpng16.so.16", "libglib-2.0.so.0"})
        EXPECT_TRUE(isBaseSystemLibrary(base)) << base;
    // Libraries that a published game must carry itself, the engine's own included.
    for (const char* carried : {"libluajit-5.1.so.2", "libSDL2-2.0.so.0", "libSDL2_mixer-2.0.so.0", "libcairo.so.2",
                                "libmodplug.so.1", "libzip.so.4", "libjpeg.so.62", "libdecor-0.so.0",
                                "libFLAC.so.12", "libkel.so"})
        EXPECT_FALSE(isBaseSystemLibrary(carried)) << carried;
}

// Returns the sonames in list order, which the walk test compares directly.
std::vector<std::string> sonames(const std::vector<RuntimeLibrary>& libraries) {
    std::vector<std::string> names;
    for (const auto& l : libraries) names.push_back(l.soname);
    return names;
}

TEST(RuntimeLibraries, WalkIsBreadthFirstStopsAtBaseAndPrefersTheProgramFolder) {
    FakeSystem sys;
    // libc.so.6 is a base library and libkel2d.so is the engine's own, so neither may appear in
    // the result.
    sys.put("prog/libkel.so", FakeElf{.needed = {"libc.so.6", "libA.so", "libkel2d.so"}, .runpath = "$ORIGIN"});
    sys.put("prog/libkel2d.so", FakeElf{.needed = {"libA.so", "libB.so"}, .runpath = "$ORIGIN"});
    sys.put("sys1/libA.so", FakeElf{.needed = {"libC.so.1", "libX11.so.6"}});
    sys.put("sys2/libB.so");
    // libB.so lies both in sys2 and in the program folder; libkel2d's $ORIGIN runpath makes the
    // program folder's copy win.
    sys.put("prog/libB.so");
    // The soname libC.so.1 is a symlink; the result must record the canonical target. libC needing
    // libA again must not list libA twice.
    sys.put("sys2/libC.so.1.0.0", FakeElf{.needed = {"libA.so"}});
    fs::create_symlink("libC.so.1.0.0", sys.dir.file("sys2/libC.so.1"));
    // Only reached through a base library: not walked, so it need not exist.
    sys.put("sys1/libX11.so.6", FakeElf{.needed = {"libmissing.so"}});

    const LibraryResolver resolver(sys.paths);
    std::string error;
    const auto libraries = engineRuntimeLibraries(sys.dir.file("prog"), &error, resolver);
    EXPECT_EQ(error, "");
    // Breadth-first order: libA from libkel, libB from libkel2d, then libC, which only libA needs.
    EXPECT_EQ(sonames(libraries), (std::vector<std::string>{"libA.so", "libB.so", "libC.so.1"}));
    ASSERT_EQ(libraries.size(), 3u);
    EXPECT_EQ(libraries[0].path, fs::canonical(sys.dir.file("sys1/libA.so")).string());
    EXPECT_EQ(libraries[1].path, fs::canonical(sys.dir.file("prog/libB.so")).string());
    EXPECT_EQ(libraries[2].path, fs::canonical(sys.dir.file("sys2/libC.so.1.0.0")).string());

    // Something missing is named.
    sys.put("sys2/libC.so.1", FakeElf{.needed = {"libgone.so.7"}});
    EXPECT_TRUE(engineRuntimeLibraries(sys.dir.file("prog"), &error, resolver).empty());
    EXPECT_NE(error.find("找不到 libgone.so.7（libC.so.1 需要它）"), std::string::npos) << error;
    // Its header alone makes it a candidate; the rest is missing.
    sys.dir.write("sys2/libC.so.1", makeElf(FakeElf{}).substr(0, 64));
    EXPECT_TRUE(engineRuntimeLibraries(sys.dir.file("prog"), &error, resolver).empty());
    EXPECT_NE(error.find("libC.so.1：程序头表超出了文件范围"), std::string::npos) << error;
    // With an engine library gone, the walk fails and the error names it.
    fs::remove(sys.dir.file("prog/libkel2d.so"));
    EXPECT_TRUE(engineRuntimeLibraries(sys.dir.file("prog"), &error, resolver).empty());
    EXPECT_NE(error.find("libkel2d.so"), std::string::npos) << error;
}

TEST(RuntimeLibraries, TheEnginesListOnThisMachine) {
    std::string error;
    const auto libraries = engineRuntimeLibraries(kProgram, &error);
    ASSERT_FALSE(libraries.empty()) << error;
    const auto names = sonames(libraries);
    for (const char* expected : {"libluajit-5.1.so.2", "libSDL2-2.0.so.0", "libSDL2_image-2.0.so.0",
                                 "libSDL2_ttf-2.0.so.0", "libSDL2_mixer-2.0.so.0"})
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
    // No soname may appear twice.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
    for (const auto& library : libraries) {
        EXPECT_FALSE(isBaseSystemLibrary(library.soname)) << library.soname;
        EXPECT_TRUE(library.soname != "libkel.so" && library.soname != "libkel2d.so");
        EXPECT_TRUE(isRegularFile(library.path)) << library.path;
        // Paths are stored already canonical.
        EXPECT_EQ(fs::path(library.path), fs::canonical(library.path));
    }
}

TEST(RuntimeLibraries, CopiesReplaceFilesAndLinks) {
    test::TempProgramFolder dir;
    dir.write("src/liba.so.1.2.3", "new a");
    fs::create_symlink("liba.so.1.2.3", dir.file("src/liba.so.1"));
    dir.write("src/libb.so", "new b");
    dir.write("out/liba.so.1", "old a");
    ::chmod(dir.file("out/liba.so.1").c_str(), 0600);
    dir.write("system/libb.so", "the system's own");
    fs::create_symlink(dir.file("system/libb.so"), dir.file("out/libb.so"));
    const std::vector<RuntimeLibrary> libraries = {{"liba.so.1", dir.file("src/liba.so.1")},
                                                   {"libb.so", dir.file("src/libb.so")}};
    std::string error;
    ASSERT_TRUE(copyRuntimeLibraries(libraries, dir.file("out/"), &error)) << error;
    // liba.so.1 was copied through its source symlink, so the output must be a regular file
    // holding the target's bytes.
    for (const auto& [name, bytes] : {std::pair{"liba.so.1", "new a"}, std::pair{"libb.so", "new b"}}) {
        const std::string path = dir.file("out/") + name;
        EXPECT_FALSE(fs::is_symlink(path)) << name;
        EXPECT_EQ(dir.read(std::string("out/") + name), bytes);
        EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, static_cast<fs::perms>(0755)) << name;
    }
    EXPECT_EQ(dir.read("system/libb.so"), "the system's own");

    // A missing source fails, and the error names the source path.
    EXPECT_FALSE(copyRuntimeLibraries({{"libx.so", dir.file("src/gone.so")}}, dir.file("out"), &error));
    EXPECT_NE(error.find(dir.file("src/gone.so")), std::string::npos) << error;
    // A missing destination folder fails, and the error names the destination file: the folder
    // joined with the soname.
    EXPECT_FALSE(copyRuntimeLibraries(libraries, dir.file("no/such/folder"), &error));
    EXPECT_NE(error.find(dir.file("no/such/folder/liba.so.1")), std::string::npos) << error;
}

// What `ldd` says of each shared object in `folder` when run with LD_LIBRARY_PATH=folder:
// needed name -> the file taken ("not found" when none).
std::vector<std::pair<std::string, std::string>> lddOf(const std::string& folder, const std::string& file) {
    std::vector<std::pair<std::string, std::string>> found;
    // Paths are single-quoted for the shell. stderr is merged in so that loader complaints are
    // read too.
    const std::string command = "LD_LIBRARY_PATH='" + folder + "' ldd '" + folder + file + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    // If popen fails, the result is empty, which the caller's EXPECT_FALSE(loaded.empty())
    // reports.
    if (!pipe) return found;
    char line[4096];
    // Lines look like "name => target (address)"; lines without an arrow name no needed library
    // and are skipped.
    while (std::fgets(line, sizeof line, pipe)) {
        const std::string text(line);
        const std::size_t arrow = text.find(" => ");
        if (arrow == std::string::npos) continue;
        // ldd indents each line with a tab, and the name starts after it.
        const std::size_t start = text.find_first_not_of(" \t");
        std::string target = text.substr(arrow + 4);
        // Drops the load address. "not found" carries no address and stays whole.
        target = target.substr(0, target.find(" ("));
        while (!target.empty() && (target.back() == '\n' || target.back() == ' ')) target.pop_back();
        found.emplace_back(text.substr(start, arrow - start), target);
    }
    ::pclose(pipe);
    return found;
}

// The published game's folder as the loader sees it: every library the carried ones need is
// carried or a base one, nothing is missing and every carried name loads from the folder.
TEST(RuntimeLibraries, APublishedFolderLoadsItsOwnCopies) {
    std::string error;
    const auto libraries = engineRuntimeLibraries(kProgram, &error);
    ASSERT_FALSE(libraries.empty()) << error;
    test::TempProgramFolder game;
    // The engine libraries go in first, so the folder holds exactly what a published game ships.
    for (const char* file : {"libkel.so", "libkel2d.so"}) fs::copy_file(kProgram + file, game.file(file));
    ASSERT_TRUE(copyRuntimeLibraries(libraries, game.path(), &error)) << error;
    // Canonical with a trailing slash, so it compares equal to the canonical targets below plus a
    // name.
    const std::string folder = fs::canonical(game.path()).string() + "/";

    std::set<std::string> carried;
    // Every file in the folder counts as carried: the two engine libraries and the copies.
    for (const auto& entry : fs::directory_iterator(folder)) carried.insert(entry.path().filename().string());
    for (const std::string& file : carried) {
        const auto info = readElfFile(folder + file, &error);
        ASSERT_TRUE(info) << error;
        for (const std::string& name : info->needed)
            EXPECT_TRUE(carried.count(name) || isBaseSystemLibrary(name)) << file << " needs " << name;
        const auto loaded = lddOf(folder, file);
        EXPECT_FALSE(loaded.empty()) << file;
        for (const auto& [name, target] : loaded) {
            EXPECT_NE(target, "not found") << file << " -> " << name;
            if (carried.count(name)) {
                // A carried name must load from the folder's copy, never from a system one with
                // the same name.
                EXPECT_EQ(fs::canonical(target).string(), folder + name) << file << " -> " << name;
            }
        }
    }
}

}  // namespace
}  // namespace qmr
