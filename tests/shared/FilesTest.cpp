// Whole-file reads, the write routine and the time texts.
#include "platform/TimeText.h"
#include "shared/Files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "platform/Ini.h"
#include "support/ChildProcess.h"
#include "support/TempProgramFolder.h"

namespace qmr {
namespace {

// createFolders makes every missing folder on the way and appends each one it made to the list,
// outermost first, so "a/b/c/" yields three entries and its trailing slash is accepted. Folders
// that are already there add nothing and still return 0.
TEST(Files, CreateFoldersMakesTheMissingOnesAndNamesThem) {
    test::TempProgramFolder dir;
    std::vector<std::string> made;
    EXPECT_EQ(createFolders(dir.file("a/b/c/"), &made), 0);
    EXPECT_TRUE(isDirectory(dir.file("a/b/c")));
    EXPECT_EQ(made, (std::vector<std::string>{dir.file("a"), dir.file("a/b"), dir.file("a/b/c")}));
    made.clear();
    EXPECT_EQ(createFolders(dir.file("a/b"), &made), 0);  // there already
    EXPECT_TRUE(made.empty());
    dir.write("file", "x");
    // "file" is a regular file, so no folder can be made beneath it, and naming the file itself is
    // refused too. Both calls return ENOTDIR, and the list stays empty because nothing was made.
    EXPECT_EQ(createFolders(dir.file("file/d"), &made), ENOTDIR);
    EXPECT_EQ(createFolders(dir.file("file")), ENOTDIR);
    EXPECT_TRUE(made.empty());
}

// Replacing a file keeps the permission bits it had before the write.
TEST(Files, AtomicWriteReplacesContentAndKeepsMode) {
    test::TempProgramFolder dir;
    const std::string path = dir.file("a.txt");
    ASSERT_TRUE(writeFileAtomic(path, "first"));
    ::chmod(path.c_str(), 0600);
    // The embedded NUL and the explicit length of 7 check that the bytes are written and read back
    // whole, not cut at the first zero.
    ASSERT_TRUE(writeFileAtomic(path, std::string("sec\0ond", 7)));
    EXPECT_EQ(readFileBytes(path), std::string("sec\0ond", 7));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // No temporary file is left beside it.
    int entries = 0;
    // directory_iterator lists hidden names too, so a leftover temporary file would show up here:
    // only "a.txt" should be counted.
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 1);
}

// Failures report a readable reason, one for a missing folder and one for a folder given as the
// file, and leave unrelated files untouched.
TEST(Files, FailedWriteLeavesTheOldFileWhole) {
    test::TempProgramFolder dir;
    dir.write("keep.txt", "old content");
    std::string reason;
    EXPECT_FALSE(writeFileAtomic(dir.file("missing-folder/x.txt"), "data", &reason));
    EXPECT_EQ(reason, "没有那个文件或目录");
    EXPECT_FALSE(writeFileAtomic(dir.path(), "data", &reason));  // a folder is not a file
    EXPECT_EQ(reason, "是一个目录");
    EXPECT_EQ(dir.read("keep.txt"), "old content");
}

// Counts every entry in a folder, hidden ones included, so leftover temporary files are caught.
int entriesIn(const std::string& folder) {
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder)) ++entries;
    return entries;
}

// Reasons are matched by substring, since the reason text may carry more than the expected phrase.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(Files, WritingFollowsSymbolicLinks) {
    test::TempProgramFolder dir;
    dir.write("sub/real.txt", "old");
    namespace fs = std::filesystem;
    // The target is relative, so it resolves against the link's folder ("sub/real.txt" beside
    // "link"), not against the working directory.
    fs::create_symlink("sub/real.txt", dir.file("link"));  // relative to the link's folder
    // "chain" points to "link", so a write through it follows two hops. "sub/broken" points at a
    // name that does not exist yet.
    fs::create_symlink(dir.file("link"), dir.file("chain"));
    fs::create_symlink("missing.txt", dir.file("sub/broken"));
    struct Case { const char* link; const char* bytes; const char* target; };
    const Case cases[] = {{"link", "one", "sub/real.txt"}, {"chain", "two", "sub/real.txt"},
                          {"sub/broken", "three", "sub/missing.txt"}};
    for (const auto& c : cases) {
        std::string reason;
        ASSERT_TRUE(writeFileAtomic(dir.file(c.link), c.bytes, &reason)) << c.link << ": " << reason;
        // The link itself must still be a link afterwards: the write replaced the target, not the
        // link. For "sub/broken" the write creates "sub/missing.txt".
        EXPECT_TRUE(fs::is_symlink(dir.file(c.link))) << c.link;
        EXPECT_EQ(dir.read(c.target), c.bytes) << c.link;
    }
    // The temporary file went beside the target, and is gone.
    EXPECT_EQ(entriesIn(dir.file("sub")), 3);
    // "sub" holds real.txt, broken and missing.txt (3), and the top folder holds sub, link and
    // chain (3). Any more would be a temporary file that was left behind.
    EXPECT_EQ(entriesIn(dir.path()), 3);

    // A link that points to itself can never be resolved, so the write fails with the reason for
    // too many levels of symbolic links.
    fs::create_symlink("loop", dir.file("loop"));
    std::string reason;
    EXPECT_FALSE(writeFileAtomic(dir.file("loop"), "x", &reason));
    EXPECT_EQ(reason, "符号链接层数过多");
}

