// Fingerprints of files: telling a change made elsewhere from the program's own.
#include "platform/FileFingerprint.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "shared/Files.h"
#include "support/TempProgramFolder.h"

namespace qmr {
namespace {

/// Gives `path` a modification time `seconds` away from the one it has.
void shiftTime(const std::string& path, int seconds) {
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    times[1].tv_sec += seconds;
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(FileFingerprint, RecordsSizeTimeAndHash) {
    test::TempProgramFolder dir;
    dir.write("a.lua", "甲 = 1");
    const DiskFile read = readDiskFile(dir.file("a.lua"));
    ASSERT_TRUE(read.bytes);
    EXPECT_EQ(*read.bytes, "甲 = 1");
    EXPECT_TRUE(read.fingerprint.exists);
    EXPECT_EQ(read.fingerprint.size, std::string("甲 = 1").size());
    EXPECT_NE(read.fingerprint.modifiedNs, 0);
    EXPECT_EQ(read.fingerprint.hash, contentHash("甲 = 1"));
    EXPECT_NE(contentHash("甲 = 1"), contentHash("甲 = 2"));
    // Read, or just written: the same fingerprint.
    EXPECT_EQ(fingerprintOf(dir.file("a.lua"), "甲 = 1"), read.fingerprint);
    EXPECT_TRUE(looksUnchanged(dir.file("a.lua"), read.fingerprint));
    // Nothing at the path.
    const DiskFile missing = readDiskFile(dir.file("none.lua"));
    EXPECT_FALSE(missing.fingerprint.exists);
    EXPECT_FALSE(missing.bytes);
    EXPECT_FALSE(fingerprintOf(dir.file("none.lua"), "").exists);
    EXPECT_TRUE(looksUnchanged(dir.file("none.lua"), missing.fingerprint));
}

struct ChangeCase {
    const char* name;
    const char* after;      // the file's bytes after the change; nullptr: deleted
    int timeShift;          // seconds added to its time
    const char* pageBytes;  // what the page would write; nullptr: not given
    DiskChange expected;
    bool looksUnchanged;    // as size and time alone tell
    friend void PrintTo(const ChangeCase& c, std::ostream* out) { *out << c.name; }
};

class DiskChanges : public testing::TestWithParam<ChangeCase> {};

TEST_P(DiskChanges, AreToldApart) {
    const ChangeCase& c = GetParam();
    test::TempProgramFolder dir;
    const std::string path = dir.file("main.lua");
    dir.write("main.lua", "AEDIT=1");
    const FileFingerprint known = readDiskFile(path).fingerprint;
    if (c.after) {
        // Replaced as other editors and git do it: a new file renamed over the old one.
        dir.write("new.tmp", c.after);
        ::utimensat(AT_FDCWD, dir.file("new.tmp").c_str(), nullptr, 0);
        std::filesystem::rename(dir.file("new.tmp"), path);
        struct stat st {};
        ::stat(path.c_str(), &st);
        // The same time as before, unless the case moves it: only the bytes tell.
        struct timespec times[2] = {st.st_atim, {}};
        times[1].tv_sec = known.modifiedNs / 1'000'000'000;
        times[1].tv_nsec = known.modifiedNs % 1'000'000'000;
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
        if (c.timeShift) shiftTime(path, c.timeShift);
    } else {
        std::filesystem::remove(path);
    }
    const DiskFile now = readDiskFile(path);
    const auto page = c.pageBytes ? std::optional<std::string_view>(c.pageBytes) : std::nullopt;
    EXPECT_EQ(diskChange(known, now, page), c.expected);
    EXPECT_EQ(looksUnchanged(path, known), c.looksUnchanged);
}

INSTANTIATE_TEST_SUITE_P(
    FileFingerprint, DiskChanges,
    testing::Values(
        ChangeCase{"Untouched", "AEDIT=1", 0, nullptr, DiskChange::None, true},
        ChangeCase{"TouchedOnly", "AEDIT=1", 5, nullptr, DiskChange::None, false},
        ChangeCase{"OtherBytes", "BEDIT=2", 5, nullptr, DiskChange::Changed, false},
        // Same size and time, other bytes: the hash tells, once the file is read.
        ChangeCase{"SameSizeAndTime", "BEDIT=2", 0, nullptr, DiskChange::Changed, true},
        ChangeCase{"OtherSize", "BEDIT=22", 0, nullptr, DiskChange::Changed, false},
        ChangeCase{"ThePagesOwnText", "BEDIT=2", 5, "BEDIT=2", DiskChange::None, false},
        ChangeCase{"NotThePagesText", "BEDIT=2", 5, "AEDIT=1", DiskChange::Changed, false},
        ChangeCase{"Deleted", nullptr, 0, nullptr, DiskChange::Gone, false}),
    [](const testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

TEST(FileFingerprint, AFileThatCannotBeReadTellsNothing) {
    test::TempProgramFolder dir;
    dir.write("main.lua", "x");
    const FileFingerprint known = readDiskFile(dir.file("main.lua")).fingerprint;
    // A folder in the file's place is there, but no file to read.
    std::filesystem::remove(dir.file("main.lua"));
    std::filesystem::create_directory(dir.file("main.lua"));
    const DiskFile now = readDiskFile(dir.file("main.lua"));
    EXPECT_TRUE(now.fingerprint.exists);
    EXPECT_FALSE(now.bytes);
    EXPECT_EQ(diskChange(known, now), DiskChange::Unreadable);
}

TEST(FileFingerprint, AFileThatAppearsIsAChange) {
    test::TempProgramFolder dir;
    const FileFingerprint known = readDiskFile(dir.file("main.lua")).fingerprint;
    EXPECT_EQ(diskChange(known, readDiskFile(dir.file("main.lua"))), DiskChange::None);
    dir.write("main.lua", "new");
    EXPECT_FALSE(looksUnchanged(dir.file("main.lua"), known));
    EXPECT_EQ(diskChange(known, readDiskFile(dir.file("main.lua"))), DiskChange::Changed);
}

}  // namespace
}  // namespace qmr
