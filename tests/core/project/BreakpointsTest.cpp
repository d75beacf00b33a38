// A project's breakpoints: the list's operations, its file and the line moves of edits.
#include "project/Breakpoints.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "shared/Files.h"
#include "support/TempProgramFolder.h"

namespace qmr {
namespace {

// Fields in order: path, line, enabled, hit count, condition. The defaults give an enabled
// breakpoint with no hits and no condition.
Breakpoint bp(const std::string& path, int line, bool enabled = true, int hits = 0, const std::string& condition = "") {
    return {path, line, enabled, hits, condition};
}

// Lines of one file's breakpoints, in the order inFile() returns them, for compact comparisons.
std::vector<int> linesOf(const Breakpoints& list, const std::string& path) {
    std::vector<int> lines;
    for (const Breakpoint& b : list.inFile(path)) lines.push_back(b.line);
    return lines;
}

TEST(Breakpoints, ToggleChangeAndRemove) {
    Breakpoints list;
    // toggle() returns true when it adds a breakpoint, and false when it removes one or refuses
    // the input.
    EXPECT_TRUE(list.toggle("Game.lua", 12));
    EXPECT_TRUE(list.toggle("子目录/工具.lua", 3));
    EXPECT_TRUE(list.toggle("Game.lua", 2));
    // Sorted by path, then line.
    ASSERT_EQ(list.all().size(), 3u);
    EXPECT_EQ(list.all()[0], bp("Game.lua", 2));
    EXPECT_EQ(list.all()[1], bp("Game.lua", 12));
    // Toggling an existing line removes it, which leaves Game.lua 2 and 子目录/工具.lua 3.
    EXPECT_FALSE(list.toggle("Game.lua", 12));
    EXPECT_EQ(list.find("Game.lua", 12), nullptr);
    // Nothing for a line that is no line, or no path.
    EXPECT_FALSE(list.toggle("Game.lua", 0));
    EXPECT_FALSE(list.toggle("", 4));
    EXPECT_EQ(list.all().size(), 2u);

    // Each setter returns whether it found the breakpoint and took the value. A negative hit count
    // is refused and keeps the old 5, and a line without a breakpoint is refused.
    EXPECT_TRUE(list.setCondition("Game.lua", 2, "甲 > 3"));
    EXPECT_TRUE(list.setHitCount("Game.lua", 2, 5));
    EXPECT_TRUE(list.setEnabled("Game.lua", 2, false));
    EXPECT_EQ(*list.find("Game.lua", 2), bp("Game.lua", 2, false, 5, "甲 > 3"));
    EXPECT_FALSE(list.setHitCount("Game.lua", 2, -1));
    EXPECT_EQ(list.find("Game.lua", 2)->hitCount, 5);
    EXPECT_FALSE(list.setCondition("Game.lua", 9, "x"));
    // enabled() drops the now disabled Game.lua 2, leaving only the other file's breakpoint.
    EXPECT_EQ(list.enabled().size(), 1u);
    EXPECT_EQ(list.enabled()[0].path, "子目录/工具.lua");
    // remove() is true only when there was something to remove.
    EXPECT_TRUE(list.remove("子目录/工具.lua", 3));
    EXPECT_FALSE(list.remove("子目录/工具.lua", 3));
}

TEST(Breakpoints, ShiftLines) {
    struct Case {
        const char* name;
        int line, count;
        std::vector<int> expected;
    };
    // Breakpoints at 3, 5 and 9 of Game.lua.
    const Case cases[] = {
        {"inserted above all", 1, 2, {5, 7, 11}},
        {"inserted at a breakpoint's line moves it", 5, 1, {3, 6, 10}},
        {"inserted below all", 10, 4, {3, 5, 9}},
        {"deleted between", 6, -2, {3, 5, 7}},
        {"deleted a breakpoint's line", 5, -1, {3, 8}},
        {"deleted several with breakpoints", 3, -3, {6}},
        {"deleted below all", 10, -5, {3, 5, 9}},
    };
    for (const Case& c : cases) {
        Breakpoints list;
        for (int line : {3, 5, 9}) list.toggle("Game.lua", line);
        // The other file's breakpoint must not move.
        list.toggle("Other.lua", 5);
        list.shiftLines("Game.lua", c.line, c.count);
        EXPECT_EQ(linesOf(list, "Game.lua"), c.expected) << c.name;
        EXPECT_EQ(linesOf(list, "Other.lua"), std::vector<int>{5}) << c.name;
    }
}

TEST(Breakpoints, MoveLinesKeepsWhatTheyHold) {
    Breakpoints list;
    // The distinct conditions and hit counts show which breakpoint survives each move.
    list.add(bp("a.lua", 4, true, 0, "x"));
    list.add(bp("a.lua", 5, false, 2, "y"));
    list.add(bp("a.lua", 8));
    list.add(bp("b.lua", 4));
    // Line 5 joined line 4 (both on 4 now: the first move wins), 8 deleted.
    list.moveLines("a.lua", {{4, 4}, {5, 4}, {8, 0}});
    ASSERT_EQ(list.inFile("a.lua").size(), 1u);
    EXPECT_EQ(list.inFile("a.lua")[0], bp("a.lua", 4, true, 0, "x"));
    // Moving down keeps the condition and count; a breakpoint without a move stays.
    list.add(bp("a.lua", 6, false, 3, "z"));
    // The breakpoint on 4, which has no pair here, stays put. The moved breakpoint keeps its
    // disabled state, its hits and its condition.
    list.moveLines("a.lua", {{6, 10}});
    EXPECT_EQ(linesOf(list, "a.lua"), (std::vector<int>{4, 10}));
    EXPECT_EQ(*list.find("a.lua", 10), bp("a.lua", 10, false, 3, "z"));
    // moveLines touches only the named file.
    EXPECT_EQ(linesOf(list, "b.lua"), std::vector<int>{4});
}

TEST(Breakpoints, RelativePaths) {
    const struct {
        const char* folder;
        const char* path;
        const char* expected;
    } cases[] = {
        {"/p/游戏", "/p/游戏/Game.lua", "Game.lua"},
        {"/p/游戏/", "/p/游戏/子目录/工具.lua", "子目录/工具.lua"},
        {"/p/游戏", "/p/游戏//子目录/./工具.lua", "子目录/工具.lua"},
        {"/p/游戏", "/p/游戏二/Game.lua", ""},
        {"/p/游戏", "/q/Game.lua", ""},
        {"/p/游戏", "/p/游戏/../x.lua", ""},
        {"/p/游戏", "/p/游戏", ""},
        {"", "/p/Game.lua", ""},
    };
    // The result is relative, with doubled separators and "." removed. A path outside the folder,
    // equal to it, climbing out with .., only sharing the folder's name as a prefix, or given with
    // no folder, yields an empty string.
    for (const auto& c : cases) EXPECT_EQ(projectRelativePath(c.folder, c.path), c.expected) << c.path;
}

TEST(BreakpointFile, RoundTripWithAwkwardConditions) {
    test::TempProgramFolder dir;
    // The project folder exists but its .quillmoor subfolder does not, so the first write has to
    // create it.
    const std::string project = dir.file("p");
    std::filesystem::create_directories(project);
    Breakpoints list;
    // Conditions with quotes, a tab, a line feed, backslashes, backslash-letter pairs and edge
    // blanks exercise the file's escaping.
    const std::string conditions[] = {"", "甲 == \"一\t二\"", "a\nb", "c:\\路径\\n", "\\", "尾\\t", "  空格  "};
    int line = 0;
    for (const std::string& condition : conditions) {
        ++line;
        // Even lines are enabled and each hit count equals its line, so every field varies from
        // one breakpoint to the next.
        list.add(bp("子目录/工具.lua", line, line % 2 == 0, line, condition));
    }
    list.add(bp("Game.lua", 12, false, 0, "分数 >= 100"));
    // The folder is made on the first write.
    std::string error;
    ASSERT_TRUE(writeBreakpoints(project, list, &error)) << error;
    EXPECT_TRUE(isRegularFile(project + "/.quillmoor/断点"));
    // Starting at -1 shows that readBreakpoints really writes the skip count.
    int skipped = -1;
    const Breakpoints read = readBreakpoints(project, &skipped);
    EXPECT_EQ(skipped, 0);
    EXPECT_EQ(read.all(), list.all());
    // Every breakpoint one line, as the format fixes it.
    const std::string text = *readFileBytes(breakpointFilePath(project));
    // One line feed per breakpoint proves that the line feeds inside conditions were escaped.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(list.all().size()));
    // Fields are separated by tabs: path, line, enabled as 0 or 1, hit count, condition. The
    // condition's line feed is stored as a backslash followed by n.
    EXPECT_NE(text.find("Game.lua\t12\t0\t0\t分数 >= 100\n"), std::string::npos);
    EXPECT_NE(text.find("\ta\\nb\n"), std::string::npos);
    // No breakpoints left: the file goes, and reading gives none.
    ASSERT_TRUE(writeBreakpoints(project, Breakpoints{}, &error)) << error;
    EXPECT_FALSE(pathExists(project + "/.quillmoor/断点"));
    EXPECT_TRUE(readBreakpoints(project, &skipped).empty());
    EXPECT_TRUE(writeBreakpoints(project, Breakpoints{}, &error));
}

TEST(BreakpointFile, DamagedLinesAreSkipped) {
    const std::string text =
        "Game.lua\t3\t1\t0\t\n"
        "too\tfew\tfields\n"
        "Game.lua\tx\t1\t0\t\n"
        "Game.lua\t0\t1\t0\t\n"
        "Game.lua\t-2\t1\t0\t\n"
        "Game.lua\t4\t2\t0\t\n"
        "Game.lua\t5\t1\t-1\t\n"
        "Game.lua\t6\t1\t1x\t\n"
        "Game.lua\t7\t1\t0\tbad \\q escape\n"
        "Game.lua\t8\t1\t0\tends in \\\n"
        "\t9\t1\t0\t\n"
        "Game.lua\t99999999999\t1\t0\t\n"
        "\n"
        "Game.lua\t10\t0\t3\t甲\r\n"
        "\xff\xfe\t11\t1\t0\t\x80\x81";
    // Eleven lines are skipped: too few fields; a line that is not a number, is zero, negative or
    // overflowing; an enabled flag other than 0 or 1; a bad hit count; an unknown escape; a
    // trailing backslash; and an empty path. The blank line is not counted.
    int skipped = 0;
    const Breakpoints list = parseBreakpoints(text, &skipped);
    EXPECT_EQ(skipped, 11);
    // The CRLF line keeps its condition without the \r, and the last line is read even though no
    // line feed ends it.
    EXPECT_EQ(linesOf(list, "Game.lua"), (std::vector<int>{3, 10}));
    EXPECT_EQ(*list.find("Game.lua", 10), bp("Game.lua", 10, false, 3, "甲"));
    // Bytes that are not text are kept as they are.
    EXPECT_NE(list.find("\xff\xfe", 11), nullptr);
    // A file that cannot be read gives none, with the reason.
    test::TempProgramFolder dir;
    // A folder sitting at the file's path makes both the read and the write fail.
    std::filesystem::create_directories(dir.file("p/.quillmoor/断点"));
    std::string error;
    // The optional third argument receives the reason.
    EXPECT_TRUE(readBreakpoints(dir.file("p"), &skipped, &error).empty());
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(writeBreakpoints(dir.file("p"), list, &error));
}

}  // namespace
}  // namespace qmr
