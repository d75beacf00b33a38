// Finding a text in the files of a project: scope, encodings, options, order, cancelling.
#include "search/FindInFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "shared/Codec.h"
#include "support/TempProgramFolder.h"

namespace qmr {
namespace {

/// A project with a GBK script, a UTF-8 script in a sub-folder, a script that is not
/// text, a backup copy, a text file, a picture and a hidden folder.
class FindFixture : public ::testing::Test {
protected:
    // Every test below relies on this exact set of files: which ones are listed, which are read as
    // text, and in which encoding.
    void SetUp() override {
        dir.write("Project.qmp", "[配置]\r\n工程名称=试验\r\n");
        // "並" is 0x81 0x4B in GBK: its second byte is an ASCII "K".
        dir.write("Game.lua", utf8ToGbk("-- 開始 並\r\n局部 角色 = 1\r\nKEL引擎.创建(角色)\r\nkel = 角色名\r\n"));
        dir.write("sub/Ui.lua", "界面 = {}\n函数 界面.显示(角色)\n  角色名 = 1\n结束\n");
        // The length is given because the literal holds a NUL. The 6 bytes of "角色" and 3 more make
        // 9. The name ends in .lua, so the file is listed, yet it is not searched.
        dir.write("Pic.lua", std::string("角色\0\x01\x02", 9));
        dir.write("Game.lua.bak", "角色 角色 角色\n");
        dir.write("notes.txt", "角色 in notes\n");
        dir.write("image.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\x0d", 12));
        dir.write(".hidden/x.lua", "角色\n");
    }

    // path() ends with '/', and the search functions take the folder without it.
    std::string folder() const { return dir.path().substr(0, dir.path().size() - 1); }

    /// Every hit of a search as "file:line:column:length".
    std::vector<std::string> find(FindOptions options, FindSummary* summary = nullptr, unsigned threads = 0) {
        std::vector<std::string> found;
        // No cancel flag and no open-page texts are passed.
        const FindSummary s = findInFiles(folder(), options, [&](FileHits&& file) {
            for (const FindHit& hit : file.hits)
                found.push_back(file.file + ":" + std::to_string(hit.line) + ":" + std::to_string(hit.column) + ":" +
                                std::to_string(hit.length));
        }, nullptr, {}, threads);
        if (summary) *summary = s;
        return found;
    }

    test::TempProgramFolder dir;
};

TEST_F(FindFixture, ListsTheScopeInPathOrderPassingOverBackupsAndHiddenFolders) {
    EXPECT_EQ(listSearchFiles(folder(), SearchScope::Scripts),
              (std::vector<std::string>{"Game.lua", "Pic.lua", "sub/Ui.lua"}));
    EXPECT_EQ(listSearchFiles(folder(), SearchScope::TextFiles),
              (std::vector<std::string>{"Game.lua", "Pic.lua", "Project.qmp", "image.png", "notes.txt", "sub/Ui.lua"}));
    EXPECT_TRUE(listSearchFiles(folder() + "/missing", SearchScope::Scripts).empty());
}

TEST_F(FindFixture, FindsInGbkAndUtf8ScriptsWithTheOptions) {
    struct Case {
        const char* name;
        FindOptions options;
        std::vector<std::string> hits;
    };
    const std::vector<Case> cases = {
        {"plain, both encodings, binary passed over",
         {.text = "角色"},
         {"Game.lua:2:7:6", "Game.lua:3:17:6", "Game.lua:4:6:6", "sub/Ui.lua:2:21:6", "sub/Ui.lua:3:2:6"}},
        {"whole word: a Chinese letter joins a word",
         {.text = "角色", .wholeWord = true},
         {"Game.lua:2:7:6", "Game.lua:3:17:6", "sub/Ui.lua:2:21:6"}},
        {"case ignored", {.text = "KEL"}, {"Game.lua:3:0:3", "Game.lua:4:0:3"}},
        {"case kept; the K inside a GBK character is no K", {.text = "K", .matchCase = true}, {"Game.lua:3:0:1"}},
        {"whole word over a Chinese name", {.text = "kel", .wholeWord = true}, {"Game.lua:4:0:3"}},
        {"text with punctuation at its ends", {.text = "(角色)", .wholeWord = true},
         {"Game.lua:3:16:8", "sub/Ui.lua:2:20:8"}},
        {"every text file", {.text = "角色 in", .scope = SearchScope::TextFiles}, {"notes.txt:1:0:9"}},
        {"regex with a group, case ignored",
         {.text = "^kel.*?\\.(创建)", .regex = true},
         {"Game.lua:3:0:16"}},
        {"regex, case kept", {.text = "^kel", .matchCase = true, .regex = true}, {"Game.lua:4:0:3"}},
        {"regex, whole word", {.text = "角色\\S*", .wholeWord = true, .regex = true},
         {"Game.lua:2:7:6", "Game.lua:3:17:7", "Game.lua:4:6:9", "sub/Ui.lua:2:21:7", "sub/Ui.lua:3:2:9"}},
        {"nothing", {.text = "没有这个"}, {}},
    };
    for (const Case& c : cases) {
        // summary.hits must match the number of hits delivered, and error stays empty on success.
        FindSummary summary;
        EXPECT_EQ(find(c.options, &summary), c.hits) << c.name;
        EXPECT_EQ(summary.hits, c.hits.size()) << c.name;
        EXPECT_TRUE(summary.error.empty()) << c.name;
    }
}

// files counts the 3 listed scripts, searched counts the 2 read as text, and filesWithHits counts
// the one file that matched.
TEST_F(FindFixture, HitsCarryTheLineTextAndTheFilesEncoding) {
    std::vector<FileHits> files;
    const FindSummary summary =
        findInFiles(folder(), {.text = "创建"}, [&](FileHits&& file) { files.push_back(std::move(file)); });
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].encoding, TextEncoding::Gbk);
    ASSERT_EQ(files[0].hits.size(), 1u);
    EXPECT_EQ(files[0].hits[0].lineText, "KEL引擎.创建(角色)");  // without "\r"
    EXPECT_EQ(summary.files, 3u);
    EXPECT_EQ(summary.searched, 2u);  // "Pic.lua" is not text
    EXPECT_EQ(summary.filesWithHits, 1u);
    EXPECT_EQ(findSummaryText(summary), "找到 1 处，在 1 个文件中（共查找 2 个文件）");
}

