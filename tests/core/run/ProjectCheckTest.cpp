// Following require lines, output lines and runner names.
#include "run/ProjectCheck.h"

#include <gtest/gtest.h>

#include "app/AppState.h"
#include "shared/Codec.h"
#include "script/SharedPatterns.h"
#include "support/TempProgramFolder.h"

namespace qmr {
namespace {

// What one scan produced: whether it succeeded, the scripts it listed in the order found, and the
// output lines it wrote, each already tagged by outputLine.
struct Scan {
    bool ok;
    std::vector<std::string> list;
    std::vector<std::string> lines;
};

// The default check returns an empty string for every script, which counts as no syntax error; a
// non-empty return is reported as the script's syntax error, as in FailuresReportOneLine.
Scan scan(const test::TempProgramFolder& dir, std::string_view text,
          std::function<std::string(const std::string&)> check = [](const std::string&) { return std::string(); }) {
    // Compiled once and shared by every call, so each test scans with the same RequirePattern.
    static SharedPatterns p = [] {
        SharedPatterns c;
        c.compile();
        return c;
    }();
    Scan s;
    // dir.path() ends in a slash (tests build paths as f + "a.lua"); dropping the last character
    // gives the folder without it.
    const std::string folder = dir.path().substr(0, dir.path().size() - 1);
    // Each reported line goes through outputLine, so the lines compared below carry their tags.
    s.ok = ScanRequires(text, folder, p.RequirePattern, check, s.list,
                        [&s](const std::string& t, int kind) { s.lines.push_back(outputLine(t, kind)); });
    return s;
}

// Case 1 shows the listing is depth-first and without repeats: a, then the c it requires, then b,
// whose c is already listed.
TEST(ProjectCheck, RequireRules) {
    test::TempProgramFolder dir;
    const std::string f = dir.path();
    dir.write("a.lua", "require \"c\"\n");
    dir.write("b.lua", "require(\"c\")\n");
    dir.write("c.lua", "x = 1\n");
    dir.write("p.lua", "require \"q\"\n");
    dir.write("q.lua", "require \"p\"\n");
    dir.write("sub/d.lua", utf8ToGbk("-- 子目录\n"));
    dir.write("角色.lua", utf8ToGbk("require \"c\"\n"));
    using V = std::vector<std::string>;
    struct Case { const char* text; V list; };
    const Case cases[] = {
        {"require \"a\"\nrequire \"b\"\n", {f + "a.lua", f + "c.lua", f + "b.lua"}},  // c listed once
        {"require \"p\"", {f + "p.lua", f + "q.lua"}},                                // a cycle ends
        {"require(\"x\", \"a\")", {f + "a.lua", f + "c.lua"}},                        // the last quotes
        {"REQUIRE \"c\"\nrequired \"c\"\nmyrequire \"c\"", {f + "c.lua"}},
        {"require \"sub\\d\"", {f + "sub/d.lua"}},
        {"require \"角色\"", {f + "角色.lua", f + "c.lua"}},
        {"-- nothing", {}},
    };
    // The same folder serves every case; only the text passed in as the page changes.
    for (const auto& c : cases) {
        Scan s = scan(dir, c.text);
        EXPECT_TRUE(s.ok) << c.text;
        EXPECT_EQ(s.list, c.list) << c.text;
        // A scan that succeeds writes no output lines at all.
        EXPECT_TRUE(s.lines.empty()) << c.text;
    }
}

// d.lua is GBK-encoded and its only real require follows a commented-out one, so the commented-out
// one must be skipped after the file is decoded.
TEST(ProjectCheck, RequiresInCommentsAndDottedNames) {
    test::TempProgramFolder dir;
    const std::string f = dir.path();
    dir.write("c.lua", "x = 1\n");
    dir.write("a/b.lua", "x = 1\n");
    dir.write("x.y.lua", "x = 1\n");
    dir.write("m/n.lua", "x = 1\n");
    dir.write("m.n.lua", "x = 1\n");
    dir.write("d.lua", utf8ToGbk("-- 以后再 require \"网络\"\nrequire \"c\"\n"));
    using V = std::vector<std::string>;
    struct Case { const char* what; const char* text; V list; };
    const Case cases[] = {
        {"a line comment", "-- 以后再 require \"网络\"", {}},
        {"a comment after code", "x = 1 -- require \"网络\"\nrequire \"c\"", {f + "c.lua"}},
        {"the code before a comment", "require \"c\" -- 原来是 require \"网络\"", {f + "c.lua"}},
        {"a long comment", "--[==[\nrequire \"网络\"\n]==] require \"c\"", {f + "c.lua"}},
        {"in a required script", "require \"d\"", {f + "d.lua", f + "c.lua"}},
        {"dots are folders", "require(\"a.b\")", {f + "a/b.lua"}},
        {"a file named with dots", "require \"x.y\"", {f + "x.y.lua"}},
        {"the folder's file first, as Lua loads it", "require \"m.n\"", {f + "m/n.lua"}},
    };
    // Each case is labelled by its `what` text, so a failure names the rule it broke.
    for (const auto& c : cases) {
        Scan s = scan(dir, c.text);
        EXPECT_TRUE(s.ok) << c.what;
        EXPECT_EQ(s.list, c.list) << c.what;
        EXPECT_TRUE(s.lines.empty()) << c.what;
    }
    // A dotted name that matches no file is reported as its folder form: "no.such" becomes
    // no/such.lua.
    Scan missing = scan(dir, "require \"no.such\"");
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.lines, std::vector<std::string>{"[调试信息] -> 文件不存在 " + f + "no/such.lua"});
}

// A scan stops at its first failure and writes exactly one line for it.
TEST(ProjectCheck, FailuresReportOneLine) {
    test::TempProgramFolder dir;
    dir.write("bad.lua", "x");
    Scan missing = scan(dir, "require \"none\"");
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.lines, std::vector<std::string>{"[调试信息] -> 文件不存在 " + dir.path() + "none.lua"});
    // The check callback's text is written with kind 2, so it carries the [语法错误] tag; the script
    // that failed is not listed.
    Scan syntax = scan(dir, "require \"bad\"", [](const std::string& p) { return p + ":1: 错误"; });
    EXPECT_FALSE(syntax.ok);
    EXPECT_EQ(syntax.lines, std::vector<std::string>{"[语法错误] -> " + dir.path() + "bad.lua:1: 错误"});
    EXPECT_TRUE(syntax.list.empty());
}

