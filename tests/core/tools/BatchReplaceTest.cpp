// Renaming by replacing text in paths, and replacing text in the files of a folder tree.
#include "tools/BatchReplace.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/RegExp.h"
#include "shared/Codec.h"
#include "shared/Files.h"
#include "support/ChildProcess.h"
#include "support/TempProgramFolder.h"

namespace qmr {
namespace {

// Multiline makes "^" match at each line start, and global makes every match be replaced. Only
// case folding varies between the tests.
RegExp pattern(const std::string& text, bool ignoreCase = false) {
    return RegExp(text, {.ignoreCase = ignoreCase, .multiline = true, .global = true});
}

// Matches are found left to right without overlap: in "aaa", "aa" is replaced once and the third
// "a" is left, giving "ba". An empty search text changes nothing, and matching is case-exact, so
// "Old" is not found.
TEST(BatchRename, ReplacesEveryOccurrenceCaseExact) {
    struct Case {
        const char* text;
        const char* from;
        const char* to;
        const char* expected;
    };
    for (const Case& c : {Case{"/a/old_old.txt", "old", "new", "/a/new_new.txt"},
                          Case{"/a/Old.txt", "old", "new", "/a/Old.txt"},
                          Case{"/a/aaa", "aa", "b", "/a/ba"},
                          Case{"/a/x.txt", "", "y", "/a/x.txt"},
                          Case{"/a/图片1.png", "图片", "", "/a/1.png"}})
        EXPECT_EQ(replaceEveryText(c.text, c.from, c.to), c.expected) << c.text;
}

// The replacement runs over the whole path, folder part included, so a changed folder name moves
// the file. An existing target is never overwritten.
TEST(BatchRename, RenamesMovesAndNeverReplaces) {
    test::TempProgramFolder dir;
    dir.write("old/old1.txt", "one");
    dir.write("old/keep.txt", "two");
    std::filesystem::create_directories(dir.file("new"));
    dir.write("old/x_old.txt", "three");
    dir.write("old/x_new.txt", "taken");
    dir.write("gone/two.txt", "four");
    // Traced: "old/old1.txt" becomes "new/new1.txt", "old/keep.txt" becomes "new/keep.txt" and
    // "old/x_old.txt" becomes "new/x_new.txt", which gives three renamed. "gone/two.txt" has no
    // "old" and is unchanged, and "old/missing.txt" does not exist, which is the one failure.
    const std::vector<std::string> paths = {
        dir.file("old/old1.txt"),   // its folder part changes too: moves into "new/"
        dir.file("old/keep.txt"),   // "new/keep.txt" is free: moves
        dir.file("old/x_old.txt"),  // "new/x_new.txt": the folder exists, the file is free
        dir.file("gone/two.txt"),  // the text is not in it
        dir.file("old/missing.txt"),
    };
    const RenameCounts counts = renameByReplacing(paths, "old", "new");
    EXPECT_EQ(counts.renamed, 3);
    EXPECT_EQ(counts.failed, 1);
    EXPECT_EQ(counts.unchanged, 1);
    EXPECT_EQ(dir.read("new/new1.txt"), "one");
    EXPECT_EQ(dir.read("new/keep.txt"), "two");
    EXPECT_EQ(dir.read("new/x_new.txt"), "three");
    // "old/x_new.txt" is not in the list, and the target lies in "new/", so the file is not
    // touched.
    EXPECT_EQ(dir.read("old/x_new.txt"), "taken");
    EXPECT_EQ(dir.read("gone/two.txt"), "four");
    // The summary gives the renamed, failed and unchanged counts in that order.
    EXPECT_EQ(renameSummary(counts), "已更名 3 个文件，1 个失败，1 个不含欲替换文本");
}

TEST(BatchRename, TakenNameOrMissingFolderLeavesTheFile) {
    test::TempProgramFolder dir;
    dir.write("a/b.txt", "source");
    dir.write("a/c.txt", "target");
    // renameNoReplace returns the errno value EEXIST when the target exists and leaves both files
    // as they were.
    EXPECT_EQ(renameNoReplace(dir.file("a/b.txt"), dir.file("a/c.txt")), EEXIST);
    EXPECT_EQ(dir.read("a/b.txt"), "source");
    EXPECT_EQ(dir.read("a/c.txt"), "target");
    // The target folder "nowhere/" does not exist, so the rename fails instead of creating the
    // folder.
    const RenameCounts counts = renameByReplacing({dir.file("a/b.txt")}, "a/", "nowhere/");
    EXPECT_EQ(counts.failed, 1);
    EXPECT_EQ(dir.read("a/b.txt"), "source");
    // With no unchanged files the last clause is left out; compare the summary above, where
    // unchanged was 1.
    EXPECT_EQ(renameSummary(counts), "已更名 0 个文件，1 个失败");
}

// A trailing "/" is appended only when one is missing, and an empty folder stays empty.
TEST(TextReplace, FolderGetsOneSlash) {
    EXPECT_EQ(replaceFolder(""), "");
    EXPECT_EQ(replaceFolder("/tmp/x"), "/tmp/x/");
    EXPECT_EQ(replaceFolder("/tmp/x/"), "/tmp/x/");
}

// The pattern is matched case-sensitively against the whole name, so c.TXT and e.txt.bak are
// excluded. Only regular files count, and a link to a file does while a link to a folder does not.
// Results are sorted by path.
TEST(TextReplace, MatchingFilesAreRegularAndSorted) {
    test::TempProgramFolder dir;
    dir.write("b.txt", "");
    dir.write("a.txt", "");
    dir.write("c.TXT", "");
    dir.write("d.ini", "");
    dir.write("e.txt.bak", "");
    std::filesystem::create_directories(dir.file("f.txt"));
    ::symlink(dir.file("a.txt").c_str(), dir.file("link.txt").c_str());
    ::symlink(dir.file("f.txt").c_str(), dir.file("dirlink.txt").c_str());
    EXPECT_EQ(matchingFiles(dir.path(), "*.txt"),
              (std::vector<std::string>{dir.file("a.txt"), dir.file("b.txt"), dir.file("link.txt")}));
    // An empty pattern matches nothing, and a missing folder gives an empty list instead of an
    // error.
    EXPECT_TRUE(matchingFiles(dir.path(), "").empty());
    EXPECT_TRUE(matchingFiles(dir.file("missing/"), "*.txt").empty());
}

TEST(TextReplace, WalkGivesParentsBeforeChildrenOnce) {
    test::TempProgramFolder dir;
    for (const char* folder : {"r/a/a1", "r/a/a2", "r/b", "r/b/b1"})
        std::filesystem::create_directories(dir.file(folder));
    ::symlink(dir.file("r").c_str(), dir.file("r/b/loop").c_str());
    std::vector<std::string> seen;
    // The second argument makes the walk descend into subfolders.
    FolderWalk walk(dir.file("r/"), true);
    while (auto folder = walk.next()) seen.push_back(folder->substr(dir.path().size()));
    // The stack walk: the chosen folder, its children, then the last child's subtree first.
    EXPECT_EQ(seen, (std::vector<std::string>{"r/", "r/a/", "r/b/", "r/b/b1/", "r/a/a1/", "r/a/a2/"}));

    // Without descending, the walk gives only the starting folder and then nullopt.
    FolderWalk flat(dir.file("r/"), false);
    EXPECT_EQ(flat.next(), dir.file("r/"));
    EXPECT_EQ(flat.next(), std::nullopt);
}

TEST(TextReplace, RewritesMatchingFilesInTheirEncoding) {
    test::TempProgramFolder dir;
    // A GBK file with CRLF line ends: after rewriting it must still be GBK and keep its CRLFs.
    const std::string gbk = utf8ToGbk("角色 = 创建(1)\r\n角色 = 创建(22)\r\n");
    const std::string utf8 = "名字 = 创建(3)\n";
    dir.write("gbk.txt", gbk);
    dir.write("utf8.txt", utf8);
    dir.write("none.txt", "nothing here");
    // The capture group is used twice in the replacement, so "创建(22)" becomes "新建(22,22)".
    const RegExp regex = pattern("创建\\((\\d+)\\)");
    ASSERT_TRUE(regex.ok());
    for (const char* name : {"gbk.txt", "utf8.txt"})
        EXPECT_EQ(replaceInFile(dir.file(name), regex, "新建($1,$1)", false), ReplaceOutcome::Rewritten) << name;
    EXPECT_EQ(dir.read("gbk.txt"), utf8ToGbk("角色 = 新建(1,1)\r\n角色 = 新建(22,22)\r\n"));
    EXPECT_EQ(dir.read("utf8.txt"), "名字 = 新建(3,3)\n");
    // Backup is asked for but nothing matches, so no ".bak" is made because the file is never
    // written.
    EXPECT_EQ(replaceInFile(dir.file("none.txt"), regex, "x", true), ReplaceOutcome::NoMatch);
    EXPECT_EQ(dir.read("none.txt"), "nothing here");
    EXPECT_FALSE(pathExists(dir.file("none.txt.bak")));
}

TEST(TextReplace, CaseFollowsTheOption) {
    test::TempProgramFolder dir;
    dir.write("a.txt", "Hello hello\n");
    // Case folding is off by default, so "HELLO" finds nothing in "Hello hello".
    EXPECT_EQ(replaceInFile(dir.file("a.txt"), pattern("HELLO"), "x", false), ReplaceOutcome::NoMatch);
    // Only the lower-case word matches, so the capitalised "Hello" stays.
    EXPECT_EQ(replaceInFile(dir.file("a.txt"), pattern("hello"), "x", false), ReplaceOutcome::Rewritten);
    EXPECT_EQ(dir.read("a.txt"), "Hello x\n");
    EXPECT_EQ(replaceInFile(dir.file("a.txt"), pattern("HELLO", true), "y", false), ReplaceOutcome::Rewritten);
    EXPECT_EQ(dir.read("a.txt"), "y x\n");
    // Multi-line: "^" at each line.
    dir.write("b.txt", "one\ntwo");
    // "^" is an empty match at each line start. A text without a trailing newline still gets both
    // prefixes.
    EXPECT_EQ(replaceInFile(dir.file("b.txt"), pattern("^"), "- ", false), ReplaceOutcome::Rewritten);
    EXPECT_EQ(dir.read("b.txt"), "- one\n- two");
}

TEST(TextReplace, BackupKeptAndNeverReplaced) {
    test::TempProgramFolder dir;
    dir.write("a.txt", "old text");
    ::chmod(dir.file("a.txt").c_str(), 0640);
    EXPECT_EQ(replaceInFile(dir.file("a.txt"), pattern("old"), "new", true), ReplaceOutcome::Rewritten);
    EXPECT_EQ(dir.read("a.txt"), "new text");
    EXPECT_EQ(dir.read("a.txt.bak"), "old text");
    // Both keep the file's permissions: the file is rewritten in its place, the backup made with them.
    for (const char* name : {"a.txt", "a.txt.bak"}) {
        struct stat st {};
        ASSERT_EQ(::stat(dir.file(name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u) << name;
    }

    // A second run finds the ".bak" name taken: the file and the earlier backup stay.
    EXPECT_EQ(replaceInFile(dir.file("a.txt"), pattern("new"), "newer", true), ReplaceOutcome::BackupTaken);
    EXPECT_EQ(dir.read("a.txt"), "new text");
    EXPECT_EQ(dir.read("a.txt.bak"), "old text");
}

TEST(TextReplace, NonTextAndUnwritableFilesLeftAlone) {
    test::TempProgramFolder dir;
    // The length is given explicitly because a char pointer constructor would stop at the NUL
    // byte.
    const std::string binary("old\0old", 7);
    dir.write("zero.txt", binary);
    // The NUL byte is detected before anything is written or backed up.
    EXPECT_EQ(replaceInFile(dir.file("zero.txt"), pattern("old"), "new", true), ReplaceOutcome::ZeroByte);
    EXPECT_EQ(dir.read("zero.txt"), binary);
    EXPECT_FALSE(pathExists(dir.file("zero.txt.bak")));

    // A file that cannot be opened is reported as Unreadable.
    EXPECT_EQ(replaceInFile(dir.file("missing.txt"), pattern("old"), "new", false), ReplaceOutcome::Unreadable);

    // The superuser ignores permission bits, so this part runs only for other users.
    if (::geteuid() != 0) {
        // A read-only file in a read-only folder: neither the write nor the backup can happen.
        dir.write("ro/a.txt", "old");
        ::chmod(dir.file("ro/a.txt").c_str(), 0444);
        ::chmod(dir.file("ro").c_str(), 0555);
        std::string error;
        // When an error string is passed, it is filled with the reason.
        EXPECT_EQ(replaceInFile(dir.file("ro/a.txt"), pattern("old"), "new", false, &error), ReplaceOutcome::Unwritable);
        EXPECT_FALSE(error.empty());
        // With a backup the ".bak" cannot be created in the read-only folder either, and nothing
        // is left behind.
        EXPECT_EQ(replaceInFile(dir.file("ro/a.txt"), pattern("old"), "new", true), ReplaceOutcome::Unwritable);
        EXPECT_EQ(dir.read("ro/a.txt"), "old");
        EXPECT_FALSE(pathExists(dir.file("ro/a.txt.bak")));
        ::chmod(dir.file("ro").c_str(), 0755);
    }
}

TEST(TextReplace, ReadOnlyFilesAreRefusedWithOrWithoutBackup) {
    test::TempProgramFolder dir;
    dir.write("ro.txt", "old text");
    ::chmod(dir.file("ro.txt").c_str(), 0444);
    // The folder is writable: a rename over the file would succeed, for anyone.
    auto check = [&](test::ChildChecks& c) {
        for (bool backup : {false, true}) {
            std::string error;
            const ReplaceOutcome outcome = replaceInFile(dir.file("ro.txt"), pattern("old"), "new", backup, &error);
            c.expect(outcome == ReplaceOutcome::Unwritable, "a read-only file was rewritten");
            c.expect(error == "文件是只读的", "reason: " + error);
            // leftAloneReason gives the error text itself for an Unwritable outcome.
            c.expect(leftAloneReason(outcome, error) == "文件是只读的", "listed as: " + leftAloneReason(outcome, error));
        }
        c.expect(dir.read("ro.txt") == "old text", "content: " + dir.read("ro.txt"));
        c.expect(!pathExists(dir.file("ro.txt.bak")), "a backup was made of a file not written");
    };
    // The superuser too leaves a file without write bits alone; as an ordinary user who owns
    // the folder, a rename over the file would have worked.
    const test::ChildResult result = test::runHereAndUnprivileged(dir.path(), check);
    // Failures are checked before the skip, so a failure in a run that did happen still fails the
    // test.
    EXPECT_EQ(result.failures, "");
    if (!result.skipped.empty()) GTEST_SKIP() << result.skipped;
}

TEST(TextReplace, ALinkStaysALinkWithOrWithoutBackup) {
    test::TempProgramFolder dir;
    // Each pass rewrites the target and removes the link and any backup, so both passes start
    // alike.
    for (bool backup : {false, true}) {
        SCOPED_TRACE(backup);
        dir.write("target/real.txt", "old text");
        std::filesystem::remove(dir.file("link.txt"));
        std::filesystem::remove(dir.file("link.txt.bak"));
        // A relative link target, resolved against the link's own folder.
        ASSERT_EQ(::symlink("target/real.txt", dir.file("link.txt").c_str()), 0);
        EXPECT_EQ(replaceInFile(dir.file("link.txt"), pattern("old"), "new", backup), ReplaceOutcome::Rewritten);
        // The link still points where it did; the file it points to holds the new text.
        EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.txt")));
        EXPECT_EQ(std::filesystem::read_symlink(dir.file("link.txt")), "target/real.txt");
        EXPECT_EQ(dir.read("target/real.txt"), "new text");
        // The backup is a copy of the old text beside the link, not the link moved.
        EXPECT_EQ(pathExists(dir.file("link.txt.bak")), backup);
        if (backup) {
            EXPECT_FALSE(std::filesystem::is_symlink(dir.file("link.txt.bak")));
            EXPECT_EQ(dir.read("link.txt.bak"), "old text");
        }
    }
}

TEST(TextReplace, AFailedWriteLeavesNoBackup) {
    test::TempProgramFolder dir;
    // A file the replacement cannot be written to: a file-size limit cuts the write short.
    dir.write("a.txt", "x");
    test::ChildResult result = test::runInChild([&](test::ChildChecks& c) {
        ::signal(SIGXFSZ, SIG_IGN);
        // A 64-byte limit, set only in the child: the 100-byte replacement of "x" cannot be
        // written in full.
        rlimit limit{64, 64};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::string error;
        const ReplaceOutcome outcome =
            replaceInFile(dir.file("a.txt"), pattern("x"), std::string(100, 'y'), true, &error);
        c.expect(outcome == ReplaceOutcome::Unwritable, "written past the limit");
        c.expect(error == "文件过大", "reason: " + error);
        c.expect(dir.read("a.txt") == "x", "content changed");
        // A backup of a file whose rewrite failed must not remain.
        c.expect(!pathExists(dir.file("a.txt.bak")), "the backup of an unchanged file stayed");
    });
    EXPECT_EQ(result.failures, "");
}

TEST(TextReplace, SummaryNamesEachReason) {
    ReplaceCounts counts;
    for (ReplaceOutcome o : {ReplaceOutcome::Rewritten, ReplaceOutcome::Rewritten, ReplaceOutcome::NoMatch})
        counts.add(o);
    // Rewritten and NoMatch outcomes do not count as left alone.
    EXPECT_FALSE(counts.anyLeftAlone());
    // NoMatch files do not appear in the summary, only the two rewritten ones.
    EXPECT_EQ(replaceSummary(counts), "已替换 2 个文件");
    for (ReplaceOutcome o : {ReplaceOutcome::BackupTaken, ReplaceOutcome::ZeroByte, ReplaceOutcome::Unreadable,
                             ReplaceOutcome::Unwritable})
        counts.add(o);
    EXPECT_TRUE(counts.anyLeftAlone());
    // Unreadable and Unwritable share one clause, so their counts add up to 2.
    EXPECT_EQ(replaceSummary(counts),
              "已替换 2 个文件，1 个因备份文件(.bak)已存在未替换，1 个含零字节(非文本)未处理，2 个无法读写未替换");

    // Each file left alone is listed with its own reason.
    const struct {
        ReplaceOutcome outcome;
        const char* error;
        const char* listed;
    } cases[] = {
        {ReplaceOutcome::NoMatch, "", ""},
        {ReplaceOutcome::Rewritten, "", ""},
        {ReplaceOutcome::BackupTaken, "", "备份文件(.bak)已存在"},
        {ReplaceOutcome::ZeroByte, "", "含零字节(非文本)"},
        {ReplaceOutcome::Unreadable, "权限不够", "无法读取：权限不够"},
        {ReplaceOutcome::Unwritable, "设备上没有空间", "设备上没有空间"},
    };
    // NoMatch and Rewritten give an empty reason. Unreadable puts a prefix before the error, and
    // Unwritable gives the error alone.
    for (const auto& c : cases) EXPECT_EQ(leftAloneReason(c.outcome, c.error), c.listed) << c.listed;
}

}  // namespace
}  // namespace qmr
