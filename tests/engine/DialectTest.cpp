// The dialect translator: reserved words become Lua keywords only as whole name tokens.
#include "dialect/Dialect.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kel {
namespace {

TEST(Dialect, EveryReservedWordTranslates) {
    std::size_t count = 0;
    const DialectWord* words = dialectWords(&count);
    // dialectWords hands back the table and writes its length through the pointer; the count is
    // fixed at 19, and each word set between spaces must come out as its Lua word.
    ASSERT_EQ(count, 19u);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string source = "x " + std::string(words[i].dialect) + " y";
        EXPECT_EQ(translateDialect(source), "x " + std::string(words[i].lua) + " y") << words[i].dialect;
    }
}

TEST(Dialect, TokenRules) {
    struct Case { const char* what; const char* source; const char* lua; };
    // A word is translated only as a whole name: a letter, digit or underscore beside it keeps it,
    // even right after a number, while a word after '.', ':' or '..' still changes. Strings,
    // comments and long brackets are copied, an unfinished quoted string stops at the line end, a
    // single '[' is indexing, and text starting with the \x1b byte is left as is.
    const Case cases[] = {
        {"a function", "函数 f(a)\n  如果 a 则 返回 真 否则 返回 假 结束\n结束",
         "function f(a)\n  if a then return true else return false end\nend"},
        {"loops", "循环首 i = 1, 3 执行 停止 结束 判断首 空 执行 结束 重复 直到 1",
         "for i = 1, 3 do break end while nil do end repeat until 1"},
        {"operators and locals", "局部 a = x 且 y 或 z", "local a = x and y or z"},
        {"elseif", "如果 a 则 再如果 b 则 结束", "if a then elseif b then end"},
        {"English keywords stay", "local function f() return nil end", "local function f() return nil end"},
        {"not a keyword: the names 运行 创建 判断", "运行 创建 判断", "运行 创建 判断"},
        {"keyword text inside names", "如果a a如果 结束了 _结束 结束_ 结束1", "如果a a如果 结束了 _结束 结束_ 结束1"},
        {"field named like a keyword", "t.结束 = 1", "t.end = 1"},
        {"method call", "obj:如果()", "obj:if()"},
        {"concatenation", "a..结束..b", "a..end..b"},
        {"double-quoted string", "print(\"如果 则 结束\") 结束", "print(\"如果 则 结束\") end"},
        {"single-quoted string", "print('结束') 结束", "print('结束') end"},
        {"escaped quote", "s = \"a\\\"结束\" 结束", "s = \"a\\\"结束\" end"},
        {"escaped backslash", "s = '\\\\' 结束", "s = '\\\\' end"},
        {"unfinished string ends at the line", "s = \"abc\n结束", "s = \"abc\nend"},
        {"escaped line break stays in the string", "s = \"a\\\n结束\" 结束", "s = \"a\\\n结束\" end"},
        {"long string", "s = [[结束]] 结束", "s = [[结束]] end"},
        {"long string with level", "s = [==[ ]] 结束 ]=] ]==] 结束", "s = [==[ ]] 结束 ]=] ]==] end"},
        {"unclosed long string", "s = [[结束", "s = [[结束"},
        {"index is not a long string", "t[结束]", "t[end]"},
        {"line comment", "-- 结束 如果\n结束", "-- 结束 如果\nend"},
        {"block comment", "--[[ 结束\n如果 ]] 结束", "--[[ 结束\n如果 ]] end"},
        {"block comment with level", "--[=[ ]] 结束 ]=] 结束", "--[=[ ]] 结束 ]=] end"},
        {"comment that only looks like a block", "--[ 结束\n结束", "--[ 结束\nend"},
        {"malformed number left for Lua", "x = 1则", "x = 1则"},
        {"exponent sign", "x = 1e-5 则 0x1p+3 则", "x = 1e-5 then 0x1p+3 then"},
        {"number starting with a dot", "x = .5 或 y", "x = .5 or y"},
        {"CR LF line breaks", "如果 a 则\r\n结束\r\n", "if a then\r\nend\r\n"},
        {"binary chunk untouched", "\x1bLJ 结束", "\x1bLJ 结束"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(translateDialect(c.source), c.lua) << c.what;
}

TEST(Dialect, StringsAndHeadersEndWhereLuaJitsLexerEndsThem) {
    struct Case { const char* what; std::string source; std::string lua; };
    // The sign rule follows the base: in 0x1e the e is a hex digit, so '+' ends the number and 真
    // becomes true, while in 1e+ the sign belongs to the exponent and 真 stays glued to a malformed
    // number. A backslash before LF CR or CR LF takes both as one break, and a second break ends
    // the string, so the word after it is translated.
    const Case cases[] = {
        {"LF CR after a backslash is one line break", "s = \"a\\\n\r结束\" 结束", "s = \"a\\\n\r结束\" end"},
        {"CR LF after a backslash", "s = \"a\\\r\n结束\" 结束", "s = \"a\\\r\n结束\" end"},
        {"a second line break ends the string", "s = \"a\\\n\n结束\" 结束", "s = \"a\\\n\nend\" 结束"},
        {"\\z skips line breaks", "s = 'a\\z\n\n  结束' 结束", "s = 'a\\z\n\n  结束' end"},
        {"a sign follows only the exponent letter of the base", "x = 0x1e+真 1e+真", "x = 0x1e+true 1e+真"},
        {"a first line starting with # is skipped", "#!/bin/墨羽 [[\n结束", "#!/bin/墨羽 [[\nend"},
        {"only the first", "\n#[[\n结束", "\n#[[\n结束"},
        {"a byte-order mark is not part of a name", "\xEF\xBB\xBF结束", "\xEF\xBB\xBF" "end"},
    };
    for (const auto& c : cases) EXPECT_EQ(translateDialect(c.source), c.lua) << c.what;
}

TEST(Dialect, LineBreaksAreKept) {
    const std::string source =
        "--[[ 多行\n注释 ]]\n函数 主程序()\r\n  局部 s = [==[\n长\n字符串]==]\n  返回 \"a\\\n b\"\n结束\n";
    const std::string lua = translateDialect(source);
    // Equal counts of LF and CR mean every line of the translation is the line it came from, so
    // line numbers in Lua's messages point at the user's source.
    EXPECT_EQ(std::count(source.begin(), source.end(), '\n'), std::count(lua.begin(), lua.end(), '\n'));
    EXPECT_EQ(std::count(source.begin(), source.end(), '\r'), std::count(lua.begin(), lua.end(), '\r'));
}

TEST(Dialect, MessagesNameDialectWords) {
    struct Case { const char* lua; const char* dialect; };
    const Case cases[] = {
        {"a.lua:3: 'end' expected (to close 'function' at line 1) near '<eof>'",
         "a.lua:3: '结束' expected (to close '函数' at line 1) near '<eof>'"},
        {"a.lua:1: unexpected symbol near 'then'", "a.lua:1: unexpected symbol near '则'"},
        {"a.lua:1: '=' expected near 'end'", "a.lua:1: '=' expected near '结束'"},
        {"'in' expected near 'do'", "'in' expected near '执行'"},
        {"don't touch 'ending' or 'x'", "don't touch 'ending' or 'x'"},
        {"unfinished string near '\"abc'", "unfinished string near '\"abc'"},
        {"'", "'"},
    };
    for (const auto& c : cases) EXPECT_EQ(dialectMessage(c.lua), c.dialect);
}

TEST(Dialect, HostileInputDoesNotCrash) {
    // Stray bytes, NULs, unbalanced brackets and quotes at the very end.
    const std::string inputs[] = {
        std::string("\0\0\xff\xfe[[", 6), "\"", "'\\", "--[", "--[==", "[=", "[==[", "1e", "0x",
        "\xe7\xbb", std::string(1000, '['), std::string(1000, '-'), "a\\",
    };
    for (const auto& input : inputs) {
        const std::string out = translateDialect(input);
        EXPECT_EQ(out, input);  // nothing in them is a whole reserved word
    }
}

}  // namespace
}  // namespace kel