// Kinds 0 to 3 each have a tag; any other kind, such as 9, leaves the text untagged.
TEST(ProjectCheck, OutputLinesAndRunnerNames) {
    EXPECT_EQ(outputLine("x", 0), "[调试信息] -> x");
    EXPECT_EQ(outputLine("x", 1), "[编译信息] -> x");
    EXPECT_EQ(outputLine("x", 2), "[语法错误] -> x");
    EXPECT_EQ(outputLine("x", 3), "[正在处理] -> x");
    EXPECT_EQ(outputLine("x", 9), "x");
    // 300 names of 5 characters give 1500 characters; the bounds allow between 300 and 750 of them
    // to be digits.
    int digits = 0;
    for (int i = 0; i < 300; ++i) {
        const std::string name = runnerName();
        ASSERT_EQ(name.size(), 5u);
        for (char c : name) {
            ASSERT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'));
            digits += c <= '9';
        }
    }
    EXPECT_GT(digits, 300 * 5 / 5);  // about a third are digits
    EXPECT_LT(digits, 300 * 5 / 2);
}

TEST(ProjectCheck, TheEngineOwnModulesNeedNoScript) {
    test::TempProgramFolder dir;
    const std::string f = dir.path();
    dir.write("os.lua", "x = 1\n");  // a project script of an engine module's name is the one checked
    using V = std::vector<std::string>;
    struct Case { const char* text; V list; };
    const Case cases[] = {
        {"require \"bit\"\nlocal ffi = require(\"ffi\")", {}},
        {"require \"jit\"\nrequire \"jit.util\"\nrequire \"jit.profile\"", {}},
        {"require \"string\"\nrequire \"table\"\nrequire \"math\"\nrequire \"io\"\n"
         "require \"coroutine\"\nrequire \"debug\"\nrequire \"package\"", {}},
        {"require \"os\"", {f + "os.lua"}},
    };
    for (const auto& c : cases) {
        Scan s = scan(dir, c.text);
        EXPECT_TRUE(s.ok) << c.text;
        EXPECT_EQ(s.list, c.list) << c.text;
        EXPECT_TRUE(s.lines.empty()) << c.text;
    }
    // Only exact engine module names are skipped: a trailing dot, a different name or a different
    // case is treated as a script that is missing.
    for (const char* name : {"nothere", "jit.", "bit32", "Bit", "strings"}) {
        Scan s = scan(dir, "require \"" + std::string(name) + "\"");
        EXPECT_FALSE(s.ok) << name;
        ASSERT_EQ(s.lines.size(), 1u) << name;
        EXPECT_EQ(s.lines[0].rfind("[调试信息] -> 文件不存在 " + f, 0), 0u) << s.lines[0];
    }
}

// A script in a sub-folder can be named with slashes or with dots; a top-level script has only its
// file name, so x.y.lua gives just "x.y".
TEST(ProjectCheck, NamesARequireMayUseForAScript) {
    using V = std::vector<std::string>;
    EXPECT_EQ(requireNamesOf("/p", "/p/角色.lua"), V{"角色"});
    EXPECT_EQ(requireNamesOf("/p", "/p/x.y.lua"), V{"x.y"});
    EXPECT_EQ(requireNamesOf("/p", "/p/sub/d.lua"), (V{"sub/d", "sub.d"}));
    EXPECT_EQ(requireNamesOf("/p", "/p/a/b/c.lua"), (V{"a/b/c", "a.b.c"}));
}

}  // namespace
}  // namespace qmr