TEST(Files, WhatIsNotARegularFileIsNeitherReadNorReplaced) {
    test::TempProgramFolder dir;
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    // Binding a Unix socket to a path leaves a socket node in the folder, to be tested beside the
    // FIFO.
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string sockPath = dir.file("sock");
    ASSERT_LT(sockPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, sockPath.c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // A device of our own, where one can be made, so that a fault could not replace a real one.
    const bool device = ::mknod(dir.file("zero").c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0;
    std::filesystem::create_directory(dir.file("folder"));

    // type is the file type the node must still have afterwards, checked with lstat. write says
    // whether a write is tried at all: never on the system's /dev/zero, and on our own device only
    // when mknod worked.
    struct Case { std::string path; mode_t type; const char* reason; bool write; };
    const Case cases[] = {
        {dir.file("fifo"), S_IFIFO, "命名管道", true},
        {dir.file("sock"), S_IFSOCK, "套接字", true},
        {dir.file("folder"), S_IFDIR, "是一个目录", true},
        {"/dev/zero", S_IFCHR, "设备", false},  // read endlessly, were it read
        {dir.file("zero"), S_IFCHR, "设备", device},
    };
    // A FIFO would block a reader or writer that opened it: the child is stopped if it hangs.
    test::ChildResult result = test::runInChild([&](test::ChildChecks& c) {
        for (const auto& k : cases) {
            // Paths that do not exist are skipped, for example "zero" when the device could not be
            // made.
            if (!pathExists(k.path)) continue;
            std::string reason;
            c.expect(!readFileBytes(k.path, &reason).has_value(), "read " + k.path);
            c.expect(contains(reason, k.reason), "read reason for " + k.path + ": " + reason);
            // readRefusalOf must give the same reason as a failed read without reading anything,
            // and openRegularFile must refuse with that reason as well.
            c.expect(contains(readRefusalOf(k.path), k.reason), "refusal of " + k.path);
            reason.clear();
            c.expect(openRegularFile(k.path, &reason) < 0 && contains(reason, k.reason), "opened " + k.path);
            if (!k.write) continue;
            reason.clear();
            c.expect(!writeFileAtomic(k.path, "data", &reason), "written " + k.path);
            c.expect(contains(reason, k.reason), "write reason for " + k.path + ": " + reason);
            struct stat st {};
            // After the refused write, the node must still be of its original type, not a regular
            // file put in its place.
            c.expect(::lstat(k.path.c_str(), &st) == 0 && (st.st_mode & S_IFMT) == k.type, "replaced " + k.path);
        }
    });
    ::close(sock);
    EXPECT_EQ(result.failures, "");
    // The folder holds fifo, sock and folder, plus "zero" when it was made: 4 or 3 entries in all.
    EXPECT_EQ(entriesIn(dir.path()), device ? 4 : 3);  // nothing left beside them
}

TEST(Files, FilesOverTheLimitAreNotRead) {
    test::TempProgramFolder dir;
    const std::string path = dir.file("huge.lua");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    // One byte over the read limit. ftruncate makes a sparse file, so the test needs no real disk
    // space.
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(kMaxReadBytes + 1)), 0);  // sparse: takes no room
    ::close(fd);
    std::string reason;
    EXPECT_FALSE(readFileBytes(path, &reason).has_value());
    EXPECT_EQ(reason, "文件过大（超过 256 MiB）");
    EXPECT_FALSE(readFileBytes(dir.file("none"), &reason).has_value());
    EXPECT_EQ(reason, "没有那个文件或目录");
    // Said without reading; opened for reading a part of it, as a picture is.
    EXPECT_EQ(readRefusalOf(path), "文件过大（超过 256 MiB）");
    EXPECT_EQ(readRefusalOf(dir.file("none")), "没有那个文件或目录");
    // The size limit applies only to reading the whole file. Opening it to read a part still
    // succeeds, and the descriptor is closed here.
    const int opened = openRegularFile(path);
    EXPECT_GE(opened, 0);
    if (opened >= 0) ::close(opened);
}

