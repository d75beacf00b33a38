// Replacing in the files of a project: proposed changes, writing them in each file's encoding, undoing them all.
#include "search/ReplaceInFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/RegExp.h"
#include "shared/Codec.h"
#include "support/TempProgramFolder.h"

namespace qmr {
namespace {

std::vector<ReplaceChange> propose(const FindOptions& options, const std::string& replacement, const std::string& text) {
    // The text is searched as it stands, and the hits are turned into changes, one change per hit.
    return proposeChanges(options, replacement, text, TextMatcher(options).searchText(text));
}

TEST(ProposeChanges, PlainAndPatternReplacementsWithTheLineBeforeAndAfter) {
    struct Case {
        const char* name;
        FindOptions options;
        const char* replacement;
        std::string text;
        std::vector<std::string> changes;  // "line:before→after"
        std::string applied;
    };
    const std::vector<Case> cases = {
        {"plain text, a \"$1\" kept as written", {.text = "分数"}, "$1得分", "分数 = 分数\r\n显示(分数)\n",
         {"1:分数 = 分数→$1得分 = 分数", "1:分数 = 分数→分数 = $1得分", "2:显示(分数)→显示($1得分)"},
         "$1得分 = $1得分\r\n显示($1得分)\n"},
        {"groups, the match and a dollar", {.text = "(\\w+)\\.(\\w+)", .regex = true}, "$2:$1 $& $$", "a.b x\nc.d\n",
         {"1:a.b x→b:a a.b $ x", "2:c.d→d:c c.d $"}, "b:a a.b $ x\nd:c c.d $\n"},
        {"whole word leaves joined words alone", {.text = "值", .wholeWord = true}, "量", "值 = 值钱 + 值\n",
         {"1:值 = 值钱 + 值→量 = 值钱 + 值", "1:值 = 值钱 + 值→值 = 值钱 + 量"}, "量 = 值钱 + 量\n"},
        {"a match over a line break", {.text = "a\\nb", .regex = true}, "ab", "xa\nby\n", {"1:xa→xab"}, "xaby\n"},
    };
    for (const Case& c : cases) {
        const std::vector<ReplaceChange> changes = propose(c.options, c.replacement, c.text);
        std::vector<std::string> shown;
        for (const ReplaceChange& change : changes)
            shown.push_back(std::to_string(change.line) + ":" + change.before + "→" + change.after);
        EXPECT_EQ(shown, c.changes) << c.name;
        // All ticked changes are applied to the original text at once.
        EXPECT_EQ(applyChanges(c.text, changes), c.applied) << c.name;
    }
}

TEST(ProposeChanges, UntickedChangesAreNotMade) {
    std::vector<ReplaceChange> changes = propose({.text = "x"}, "y", "x x x");
    ASSERT_EQ(changes.size(), 3u);
    changes[1].ticked = false;
    // Skipping the middle change does not shift the other two, since every change refers to the
    // original text.
    EXPECT_EQ(applyChanges("x x x", changes), "y x y");
}

// Splicing each match's expanded text between the unmatched gaps must give the same result as
// replace(). In "a12b3c", "12" becomes "[21a]". "3" becomes "[3a12b]", because group 2 did not
// match and $` is the text before the match.
TEST(RegexReplacements, AgreeWithReplace) {
    const RegExp regex("(\\d)(\\d)?", {.ignoreCase = false, .multiline = true, .global = true});
    const std::string text = "a12b3c", replacement = "[$2$1$`]";
    std::string rebuilt;
    std::size_t copied = 0;
    for (const RegexReplacement& r : regex.replacements(text, replacement)) {
        rebuilt += text.substr(copied, r.index - copied) + r.text;
        copied = r.index + r.length;
    }
    rebuilt += text.substr(copied);
    EXPECT_EQ(rebuilt, regex.replace(text, replacement));
}

/// A project folder with a GBK and a UTF-8 script.
class ReplaceFixture : public ::testing::Test {
protected:
    void SetUp() override {
        dir.write("main.lua", gbk);
        dir.write("sub/ui.lua", utf8);
    }
    std::string folder() const { return dir.path().substr(0, dir.path().size() - 1); }

    /// The changes of a preview, by file.
    std::vector<FileChanges> preview(const FindOptions& options, const std::string& replacement) {
        std::vector<FileChanges> files;
        previewReplace(folder(), options, replacement, [&](FileChanges&& f) { files.push_back(std::move(f)); });
        return files;
    }