// An invalid pattern and an empty text both stop before any file is listed. In both cases the
// summary's text is just the error message.
TEST_F(FindFixture, ABadPatternOrAnEmptyTextIsOneMessageAndNoSearch) {
    for (const FindOptions& options : {FindOptions{.text = "角色(", .regex = true}, FindOptions{.text = ""}}) {
        FindSummary summary;
        EXPECT_TRUE(find(options, &summary).empty());
        EXPECT_FALSE(summary.error.empty());
        EXPECT_EQ(summary.files, 0u);
        EXPECT_EQ(findSummaryText(summary), summary.error);
    }
    FindSummary summary;
    find({.text = "(", .regex = true}, &summary);
    // A bad pattern's message starts with a fixed prefix, followed by the regex error.
    EXPECT_TRUE(summary.error.starts_with("正则表达式有误：")) << summary.error;
}

TEST_F(FindFixture, AnOpenPagesTextIsSearchedInsteadOfItsFile) {
    const TextOverrides pages = {{"sub/Ui.lua", {"第一行\n又是 角色\n", TextEncoding::Utf8}}};
    std::vector<std::string> found;
    findInFiles(folder(), {.text = "角色", .wholeWord = true}, [&](FileHits&& file) {
        for (const FindHit& hit : file.hits) found.push_back(file.file + ":" + std::to_string(hit.line));
    }, nullptr, pages);
    EXPECT_EQ(found, (std::vector<std::string>{"Game.lua:2", "Game.lua:3", "sub/Ui.lua:2"}));
}

TEST(FindMatcher, LongLinesAndMatchesAcrossSearchWindows) {
    // A match straddling the 1 MiB search window, a BOM, and a match on the last byte.
    std::string bytes = "\xEF\xBB\xBF" "needle\n" + std::string((1u << 20) - 5, 'x') + "needle" + "\nneedle";
    const TextMatcher matcher({.text = "needle", .matchCase = true});
    // Both out-parameters start opposite to the expected result, so the test shows that
    // searchBytes set them.
    TextEncoding encoding{};
    bool skipped = true;
    const std::vector<FindHit> hits = matcher.searchBytes(bytes, encoding, skipped);
    EXPECT_FALSE(skipped);
    EXPECT_EQ(encoding, TextEncoding::Utf8Bom);
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].line, 1);
    EXPECT_EQ(hits[0].column, 0);
    EXPECT_EQ(hits[1].line, 2);
    // The column counts from the start of the line after the BOM's line break, which equals the
    // number of 'x' bytes before the match.
    EXPECT_EQ(hits[1].column, static_cast<int>((1u << 20) - 5));
    EXPECT_EQ(hits[2].line, 3);
}