TEST(Files, ReadOnlyFilesAreRefused) {
    test::TempProgramFolder dir;
    dir.write("ro.txt", "keep");
    dir.write("Config.ini", "[配置]\r\nA=1\r\n");
    ::chmod(dir.file("ro.txt").c_str(), 0444);
    ::chmod(dir.file("Config.ini").c_str(), 0444);
    // The same checks run once as the current user and once as an unprivileged user. writeIni must
    // also refuse a read-only Config.ini.
    auto check = [&](test::ChildChecks& c) {
        std::string reason;
        c.expect(!writeFileAtomic(dir.file("ro.txt"), "new", &reason), "a read-only file was written");
        c.expect(reason == "文件是只读的", "reason: " + reason);
        c.expect(!writeIni(dir.file("Config.ini"), "配置", "A", "2"), "a read-only Config.ini was written");
        c.expect(dir.read("ro.txt") == "keep" && dir.read("Config.ini") == "[配置]\r\nA=1\r\n", "content changed");
    };
    // The superuser too leaves a file without write bits alone; as an ordinary user who owns
    // the folder, a rename over the file would have worked.
    const test::ChildResult result = test::runHereAndUnprivileged(dir.path(), check);
    EXPECT_EQ(result.failures, "");
    // Failures are checked before the skip, so a skipped unprivileged run cannot hide a failure
    // from the first run.
    if (!result.skipped.empty()) GTEST_SKIP() << result.skipped;
}

// writeRefusal answers without writing. An empty string means the write may go ahead, a name that
// does not exist yet counts as writable, and links are judged by their targets.
TEST(Files, WriteRefusalTellsBeforeWriting) {
    test::TempProgramFolder dir;
    dir.write("rw.txt", "x");
    dir.write("ro.txt", "x");
    ::chmod(dir.file("ro.txt").c_str(), 0444);
    ::symlink("ro.txt", dir.file("to-ro.txt").c_str());
    ::symlink("rw.txt", dir.file("to-rw.txt").c_str());
    std::filesystem::create_directories(dir.file("folder"));
    const std::pair<const char*, const char*> cases[] = {
        {"rw.txt", ""}, {"to-rw.txt", ""}, {"new.txt", ""},  // not there yet: it may be made
        {"ro.txt", "文件是只读的"}, {"to-ro.txt", "文件是只读的"}, {"folder", "是一个目录"},
    };
    // Each name is checked against its expected refusal, and the name is printed when one does not
    // match.
    for (const auto& [name, refusal] : cases) EXPECT_EQ(writeRefusal(dir.file(name)), refusal) << name;
}

TEST(Files, CreatingNeverReplaces) {
    test::TempProgramFolder dir;
    // createFileAtomic creates the file with the mode it is given, here 0640, as checked below.
    ASSERT_TRUE(createFileAtomic(dir.file("made.txt"), "new", 0640));
    EXPECT_EQ(dir.read("made.txt"), "new");
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("made.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // A file, or a link that leads nowhere, keeps its name.
    ::symlink("nowhere", dir.file("broken.txt").c_str());
    for (const char* name : {"made.txt", "broken.txt"}) {
        std::string reason;
        // A name that is already taken is refused, even when it is only a dangling link. The file
        // keeps its content and the link stays a link.
        EXPECT_FALSE(createFileAtomic(dir.file(name), "other", 0644, &reason, FileSync::Later)) << name;
        EXPECT_EQ(reason, "文件已存在");
    }
    EXPECT_EQ(dir.read("made.txt"), "new");
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("broken.txt")));
    std::string reason;
    EXPECT_FALSE(createFileAtomic(dir.file("no/folder.txt"), "x", 0644, &reason));
    EXPECT_EQ(reason, "没有那个文件或目录");
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
    // Only "made.txt" and "broken.txt" are left, so no temporary file remains from the failed
    // creates.
    EXPECT_EQ(entries, 2);  // no temporary file left
}

