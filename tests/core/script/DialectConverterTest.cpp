// Converting scripts between plain Lua and the dialect.
#include "script/DialectConverter.h"

#include <gtest/gtest.h>

namespace qmr {
namespace {

constexpr auto kToDialect = ConvertDirection::ToDialect;
constexpr auto kToLua = ConvertDirection::ToLua;

TEST(DialectConverter, ConvertsOnlyKeywordsInCode) {
    struct Case {
        const char* lua;
        const char* dialect;
    };
    const Case cases[] = {
        {"local function f(a, b) if a and not b then return nil elseif a or b then return true else return false end end",
         "局部 函数 f(a, b) 如果 a 且 not b 则 返回 空 再如果 a 或 b 则 返回 真 否则 返回 假 结束 结束"},
        {"for i = 1, 3 do break end while x do end repeat x = x - 1 until x <= 0 for k, v in pairs(t) do end",
         "循环首 i = 1, 3 执行 停止 结束 判断首 x 执行 结束 重复 x = x - 1 直到 x <= 0 循环首 k, v in pairs(t) 执行 结束"},
        // Keywords inside names, strings and comments stay.
        {"ends = endx .. _end .. end_ .. \"end if\" .. 'then' -- end\n",
         "ends = endx .. _end .. end_ .. \"end if\" .. 'then' -- end\n"},
        {"s = \"a \\\" end\" .. 'b \\' if' .. \"x\\\nend\"", "s = \"a \\\" end\" .. 'b \\' if' .. \"x\\\n" "end\""},
        // Long strings and long comments with levels: a shorter closing bracket does not end them.
        {"--[==[ end ]] if ]=] then ]==] return [=[ end ]] ]=] end",
         "--[==[ end ]] if ]=] then ]==] 返回 [=[ end ]] ]=] 结束"},
        {"x = [[\nend]] --[[ local\r\nfunction ]] y = 1", "x = [[\nend]] --[[ local\r\nfunction ]] y = 1"},
        // Spacing, CR LF and numbers are kept byte for byte; a first "#" line is a comment.
        {"#!/usr/bin/lua end\r\nif\tx  then\r\n\r\n  y = 0x1e+end\r\nend\r\n",
         "#!/usr/bin/lua end\r\n如果\tx  则\r\n\r\n  y = 0x1e+结束\r\n结束\r\n"},
        {"", ""},
        {"x = 1e+5 ..end", "x = 1e+5 ..结束"},
        // 运行, 创建 and 判断 reserve nothing: they are names on both sides.
        {"运行 = 创建 .. 判断", "运行 = 创建 .. 判断"},
    };
    for (const Case& c : cases) {
        const ConvertResult dialect = convertScript(c.lua, kToDialect);
        ASSERT_TRUE(dialect.ok) << c.lua << dialect.message;
        EXPECT_EQ(dialect.text, c.dialect) << c.lua;
        EXPECT_TRUE(dialect.renamed.empty()) << c.lua;
        const ConvertResult lua = convertScript(dialect.text, kToLua);
        ASSERT_TRUE(lua.ok) << c.lua;
        EXPECT_EQ(lua.text, c.lua);
        // Going back to the dialect gives the same dialect text again.
        EXPECT_EQ(convertScript(lua.text, kToDialect).text, dialect.text) << c.lua;
    }
}

TEST(DialectConverter, LuaKeywordsInDialectTextStayKeywords) {
    // The dialect accepts Lua's own keywords; going to Lua they are kept as they are.
    const ConvertResult lua = convertScript("如果 x then 返回 1 end", kToLua);
    ASSERT_TRUE(lua.ok);
    EXPECT_EQ(lua.text, "if x then return 1 end");
    EXPECT_TRUE(lua.renamed.empty());
}

TEST(DialectConverter, RenamesNamesThatAreDialectWords) {
    struct Case {
        const char* lua;
        const char* dialect;
        std::vector<std::pair<std::string, std::string>> renamed;
    };
    const Case cases[] = {
        {"local 如果 = 1 return 如果", "局部 如果_ = 1 返回 如果_", {{"如果", "如果_"}}},
        // Fields after "." and ":", table keys and labels are names too; strings are not.
        {"t = {结束 = 1} t.结束 = t:结束() print(t[\"结束\"]) goto 结束 ::结束::",
         "t = {结束_ = 1} t.结束_ = t:结束_() print(t[\"结束\"]) goto 结束_ ::结束_::",
         {{"结束", "结束_"}}},
        // A taken spelling gets another "_", and so does one another rename took.
        {"如果_ = 如果 .. 如果__ 则 = 如果", "如果_ = 如果___ .. 如果__ 则_ = 如果___",
         {{"如果", "如果___"}, {"则", "则_"}}},
        {"local 且_, 且 = 1, 2 if 且 then end", "局部 且_, 且__ = 1, 2 如果 且__ 则 结束", {{"且", "且__"}}},
        // Part of a name, a dialect word is nothing.
        {"如果a = 结束了", "如果a = 结束了", {}},
    };
    for (const Case& c : cases) {
        const ConvertResult r = convertScript(c.lua, kToDialect);
        ASSERT_TRUE(r.ok) << c.lua;
        EXPECT_EQ(r.text, c.dialect) << c.lua;
        std::vector<std::pair<std::string, std::string>> renamed;
        for (const RenamedName& n : r.renamed) renamed.emplace_back(n.from, n.to);
        EXPECT_EQ(renamed, c.renamed) << c.lua;
    }
}

TEST(DialectConverter, RefusesATextThatDoesNotScan) {
    struct Case {
        const char* text;
        int line;
        const char* message;
    };
    const Case cases[] = {
        {"x = 1\ns = \"abc\ny = 2", 2, "文本没有结束，缺少后引号"},
        {"x = 'abc \\\" end", 1, "文本没有结束，缺少后引号"},
        {"x = 1\r\ny = 2\r\ns = 'ab\\", 3, "文本没有结束，缺少后引号"},
        {"a\nb\nc = [==[ x ]] ]=]\n", 3, "长文本没有结束，缺少 ']==]'"},
        {"\n\n\n--[[ end\n\n", 4, "长注释没有结束，缺少 ']]'"},
        {"--[=[ ]==] ]]", 1, "长注释没有结束，缺少 ']=]'"},
    };
    for (const Case& c : cases) {
        for (const ConvertDirection direction : {kToDialect, kToLua}) {
            const ConvertResult r = convertScript(c.text, direction);
            EXPECT_FALSE(r.ok) << c.text;
            EXPECT_EQ(r.faultLine, c.line) << c.text;
            EXPECT_EQ(r.message, c.message) << c.text;
            EXPECT_TRUE(r.text.empty()) << c.text;
        }
    }
    // A fault after a name to rename is still found.
    const ConvertResult r = convertScript("如果 = 1\n\"", kToDialect);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.faultLine, 2);
}

TEST(DialectConverter, LeavesBinaryChunksAlone) {
    const std::string chunk = "\x1bLJ\x02 end \"";
    const ConvertResult r = convertScript(chunk, kToDialect);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.text, chunk);
}

}  // namespace
}  // namespace qmr