    test::TempProgramFolder dir;
    const std::string gbk = utf8ToGbk("局部 分数 = 0\r\n分数 = 分数 + 1\r\n");
    const std::string utf8 = "显示(分数)\n";
};

TEST_F(ReplaceFixture, WritesEachFileInItsOwnEncodingAndUndoesEveryByte) {
    std::vector<FileChanges> files = preview({.text = "分数"}, "得分");
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].file, "main.lua");
    EXPECT_EQ(files[0].encoding, TextEncoding::Gbk);
    ASSERT_EQ(files[0].changes.size(), 3u);
    files[0].changes[2].ticked = false;
    ReplaceJournal journal;
    for (const FileChanges& file : files) {
        std::string error;
        EXPECT_TRUE(replaceInFile(folder(), file, journal, &error)) << error;
    }
    EXPECT_EQ(dir.read("main.lua"), utf8ToGbk("局部 得分 = 0\r\n得分 = 分数 + 1\r\n"));
    EXPECT_EQ(dir.read("sub/ui.lua"), "显示(得分)\n");

    // A second replacement over the first: undoing goes back through both.
    files = preview({.text = "得分"}, "积分");
    for (const FileChanges& file : files) EXPECT_TRUE(replaceInFile(folder(), file, journal));
    // Each file written adds one journal entry: two from each of the two passes.
    EXPECT_EQ(journal.entries.size(), 4u);
    // Undo must restore the original bytes, GBK included, and empty the journal.
    const ReplaceReport report = undoAllReplacements(journal);
    EXPECT_EQ(report.done.size(), 4u);
    EXPECT_TRUE(report.leftAlone.empty());
    EXPECT_EQ(dir.read("main.lua"), gbk);
    EXPECT_EQ(dir.read("sub/ui.lua"), utf8);
    EXPECT_TRUE(journal.entries.empty());
}

TEST_F(ReplaceFixture, FilesChangedSinceAreLeftAlone) {
    std::vector<FileChanges> files = preview({.text = "分数"}, "得分");
    // Changed between the preview and the replacement.
    dir.write("sub/ui.lua", "显示(分数, 1)\n");
    ReplaceJournal journal;
    std::string error;
    EXPECT_TRUE(replaceInFile(folder(), files[0], journal));
    EXPECT_FALSE(replaceInFile(folder(), files[1], journal, &error));
    EXPECT_EQ(error, "文件在预览之后被修改过，请重新预览");
    EXPECT_EQ(dir.read("sub/ui.lua"), "显示(分数, 1)\n");

    // Changed between the replacement and the undo; one undo refused by its caller.
    dir.write("sub/ui.lua", utf8);
    files = preview({.text = "显示"}, "画");
    EXPECT_TRUE(replaceInFile(folder(), files[0], journal));
    dir.write("main.lua", "-- 改过\n");
    // A non-empty string from the callback refuses that file, with that string as the reason.
    const ReplaceReport report = undoAllReplacements(journal, [](const std::string& path) {
        return path.ends_with("ui.lua") ? std::string("页面中有未保存的修改") : std::string();
    });
    EXPECT_TRUE(report.done.empty());
    // Entries are undone newest first. The refused ui.lua comes before main.lua, which was changed
    // after its replacement, so nothing is undone.
    ASSERT_EQ(report.leftAlone.size(), 2u);
    EXPECT_EQ(report.leftAlone[0], std::make_pair(folder() + "/sub/ui.lua", std::string("页面中有未保存的修改")));
    EXPECT_EQ(report.leftAlone[1], std::make_pair(folder() + "/main.lua", std::string("替换之后又被修改过")));
    EXPECT_EQ(dir.read("main.lua"), "-- 改过\n");
    EXPECT_EQ(dir.read("sub/ui.lua"), "画(分数)\n");
}

TEST_F(ReplaceFixture, GbkStaysGbkOrTheFileIsLeftAlone) {
    // The emoji has no GBK form, so the GBK file is refused as a whole and gets no journal entry.
    // The UTF-8 file takes it.
    const std::vector<FileChanges> files = preview({.text = "分数"}, "😀");
    ReplaceJournal journal;
    std::string error;
    EXPECT_FALSE(replaceInFile(folder(), files[0], journal, &error));
    EXPECT_EQ(error, "替换后的文字含有 GBK 编码无法保存的字符");
    EXPECT_EQ(dir.read("main.lua"), gbk);
    EXPECT_TRUE(replaceInFile(folder(), files[1], journal));
    EXPECT_EQ(dir.read("sub/ui.lua"), "显示(😀)\n");
    EXPECT_EQ(journal.entries.size(), 1u);
}

}  // namespace
}  // namespace qmr