TEST(Files, OwnerGroupAndModeAreKept) {
    // Handing a file to another user needs root, so without root the test is skipped.
    if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
    test::TempProgramFolder dir;
    dir.write("a.txt", "old");
    const std::string path = dir.file("a.txt");
    ASSERT_EQ(::chown(path.c_str(), test::kUnprivilegedId, test::kUnprivilegedId), 0);
    ::chmod(path.c_str(), 0640);
    ASSERT_TRUE(writeFileAtomic(path, "new"));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, test::kUnprivilegedId);
    EXPECT_EQ(st.st_gid, test::kUnprivilegedId);
    // The 07777 mask also covers the setuid, setgid and sticky bits, so none of them may appear
    // after the write.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(dir.read("a.txt"), "new");
}

TEST(Files, WritesInPlaceWhenTheFileCannotBeReplaced) {
    test::TempProgramFolder dir;
    const bool root = ::geteuid() == 0;
    // A read-only folder holding a writable file.
    dir.write("locked/f.txt", "the old, longer content");
    // Someone else's file that the group may write, in a folder of ours: a replacement
    // would change its owner.
    dir.write("shared/g.txt", "old");
    // As root, "locked" and its file are given to the unprivileged user. "shared/g.txt" stays
    // owned by root, with the unprivileged group allowed to write it.
    if (root) {
        for (const char* p : {"locked", "locked/f.txt", "shared"})
            ASSERT_EQ(::chown(dir.file(p).c_str(), test::kUnprivilegedId, test::kUnprivilegedId), 0);
        ASSERT_EQ(::chown(dir.file("shared/g.txt").c_str(), 0, test::kUnprivilegedId), 0);
        ::chmod(dir.file("shared/g.txt").c_str(), 0664);
    }
    ::chmod(dir.file("locked").c_str(), 0500);
    // The inode is recorded before the write so that it can be compared afterwards.
    struct stat before {};
    ::stat(dir.file("locked/f.txt").c_str(), &before);
    test::ChildResult result = test::runUnprivileged(dir.path(), [&](test::ChildChecks& c) {
        std::string reason;
        // In a folder that is read-only (0500), no temporary file can be created beside the
        // target, so the write must go into the existing file.
        c.expect(writeFileAtomic(dir.file("locked/f.txt"), "new", &reason), "in place: " + reason);
        c.expect(dir.read("locked/f.txt") == "new", "content: " + dir.read("locked/f.txt"));
        c.expect(entriesIn(dir.file("locked")) == 1, "a file was left beside it");
        // A new file cannot be written in place, so creating one in the read-only folder fails
        // with the permission reason.
        c.expect(!writeFileAtomic(dir.file("locked/new.txt"), "x", &reason), "a new file in a read-only folder");
        c.expect(reason == "权限不够", "reason: " + reason);
        if (root) {
            // Replacing g.txt by rename would leave a file owned by the unprivileged user. Writing
            // in place keeps uid 0 and the group.
            c.expect(writeFileAtomic(dir.file("shared/g.txt"), "new g", &reason), "group file: " + reason);
            struct stat st {};
            ::stat(dir.file("shared/g.txt").c_str(), &st);
            c.expect(st.st_uid == 0 && st.st_gid == test::kUnprivilegedId, "the owner changed");
            c.expect(dir.read("shared/g.txt") == "new g", "group file content");
        }
    });
    ::chmod(dir.file("locked").c_str(), 0700);
    if (!result.skipped.empty()) GTEST_SKIP() << result.skipped;
    EXPECT_EQ(result.failures, "");
    struct stat after {};
    ::stat(dir.file("locked/f.txt").c_str(), &after);
    // The same inode shows that "f.txt" was rewritten in place rather than replaced by another
    // file.
    EXPECT_EQ(after.st_ino, before.st_ino);
}

