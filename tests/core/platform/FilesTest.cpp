// Whole-file reads, atomic writes and the time texts.
#include "platform/Files.h"
#include "platform/TimeText.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/TempProgramFolder.h"

namespace qmr {
namespace {

// The mode is changed between the two writes, so the 0600 check shows that the replacing write
// keeps the old file's permissions.
TEST(Files, AtomicWriteReplacesContentAndKeepsMode) {
    test::TempProgramFolder dir;
    const std::string path = dir.file("a.txt");
    ASSERT_TRUE(writeFileAtomic(path, "first"));
    ::chmod(path.c_str(), 0600);
    // The seven-byte string holds a NUL in the middle, so a write or read that stopped at the
    // first zero byte would fail the comparison.
    ASSERT_TRUE(writeFileAtomic(path, std::string("sec\0ond", 7)));
    EXPECT_EQ(readFileBytes(path), std::string("sec\0ond", 7));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // No temporary file is left beside it.
    int entries = 0;
    // Only the target should remain in the folder; a temporary left behind by the replace would
    // make the count two.
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 1);
}

TEST(Files, FailedWriteLeavesTheOldFileWhole) {
    test::TempProgramFolder dir;
    dir.write("keep.txt", "old content");
    std::string reason;
    // The reason out-parameter receives the error text, checked here for a missing parent folder
    // and then for a folder given as the target.
    EXPECT_FALSE(writeFileAtomic(dir.file("missing-folder/x.txt"), "data", &reason));
    EXPECT_EQ(reason, "没有那个文件或目录");
    EXPECT_FALSE(writeFileAtomic(dir.path(), "data", &reason));  // a folder is not a file
    EXPECT_EQ(reason, "是一个目录");
    if (::geteuid() != 0) {  // root writes into read-only folders anyway
        ::chmod(dir.path().c_str(), 0500);
        EXPECT_FALSE(writeFileAtomic(dir.file("keep.txt"), "new"));
        ::chmod(dir.path().c_str(), 0700);
    }
    // After all the failed writes, the original bytes must still be intact.
    EXPECT_EQ(dir.read("keep.txt"), "old content");
}

TEST(Files, ReadingWhatIsNotAFile) {
    test::TempProgramFolder dir;
    EXPECT_FALSE(readFileBytes(dir.file("none")).has_value());
    EXPECT_FALSE(readFileBytes(dir.path()).has_value());
    dir.write("empty", "");
    EXPECT_EQ(readFileBytes(dir.file("empty")), "");
    EXPECT_TRUE(isRegularFile(dir.file("empty")));
    EXPECT_FALSE(isRegularFile(dir.path()));
    EXPECT_TRUE(isDirectory(dir.path()));
    // folderOf keeps the trailing slash, and a bare name gives an empty folder.
    EXPECT_EQ(folderOf("/a/b/c.lua"), "/a/b/");
    EXPECT_EQ(folderOf("c.lua"), "");
}

TEST(TimeText, SecondsUseThirteenSignificantDigits) {
    struct Case { std::int64_t ms; const char* text; };
    // Trailing zeros are dropped, along with a decimal point that has nothing after it: 2000 ms
    // gives "2" and 16 ms gives "0.016".
    const Case cases[] = {{1500, "1.5"}, {2000, "2"}, {16, "0.016"}, {0, "0"},
                          {123456789, "123456.789"}, {1, "0.001"}};
    for (const auto& c : cases) EXPECT_EQ(secondsText(c.ms), c.text) << c.ms;
}

TEST(TimeText, DateTimeDropsTrailingZeroParts) {
    auto at = [](int h, int m, int s) {
        std::tm t{};
        // tm_mon counts from zero, so 2 shows as month 3 in the text.
        t.tm_year = 2021 - 1900;
        t.tm_mon = 2;
        t.tm_mday = 5;
        t.tm_hour = h;
        t.tm_min = m;
        t.tm_sec = s;
        return t;
    };
    EXPECT_EQ(DateTimeText(at(14, 7, 9)), "2021年3月5日14时7分9秒");
    EXPECT_EQ(DateTimeText(at(14, 7, 0)), "2021年3月5日14时7分");
    EXPECT_EQ(DateTimeText(at(14, 0, 0)), "2021年3月5日14时");
    EXPECT_EQ(DateTimeText(at(0, 0, 0)), "2021年3月5日");
    // Only zero parts at the end are dropped; a zero hour or minute that comes before a nonzero
    // part stays.
    EXPECT_EQ(DateTimeText(at(0, 0, 5)), "2021年3月5日0时0分5秒");
    EXPECT_EQ(DateTimeText(at(0, 30, 0)), "2021年3月5日0时30分");
}

TEST(TimeText, TickCountNeverGoesBack) {
    const auto a = tickCount();
    const auto b = tickCount();
    EXPECT_LE(a, b);
}

}  // namespace
}  // namespace qmr
