// Parsing declarations out of a library's source text.
#include "library/LibraryFile.h"

#include <gtest/gtest.h>

#include "library/LibraryFormat.h"
#include "script/SharedPatterns.h"

namespace qmr {
namespace {

// A function-local static compiles the patterns once, on the first call, and every parse in this
// file shares them.
const SharedPatterns& patterns() {
    static SharedPatterns p = [] {
        SharedPatterns compiled;
        compiled.compile();
        return compiled;
    }();
    return p;
}

// Every parse gets the same path, so lib.path can be checked against a fixed value.
LibraryFile parse(std::string_view text) { return ParseLibrary("/lib/x.qlb", text, patterns()); }

// The names come in the order commandsOf gives them.
std::vector<std::string> namesOf(const LibraryFile& lib, const LibraryGroup& group) {
    std::vector<std::string> names;
    for (const LibraryCommand* c : lib.commandsOf(group)) names.push_back(c->name);
    return names;
}

// The header is "--&name&version&remark", and a command is
// "--*kind*group*name*parameters*returns*remark". Kind 1 goes to a class group, kind 0 to a method
// group, and "--*2*name*value" makes a constant.
TEST(ParseLibrary, HeaderCommandsAndConstants) {
    const std::string text =
        "--&图形库&2.1&绘图命令\\n作者：甲\r\n"
        "--*1*窗口*创建*i宽,i高*b成功*新建一个窗口\r\n"
        "--*0*公开方法*比大小*f参数一,f参数二*i返回较大的值*remark\r\n"
        "函数 比大小(a, b) 如果 a > b 则 返回 a 结束 返回 b 结束\r\n"
        "--*2*PI*3.14\r\n";
    LibraryFile lib = parse(text);
    EXPECT_EQ(lib.path, "/lib/x.qlb");
    EXPECT_EQ(lib.name, "图形库");
    EXPECT_EQ(lib.version, "2.1");
    // The remark keeps the two characters backslash and n; nothing turns them into a line break
    // here.
    EXPECT_EQ(lib.remark, "绘图命令\\n作者：甲");
    // The constant line is not a command, so only the two command lines count.
    ASSERT_EQ(lib.commands.size(), 2u);
    const LibraryCommand& c = lib.commands[1];
    EXPECT_EQ(c.kind, "0");
    EXPECT_EQ(c.group, "公开方法");
    EXPECT_EQ(c.name, "比大小");
    EXPECT_EQ(c.parameters, "f参数一,f参数二");
    EXPECT_EQ(c.returns, "i返回较大的值");
    EXPECT_EQ(c.remark, "remark");  // without the line's carriage return
    ASSERT_EQ(lib.classGroups.size(), 1u);
    EXPECT_EQ(lib.classGroups[0].name, "窗口");
    ASSERT_EQ(lib.methodGroups.size(), 1u);
    EXPECT_EQ(lib.constants, std::vector<std::string>{"PI"});
    EXPECT_EQ(lib.constantValues, std::vector<std::string>{"3.14"});  // without the carriage return
    // A line comment takes its line's carriage return with it.
    EXPECT_EQ(lib.code, "\n\n\n函数 比大小(a, b) 如果 a > b 则 返回 a 结束 返回 b 结束\r\n\n");
}

TEST(ParseLibrary, CommentShapes) {
    struct Case {
        const char* what;
        const char* text;
        std::size_t commands;
        std::vector<std::string> constants;
    };
    const Case cases[] = {
        {"five pieces are an ordinary comment", "--*2*常量归属*常量名*10000000\n", 0, {}},
        {"four pieces are a constant", "--*2*PI*3.14\n", 0, {"PI"}},
        {"six asterisks make a command", "-- a*b*c*d*e*f*g\n", 1, {}},
        {"a block comment is one comment, hiding what it encloses",
         "--[[\n--*0*G*a*n*n*x\n--*0*G*b*n*n*x\n--*2*E*1\n--]]\n", 0, {}},
        {"an ordinary comment", "-- 只是说明\n", 0, {}},
        {"a declaration in a string is still found", "s = \"--*2*K*1\"\n", 0, {"K"}},
    };
    // Each case is parsed on its own, and only the command count and the constant names are
    // checked.
    for (const auto& c : cases) {
        LibraryFile lib = parse(c.text);
        EXPECT_EQ(lib.commands.size(), c.commands) << c.what;
        EXPECT_EQ(lib.constants, c.constants) << c.what;
    }
}

TEST(ParseLibrary, GroupsOpenAnewWhenTheNameChanges) {
    // H's class line stands between G's lines, so a line of another group, even a class group,
    // reopens G.
    LibraryFile lib = parse(
        "--*0*G*g1*n*n*\n"
        "--*1*H*h1*n*n*\n"
        "--*0*G*g2*n*n*\n"
        "--*0*G*g3*n*n*\n"
        "--*5*X*x1*n*n*\n");
    ASSERT_EQ(lib.methodGroups.size(), 2u);
    for (const auto& g : lib.methodGroups) {
        EXPECT_EQ(g.name, "G");
        // Each opening of G lists every G command in the text, not just the ones written under it.
        EXPECT_EQ(namesOf(lib, g), (std::vector<std::string>{"g1", "g2", "g3"}));
    }
    ASSERT_EQ(lib.classGroups.size(), 1u);
    EXPECT_EQ(namesOf(lib, lib.classGroups[0]), std::vector<std::string>{"h1"});
    EXPECT_EQ(lib.commands.size(), 5u);  // the kind-5 command is kept but in no group
}

/// `count` methods whose groups alternate between A and B, each a line of its own.
std::string alternatingGroups(int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += std::string("--*0*") + (i % 2 ? "B" : "A") + "*c" + std::to_string(i) + "*n*n*\n";
    return text;
}

/// `count` methods of one group.
std::string sameGroup(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "--*0*一组*c" + std::to_string(i) + "*n*n*\n";
    return text;
}

TEST(ParseLibrary, ReopenedGroupsPastTheLimitAreListedOnce) {
    // n alternating commands open n groups of n/2 commands: n * (1 + n/2) items,
    // 97,240 for 440 and 101,700 for 450.
    struct Case { const char* what; std::string text; bool once; std::size_t groups; };
    // 97,240 items stays under the limit and 101,700 goes over it. The single group has 100,001
    // items but is never reopened, so the limit does not apply to it.
    const Case cases[] = {
        {"just under the limit: every opening", alternatingGroups(440), false, 440},
        {"just over the limit: each group once", alternatingGroups(450), true, 2},
        {"more items, but no group reopened", sameGroup(100000), false, 1},
    };
    for (const auto& c : cases) {
        const LibraryFile lib = parse(c.text);
        EXPECT_EQ(lib.groupsShownOnce, c.once) << c.what;
        EXPECT_EQ(lib.methodGroups.size(), c.groups) << c.what;
    }
    // Listed once, each group keeps all its commands and the order of first opening.
    const LibraryFile once = parse("--*1*类*m0*n*n*\n" + alternatingGroups(450) + "--*1*类*m1*n*n*\n");
    ASSERT_TRUE(once.groupsShownOnce);
    ASSERT_EQ(once.methodGroups.size(), 2u);
    EXPECT_EQ(once.methodGroups[0].name, "A");
    EXPECT_EQ(once.methodGroups[1].name, "B");
    // B holds the 225 odd-numbered commands of the 450, starting at c1.
    EXPECT_EQ(namesOf(once, once.methodGroups[1]).size(), 225u);
    EXPECT_EQ(namesOf(once, once.methodGroups[1]).front(), "c1");
    ASSERT_EQ(once.classGroups.size(), 1u);
    EXPECT_EQ(namesOf(once, once.classGroups[0]), (std::vector<std::string>{"m0", "m1"}));
}

TEST(ParseLibrary, HeaderForms) {
    struct Case { const char* text; const char* name; const char* version; const char* remark; };
    // Only the first "--&" line counts. The text between "&" marks is taken as it stands, so "[["
    // and "--" stay in the pieces, and anything after the third piece is ignored.
    const Case cases[] = {
        {"--&库名&1.0&备注\r\n", "库名", "1.0", "备注"},
        {"--&只有名字\n", "只有名字", "", ""},
        {"x = 1\n--&[[块名&2&说明--&]]\n--&后来的&9&不算\n", "[[块名", "2", "说明--"},
        {"--&A&1&r\n--&B&2&s\n", "A", "1", "r"},
        {"-- 没有库头\n", "", "", ""},
    };
    for (const auto& c : cases) {
        LibraryFile lib = parse(c.text);
        EXPECT_EQ(lib.name, c.name) << c.text;
        EXPECT_EQ(lib.version, c.version) << c.text;
        EXPECT_EQ(lib.remark, c.remark) << c.text;
    }
}

// Block comments are cut across lines, and a "---" comment goes whole.
TEST(ParseLibrary, CodeLosesEachCommentsFirstOccurrence) {
    struct Case { const char* text; const char* code; };
    const Case cases[] = {
        {"a = 1 -- one\nb = 2 --[[ two\n--]] c = 3", "a = 1 \nb = 2  c = 3"},
        {"-- same\nx\n-- same\n", "\nx\n\n"},
        // A "-" left before a comment joins into a new "--": removal goes on literally.
        {"a = b -\n-- c\n-", "a = b -\n\n-"},
        {"x = 1 --- y\n", "x = 1 \n"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(parse(c.text).code, c.code) << c.text;
}

// Empty text gives an empty library with no name, commands, constants or groups.
TEST(ParseLibrary, EmptyAndUnreadableText) {
    LibraryFile empty = parse("");
    EXPECT_EQ(empty.name, "");
    EXPECT_TRUE(empty.commands.empty());
    EXPECT_TRUE(empty.constants.empty());
    EXPECT_TRUE(empty.classGroups.empty());
    // Bytes that are not a packed library give text with no header, so the name is empty.
    LibraryFile junk = parse(libraryTextFromBytes("QMR\0garbage that is not zlib"));
    EXPECT_EQ(junk.name, "");
    // Text from a wrong key parses like any other text, without harm.
    LibraryFile wrong = parse(Unscramble(Scramble("--&库&1&x\n--*0*G*a*n*n*r\n", kLibraryKey), kPublishKey));
    EXPECT_NE(wrong.name, "库");
}

}  // namespace
}  // namespace qmr