TEST(Files, AWriteCutShortLeavesTheOldFile) {
    test::TempProgramFolder dir;
    dir.write("keep.txt", "old content");
    // A file-size limit makes the write fail halfway, as a full disk would.
    test::ChildResult result = test::runInChild([&](test::ChildChecks& c) {
        ::signal(SIGXFSZ, SIG_IGN);
        // The limit is 100 bytes and the write is 1000. With SIGXFSZ ignored, the write call fails
        // instead of the child being killed, and that failure is reported as the file being too
        // large.
        rlimit limit{100, 100};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::string reason;
        c.expect(!writeFileAtomic(dir.file("keep.txt"), std::string(1000, 'x'), &reason), "written past the limit");
        c.expect(reason == "文件过大", "reason: " + reason);
    });
    EXPECT_EQ(result.failures, "");
    EXPECT_EQ(dir.read("keep.txt"), "old content");
    // Only "keep.txt" may remain, so the partly written temporary file must have been removed.
    EXPECT_EQ(entriesIn(dir.path()), 1);
}

TEST(Files, ReadingWhatIsNotAFile) {
    test::TempProgramFolder dir;
    EXPECT_FALSE(readFileBytes(dir.file("none")).has_value());
    EXPECT_FALSE(readFileBytes(dir.path()).has_value());
    dir.write("empty", "");
    // An empty file reads as an empty string, not as a missing value.
    EXPECT_EQ(readFileBytes(dir.file("empty")), "");
    EXPECT_TRUE(isRegularFile(dir.file("empty")));
    EXPECT_FALSE(isRegularFile(dir.path()));
    EXPECT_TRUE(isDirectory(dir.path()));
    // folderOf keeps the trailing slash and gives an empty string for a bare file name.
    EXPECT_EQ(folderOf("/a/b/c.lua"), "/a/b/");
    EXPECT_EQ(folderOf("c.lua"), "");
}

// The extension is compared without regard to case (".QLB" is kept). "a.qlb.old" is left as it is,
// and "my.lib" gains ".qlb". Dots in folder names are ignored, and an empty extension changes
// nothing.
TEST(Files, DefaultExtensionIsAddedOnlyWhenTheFileNameLacksIt) {
    struct Case { const char* path; const char* extension; const char* expected; };
    const Case cases[] = {
        {"/out/mylib", ".qlb", "/out/mylib.qlb"},         {"/out/mylib.qlb", ".qlb", "/out/mylib.qlb"},
        {"/out/mylib.QLB", ".qlb", "/out/mylib.QLB"},     {"/out/a.qlb.old", ".qlb", "/out/a.qlb.old"},
        {"/out.qlb/mylib", ".qlb", "/out.qlb/mylib.qlb"}, {"/out/my.lib", ".qlb", "/out/my.lib.qlb"},
        {"mylib", ".qlb", "mylib.qlb"},                   {"/out/mylib", "", "/out/mylib"},
    };
    for (const Case& c : cases) EXPECT_EQ(withDefaultExtension(c.path, c.extension), c.expected) << c.path;
}

// Trailing zeros are dropped and the result is milliseconds divided by 1000. For example,
// 123456789 gives "123456.789" (nine digits), and 2000 gives "2".
TEST(TimeText, SecondsUseThirteenSignificantDigits) {
    struct Case { std::int64_t ms; const char* text; };
    const Case cases[] = {{1500, "1.5"}, {2000, "2"}, {16, "0.016"}, {0, "0"},
                          {123456789, "123456.789"}, {1, "0.001"}};
    for (const auto& c : cases) EXPECT_EQ(secondsText(c.ms), c.text) << c.ms;
}

TEST(TimeText, DateTimeDropsTrailingZeroParts) {
    auto at = [](int h, int m, int s) {
        std::tm t{};
        // std::tm counts years from 1900 and months from 0, so this is 2021, March (tm_mon 2), the
        // 5th.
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
    // Zero parts are dropped only at the end. A nonzero second keeps the zero hour and minute
    // before it.
    EXPECT_EQ(DateTimeText(at(0, 0, 5)), "2021年3月5日0时0分5秒");
    EXPECT_EQ(DateTimeText(at(0, 30, 0)), "2021年3月5日0时30分");
}

TEST(TimeText, TickCountNeverGoesBack) {
    const auto a = tickCount();
    const auto b = tickCount();
    // Two reads in a row may be equal but must never decrease.
    EXPECT_LE(a, b);
}

}  // namespace
}  // namespace qmr
