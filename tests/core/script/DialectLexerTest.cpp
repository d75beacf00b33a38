// Styling of dialect lines with the Lua lexer's style numbers.
#include "script/DialectLexer.h"

#include <gtest/gtest.h>

namespace qmr {
namespace {

/// The style of every byte of `line`, and the state at its end.
std::pair<std::string, LexState> styles(std::string_view line, LexState state = 0) {
    std::string out(line.size(), '?');
    LexState end = lexDialectLine(line, state, [&](std::size_t at, std::size_t length, int style) {
        for (std::size_t i = at; i < at + length; ++i) out[i] = static_cast<char>('a' + style);
    });
    return {out, end};
}

/// One letter a style: a default, b block comment, c line comment, e number, f keyword,
/// g string, k operator, l identifier.
std::string run(char style, std::string_view text) { return std::string(text.size(), style); }

TEST(DialectLexer, StylesOfASampleLine) {
    const std::string line = "局部 甲 = 真 或 \"文本\" -- 注释\r\n";
    const std::string expected = run('f', "局部") + run('a', " ") + run('l', "甲") + run('a', " ") + run('k', "=") +
                                 run('a', " ") + run('f', "真") + run('a', " ") + run('f', "或") + run('a', " ") +
                                 run('g', "\"文本\"") + run('a', " ") + run('c', "-- 注释") + run('a', "\r\n");
    EXPECT_EQ(styles(line).first, expected);
}

TEST(DialectLexer, Tokens) {
    struct Case { const char* line; std::string expected; };
    const Case cases[] = {
        {"x=1.5e-3", run('l', "x") + run('k', "=") + run('e', "1.5e-3")},
        {"如果a", run('l', "如果a")},                      // a name, not the keyword
        {"end function", run('l', "end") + run('a', " ") + run('l', "function")},  // not in the list
        {"运行 创建 in not", run('f', "运行") + "a" + run('f', "创建") + "a" + run('f', "in") + "a" + run('f', "not")},
        {"s='a\\'b'", run('l', "s") + run('k', "=") + run('g', "'a\\'b'")},
        {"t[[长]]", run('l', "t") + run('g', "[[长]]")},
        {"a--[==[ x ]==]b", run('l', "a") + run('b', "--[==[ x ]==]") + run('l', "b")},
        {"\"未完", run('g', "\"未完")},
    };
    for (const auto& c : cases) EXPECT_EQ(styles(c.line).first, c.expected) << c.line;
}

TEST(DialectLexer, LongConstructsCarryOverLines) {
    auto [first, s1] = styles("x = [==[ 开始\n");
    EXPECT_NE(s1, 0);
    auto [middle, s2] = styles("仍在 ]] 字符串 ]=]\n", s1);
    EXPECT_EQ(middle, run('g', "仍在 ]] 字符串 ]=]\n"));
    EXPECT_EQ(s2, s1);
    auto [last, s3] = styles("]==] 如果\n", s2);
    EXPECT_EQ(last, run('g', "]==]") + "a" + run('f', "如果") + "a");
    EXPECT_EQ(s3, 0);

    auto [c1, t1] = styles("--[[ 注释\n");
    EXPECT_EQ(c1, run('b', "--[[ 注释\n"));
    EXPECT_NE(t1, s1);  // a comment is not a string
    auto [c2, t2] = styles("--]] 结束\n", t1);
    EXPECT_EQ(c2, run('b', "--]]") + "a" + run('f', "结束") + "a");
    EXPECT_EQ(t2, 0);
}

TEST(DialectLexer, QuotedStringsCarryOverEscapedLineBreaks) {
    // Lua reads the first 结束 into the string and the second as the keyword.
    auto [first, s1] = styles("s = \"a\\\n", kLexTextStart);
    EXPECT_EQ(first, "laka" + run('g', "\"a\\\n"));
    auto [second, s2] = styles("结束\" 结束\n", s1);
    EXPECT_EQ(second, run('g', "结束\"") + "a" + run('f', "结束") + "a");
    EXPECT_EQ(s2, 0);

    // "\z" skips blank lines; a plain line break ends an unfinished string.
    auto [z1, t1] = styles("s = '\\z\r\n");
    auto [z2, t2] = styles("\r\n", t1);
    auto [z3, t3] = styles("  结束' 结束\r\n", t2);
    EXPECT_EQ(z2, "gg");
    EXPECT_EQ(z3, run('g', "  结束'") + "a" + run('f', "结束") + "aa");
    auto [u1, v1] = styles("s = \"未完\n");
    EXPECT_EQ(v1, 0);
    EXPECT_EQ(styles("结束\n", v1).first, run('f', "结束") + "a");
}

TEST(DialectLexer, FirstLineHeaderIsAComment) {
    EXPECT_EQ(styles("#!/bin/墨羽 [[\n", kLexTextStart), std::make_pair(run('c', "#!/bin/墨羽 [[") + "a", LexState{0}));
    EXPECT_EQ(styles("#x", 0).first, "kl");  // only the first line of a text
}

TEST(DialectLexer, KeywordSet) {
    EXPECT_EQ(kEditorKeywords,
              "且 停止 运行 否则 再如果 结束 假 循环首 如果 in 局部 空 not 或 重复 返回 则 真 直到 判断首 如果 执行 函数 创建");
    for (const char* word : {"运行", "创建", "in", "not", "再如果", "函数"}) EXPECT_TRUE(isEditorKeyword(word)) << word;
    for (const char* word : {"判断", "end", "如果a", "", "且且"}) EXPECT_FALSE(isEditorKeyword(word)) << word;
}

TEST(DialectLexer, LinesEndAsTheEditorCountsThem) {
    const std::string text = "a\nb\r\nc\rd";
    std::vector<std::size_t> ends;
    for (std::size_t from = 0; from < text.size(); from = lineEndAt(text, from)) ends.push_back(lineEndAt(text, from));
    EXPECT_EQ(ends, (std::vector<std::size_t>{2, 5, 7, 8}));
}

}  // namespace
}  // namespace qmr