TEST(FindMatcher, TheShownTextKeepsTheMatchInViewAndCutsOnlyBetweenCharacters) {
    const std::string longTail(300, 'x');
    const std::string chinese = std::string(60, ' ') + "甲乙丙丁戊己庚辛壬癸甲乙丙丁戊己庚辛壬癸甲乙丙丁戊己庚辛壬癸甲乙丙丁戊己庚辛壬癸匹配" + longTail;
    struct Case {
        std::string line;
        std::string match;
        std::size_t maxBytes;
        std::string shown;
    };
    // Leading blanks are trimmed unless the match includes them. A cut adds "…" outside maxBytes.
    // In the last case, "辛壬癸匹配" is 15 bytes and the 15 'x' bytes make 30.
    for (const Case& c : {Case{"\t  局部 值 = 1", "值", 160, "局部 值 = 1"},
                          Case{"    值 = 1", "    值", 160, "    值 = 1"},
                          Case{"ab" + longTail, "ab", 10, "abxxxxxxxx…"},
                          Case{chinese, "匹配", 30, "…辛壬癸匹配" + std::string(15, 'x') + "…"}}) {
        FindHit hit;
        hit.lineText = c.line;
        hit.column = static_cast<int>(c.line.find(c.match));
        hit.length = static_cast<int>(c.match.size());
        const std::string shown = hitExcerpt(hit, c.maxBytes);
        EXPECT_EQ(shown, c.shown) << c.line;
        EXPECT_TRUE(isValidUtf8(shown)) << c.line;
        EXPECT_NE(shown.find(c.match), std::string::npos) << c.line;
    }
}

TEST(FindMatcher, ALongLineIsKeptOnlyAroundEachMatch) {
    // One line of 200,000 bytes with a match every 100 bytes, in UTF-8 and in GBK.
    std::string line;
    // Each unit is "局部 值" (10 bytes), 89 'x' bytes and ";", which is 100 bytes. The i-th match
    // therefore starts at i*100 + 7, in the GBK copy as well.
    for (int i = 0; i < 2000; ++i) line += "局部 值" + std::string(100 - 11, 'x') + ";";
    const TextMatcher matcher({.text = "值", .matchCase = true});
    for (const std::string& bytes : {line + "\n", utf8ToGbk(line) + "\n"}) {
        TextEncoding encoding{};
        bool skipped = true;
        const std::vector<FindHit> hits = matcher.searchBytes(bytes, encoding, skipped);
        ASSERT_EQ(hits.size(), 2000u);
        for (const std::size_t i : {std::size_t{0}, std::size_t{3}, std::size_t{1999}}) {
            const FindHit& hit = hits[i];
            EXPECT_EQ(hit.column, static_cast<int>(i * 100 + 7));
            EXPECT_LE(hit.lineText.size(), 2 * kLongLine);  // not the 200,000 bytes of the line
            // lineText holds only a piece of the line, and textOffset is where that piece starts
            // in the line. So column - textOffset indexes the match inside lineText.
            EXPECT_EQ(hit.lineText.substr(static_cast<std::size_t>(hit.column) - hit.textOffset, 3), "值");
            const std::string shown = hitExcerpt(hit, 40);
            EXPECT_NE(shown.find("值"), std::string::npos);
            EXPECT_TRUE(isValidUtf8(shown));
        }
    }
}

TEST(FindMatcher, BytesThatAreNeitherUtf8NorGbkArePassedOver) {
    const TextMatcher matcher({.text = "a"});
    TextEncoding encoding{};
    bool skipped = false;
    // The file contains an "a", yet no hit is reported, because the bytes decode neither as UTF-8
    // nor as GBK.
    EXPECT_TRUE(matcher.searchBytes("a\xFF\xFF\xFF", encoding, skipped).empty());
    EXPECT_TRUE(skipped);
}

TEST(FindInManyFiles, DeliversInPathOrderWithEitherNumberOfWorkersAndStopsWhenCancelled) {
    test::TempProgramFolder dir;
    const std::string folder = dir.path().substr(0, dir.path().size() - 1);
    for (int i = 0; i < 5000; ++i)
        dir.write("s" + std::to_string(i % 10) + "/f" + std::to_string(i) + ".lua", "局部 值 = " + std::to_string(i) + "\n");
    // The listing is sorted by path, and each thread count must deliver files in exactly this
    // order.
    const std::vector<std::string> listed = listSearchFiles(folder, SearchScope::Scripts);
    ASSERT_EQ(listed.size(), 5000u);
    for (unsigned threads : {1u, 2u}) {
        std::vector<std::string> order;
        const FindSummary all = findInFiles(folder, {.text = "值"}, [&](FileHits&& f) { order.push_back(f.file); },
                                            nullptr, {}, threads);
        EXPECT_EQ(order, listed) << threads;
        EXPECT_EQ(all.hits, 5000u);
        EXPECT_FALSE(all.cancelled);
    }

    std::atomic<bool> cancel{false};
    std::size_t delivered = 0;
    const FindSummary summary = findInFiles(folder, {.text = "值"}, [&](FileHits&&) {
        // Cancel is raised on the 100th delivery. Exactly 100 must arrive, so nothing is delivered
        // once the flag is seen, whatever the workers already searched.
        if (++delivered == 100) cancel = true;
    }, &cancel);
    EXPECT_TRUE(summary.cancelled);
    EXPECT_EQ(delivered, 100u);
    EXPECT_EQ(summary.hits, 100u);
    EXPECT_NE(findSummaryText(summary).find("已取消"), std::string::npos);
}

}  // namespace
}  // namespace qmr
