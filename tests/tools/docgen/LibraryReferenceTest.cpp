// The reference page writer: parameters, return values, colours, constant groups, the page.
#include "LibraryReference.h"

#include <gtest/gtest.h>

#include <sstream>

#include "app/AppState.h"
#include "library/LibraryFile.h"
#include "shared/Codec.h"
#include "shared/DialectKeywords.h"
#include "shared/Files.h"
#include "support/TempProgramFolder.h"

namespace qmr {
namespace {

// The small library source that the page tests render; SourceInGbkGivesTheSamePage and
// FailuresLeaveThePageAsItWas reuse it.
const std::string kFixture = std::string(QMR_TEST_DATA_DIR) + "/docgen/小库.lua";

/// The text between the first `from` after `start` and the next `to`.
std::string between(const std::string& text, const std::string& from, const std::string& to,
                    std::size_t start = 0) {
    // An absent `from` gives "", and an absent `to` gives everything after `from`; for example,
    // between("a[b]c", "[", "]") is "b".
    const std::size_t at = text.find(from, start);
    if (at == std::string::npos) return {};
    const std::size_t end = text.find(to, at + from.size());
    return text.substr(at + from.size(), end == std::string::npos ? std::string::npos : end - at - from.size());
}

std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

TEST(LibraryReference, Parameters) {
    struct Case {
        const char* list;
        std::vector<std::vector<std::string>> expected;  // type, name, "可空" or ""
    };
    // The cases show the rules. An empty list, or "n" in either case with blanks around it, means
    // no parameters. One leading type letter in either case (i, s, b or T) gives the type in
    // brackets. A "○" before or after the name marks it optional. A letter such as "f" is no type
    // and stays part of the name, and a lone letter is a name with no type.
    const Case cases[] = {
        {"", {}},
        {"n", {}},
        {" N ", {}},
        {"i位置x,i位置y", {{"[数值型]", "位置x", ""}, {"[数值型]", "位置y", ""}}},
        {"s标题○, b全屏○", {{"[文本型]", "标题", "可空"}, {"[逻辑型]", "全屏", "可空"}}},
        {"T表", {{"[数组型]", "表", ""}}},
        // The library template's own example writes "f", which is no type letter.
        {"f参数一,f参数二", {{"", "f参数一", ""}, {"", "f参数二", ""}}},
        // A lone letter is a name, not a type without one.
        {"x,i", {{"", "x", ""}, {"", "i", ""}}},
        {"○i帧率", {{"[数值型]", "帧率", "可空"}}},
    };
    for (const Case& c : cases) {
        std::vector<std::vector<std::string>> got;
        for (const ReferenceParameter& p : referenceParameters(c.list))
            got.push_back({p.type, p.name, p.optional ? "可空" : ""});
        EXPECT_EQ(got, c.expected) << c.list;
    }
}

TEST(LibraryReference, ReturnValues) {
    // The same type letters name the return type, with the blank after the letter dropped ("S
    // 名字"). Text that does not start with a type letter is returned unchanged, and "" or "n" gives
    // "[无返回值]".
    const std::pair<const char*, const char*> cases[] = {
        {"", "[无返回值]"},          {"n", "[无返回值]"},         {"i返回较大的值", "[数值型] 返回较大的值"},
        {"b成功", "[逻辑型] 成功"}, {"t句柄", "[数组型] 句柄"},    {"S 名字", "[文本型] 名字"},
        {"图片对象", "图片对象"},
    };
    for (const auto& [returns, expected] : cases) EXPECT_EQ(referenceReturn(returns), expected) << returns;
}

TEST(LibraryReference, ColourValues) {
    // A colour is accepted as a signed or unsigned 32-bit decimal, a 0x hexadecimal, or four
    // comma-separated components A,R,G,B, each 0 to 255, with blanks around them ignored. For
    // example, -12042869 + 4294967296 = 4282924427 = 0xFF483D8B, and "255,72,61,139" packs to the
    // same value. Out-of-range numbers, fractions, three components, a bare "0x" and other text
    // give nullopt.
    const std::pair<const char*, std::optional<std::uint32_t>> cases[] = {
        {"-12042869", 0xFF483D8Bu},   {"4282924427", 0xFF483D8Bu}, {"0xFF483D8B", 0xFF483D8Bu},
        {"255,72,61,139", 0xFF483D8Bu}, {" 128, 255, 0, 0 ", 0x80FF0000u}, {"-1", 0xFFFFFFFFu},
        {"", std::nullopt},           {"3.14", std::nullopt},       {"4294967296", std::nullopt},
        {"-2147483649", std::nullopt}, {"256,0,0,0", std::nullopt}, {"1,2,3", std::nullopt},
        {"0x", std::nullopt},          {"0xGG", std::nullopt},       {"红", std::nullopt},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(colourOfValue(value), expected) << value;
}

TEST(LibraryReference, ConstantsGroupByPrefix) {
    LibraryFile library;
    library.constants = {"颜色_红", "键_A", "圆周率", "颜色_蓝", "_私有", "e"};
    // Every constant gets the value "1", one per name, so the groups depend on the names alone.
    library.constantValues.assign(library.constants.size(), "1");
    const auto groups = constantGroups(library);
    // Names split at their first "_". Here the groups follow the order in which their first
    // members appear, and the members keep their index order. Names with no text before an "_",
    // such as "圆周率", "_私有" and "e", go to the group with prefix "".
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].prefix, "颜色");
    EXPECT_EQ(groups[0].members, (std::vector<std::size_t>{0, 3}));
    EXPECT_EQ(groups[1].prefix, "键");
    EXPECT_EQ(groups[2].prefix, "");
    EXPECT_EQ(groups[2].members, (std::vector<std::size_t>{2, 4, 5}));
}

TEST(LibraryReference, PageOfTheFixtureLibrary) {
    test::TempProgramFolder dir;
    std::ostringstream err;
    ASSERT_TRUE(writeLibraryReference(kFixture, dir.file("docs.html"), err)) << err.str();
    const std::string page = dir.read("docs.html");
    ASSERT_TRUE(isValidUtf8(page));

    // Every reserved word of the dialect, beside its Lua word, each once.
    for (std::size_t row = 0; row < keywords_detail::kRows; ++row) {
        // Rows whose Lua word is empty are skipped. Every other reserved word must appear exactly
        // once as a table row with the dialect word in the first cell and its Lua word in the
        // second.
        const DialectKeyword& k = kDialectKeywords[row];
        if (k.lua.empty()) continue;
        const std::string cells = "<tr><td><code>" + std::string(k.word) + "</code></td><td><code>" +
                                  std::string(k.lua) + "</code></td>";
        EXPECT_EQ(occurrences(page, cells), 1u) << k.word;
    }
    EXPECT_EQ(page.find("<code>运行</code>"), std::string::npos) << "运行 reserves nothing";
    // The whole example is shown in Lua as the engine translates it.
    EXPECT_NE(page.find("function 等级(分数)"), std::string::npos);
    EXPECT_NE(page.find("elseif 分数 &gt;= 60 then"), std::string::npos);

    // The header, with the remark's line break and its markup shown as text.
    EXPECT_NE(page.find("<title>小库 参考手册</title>"), std::string::npos);
    EXPECT_NE(page.find("<td>0.3</td>"), std::string::npos);
    EXPECT_NE(page.find("测试用的库。<br>第二行 &lt;b&gt;不是标签&lt;/b&gt;"), std::string::npos);

    // A class member with optional parameters and the workstation's type texts.
    const std::string create = between(page, "<code>新建(", "</div>");
    // The text runs from the 新建 heading to the end of its block. Optional parameters are bracketed
    // in the signature and marked 可空 in the parameter table, where the other parameters have an
    // empty cell.
    EXPECT_NE(create.find("图片文件, <span class=\"optional\">[宽]</span>, <span class=\"optional\">[高]</span>)"),
              std::string::npos) << create;
    EXPECT_NE(create.find("<tr><td>宽</td><td class=\"type\">[数值型]</td><td><span class=\"optional\">可空</span>"),
              std::string::npos) << create;
    EXPECT_NE(create.find("<tr><td>图片文件</td><td class=\"type\">[文本型]</td><td></td>"), std::string::npos);
    EXPECT_NE(create.find("返回值：[数组型] 精灵句柄"), std::string::npos);
    EXPECT_NE(create.find("从图片新建一个精灵，宽高省略时取图片大小。"), std::string::npos);
    // A command with no return value and one with no parameters show their placeholders instead of
    // an empty line.
    EXPECT_NE(between(page, "<code>移动(", "</div>").find("返回值：[无返回值]"), std::string::npos);
    EXPECT_NE(between(page, "<code>问候(", "</div>").find("参数：[无参数]"), std::string::npos);

    // Classes before method groups; "工具", opened twice, is listed once with both commands.
    EXPECT_LT(page.find("id=\"class-0\">类 精灵"), page.find("id=\"methods-0\">工具"));
    EXPECT_EQ(occurrences(page, ">工具</h3>"), 1u);
    // The text from the 工具 heading to the next heading must hold the commands from both places
    // where the group is opened.
    const std::string tools = between(page, ">工具</h3>", "<h3");
    EXPECT_NE(tools.find("比大小("), std::string::npos);
    EXPECT_NE(tools.find("取随机数("), std::string::npos);
    EXPECT_NE(page.find("id=\"methods-1\">杂项"), std::string::npos);
    // The part with id "other", up to the next h2 heading, lists 奇怪.
    EXPECT_NE(between(page, "id=\"other\"", "<h2").find("奇怪("), std::string::npos);

    // Constants by group: colours with a swatch, keys and the rest with their values.
    const std::string colours = between(page, "<h3>颜色_…</h3>", "<h3>");
    // A colour constant shows a swatch built from its components; alpha 255 becomes 255 / 255 =
    // 1.000, written with three decimals. The value follows, with its components in brackets.
    EXPECT_NE(colours.find("<span class=\"swatch\" style=\"background: rgba(72, 61, 139, 1.000)\"></span> "
                           "<code>颜色_暗岩蓝</code> <span class=\"value\">-12042869（255, 72, 61, 139）"),
              std::string::npos) << colours;
    // Alpha 128 gives 128 / 255 = 0.50196…, written as 0.502.
    EXPECT_NE(colours.find("background: rgba(255, 0, 0, 0.502)"), std::string::npos);
    const std::string keys = between(page, "<h3>键_…</h3>", "<h3>");
    EXPECT_NE(keys.find("<code>键_空格</code> <span class=\"value\">32</span>"), std::string::npos) << keys;
    // The key constants show their plain values and get no swatch.
    EXPECT_EQ(keys.find("swatch"), std::string::npos);
    const std::string others = between(page, "<h3>其他常量</h3>", "</body>");
    EXPECT_NE(others.find("<code>圆周率</code> <span class=\"value\">3.14</span>"), std::string::npos) << others;
    // Ordinary comments and code are not part of the page.
    EXPECT_EQ(page.find("普通的说明"), std::string::npos);
}

TEST(LibraryReference, PageOfTheStandardLibrary) {
    // The library that ships: its declarations must keep giving the page its classes,
    // the template's colour with its swatch, and the key constants.
    test::TempProgramFolder dir;
    // Written from the library the program ships, so this test follows any change to that
    // library's declarations.
    std::ostringstream err;
    ASSERT_TRUE(writeLibraryReference(std::string(QMR_SOURCE_DIR) + "/resources/lib/core.lua", dir.file("r.html"), err));
    const std::string page = dir.read("r.html");
    EXPECT_NE(page.find("<title>标准支持库 参考手册</title>"), std::string::npos);
    EXPECT_NE(page.find(">类 KEL引擎</h3>"), std::string::npos);
    // In the KEL引擎 class, the signature of 创建 begins with the optional 标题.
    EXPECT_NE(between(page, ">类 KEL引擎</h3>", "<h3").find("<code>创建(<span class=\"optional\">[标题]</span>"),
              std::string::npos);
    EXPECT_NE(page.find("<span class=\"swatch\" style=\"background: rgba(72, 61, 139, 1.000)\"></span> "
                        "<code>颜色_暗岩蓝</code>"),
              std::string::npos);
    EXPECT_NE(page.find("<h3>键_…</h3>"), std::string::npos);
    // Text layout, sprite-sheet frames and animations with their alignment constants.
    EXPECT_NE(between(page, ">类 KEL引擎</h3>", "<h3").find("<code>写字排版(文字, x, y, 宽度, "), std::string::npos);
    EXPECT_NE(between(page, ">类 图片</h3>", "<h3").find("<span class=\"optional\">[翻转方式]</span>)</code>"),
              std::string::npos);
    EXPECT_NE(between(page, ">类 动画</h3>", "<h3").find("<code>创建(图片, 格宽, 格高, 帧序号表, "), std::string::npos);
    // The alignment constants form their own group, headed "对齐_…".
    EXPECT_NE(between(page, "<h3>对齐_…</h3>", "<h3").find("<code>对齐_右</code>"), std::string::npos);
    // Saves and files, and where a game writes.
    EXPECT_NE(between(page, ">类 存档</h3>", "<h3").find("<code>读(名称, <span class=\"optional\">[默认值]</span>)</code>"),
              std::string::npos);
    EXPECT_NE(between(page, ">类 文件</h3>", "<h3").find("<code>读资源(相对路径)</code>"), std::string::npos);
    EXPECT_NE(page.find("Lua 自带的 io 和 os 仍然可用"), std::string::npos);
}

TEST(LibraryReference, SourceInGbkGivesTheSamePage) {
    test::TempProgramFolder dir;
    const auto utf8 = readFileBytes(kFixture);
    ASSERT_TRUE(utf8);
    // The same fixture, converted to GBK, must give a page byte for byte equal to the one from the
    // UTF-8 source.
    dir.write("gbk.lua", utf8ToGbk(*utf8));
    std::ostringstream err;
    ASSERT_TRUE(writeLibraryReference(kFixture, dir.file("a.html"), err));
    ASSERT_TRUE(writeLibraryReference(dir.file("gbk.lua"), dir.file("b.html"), err));
    EXPECT_EQ(dir.read("a.html"), dir.read("b.html"));
}

TEST(LibraryReference, FailuresLeaveThePageAsItWas) {
    test::TempProgramFolder dir;
    dir.write("docs.html", "old");
    struct Case {
        const char* what;
        std::string source, output;
    };
    // The cases cover an unreadable source (missing, or a folder) and an unwritable output (in a
    // missing folder, or a folder). Each must fail with a "qmr-docgen: cannot" message.
    const Case cases[] = {
        {"missing source", dir.file("none.lua"), dir.file("docs.html")},
        {"source is a folder", dir.path(), dir.file("docs.html")},
        {"output in a missing folder", kFixture, dir.file("no/such/docs.html")},
        {"output is a folder", kFixture, dir.path()},
    };
    for (const Case& c : cases) {
        std::ostringstream err;
        EXPECT_FALSE(writeLibraryReference(c.source, c.output, err)) << c.what;
        EXPECT_NE(err.str().find("qmr-docgen: cannot"), std::string::npos) << c.what;
    }
    // docs.html, filled with "old" beforehand, is the output of the two source cases, so a failed
    // read must not create or truncate it.
    EXPECT_EQ(dir.read("docs.html"), "old");
}

TEST(LibraryReference, ConstantsWithoutValuesAreListed) {
    LibraryFile library;
    library.constants = {"颜色_红", "键_A"};
    // constantValues is left empty here. Each constant is still listed with an empty value span
    // and gets no swatch style.
    const std::string page = libraryReferenceHtml(library);
    EXPECT_NE(page.find("<code>颜色_红</code> <span class=\"value\"></span>"), std::string::npos);
    EXPECT_EQ(page.find("swatch\" style"), std::string::npos);
}

// An empty source gives no library name, so the title reads "支持库 参考手册". The keyword table is still
// written and the constants part is left out, but the page is still closed with "</html>".
TEST(LibraryReference, EmptySourceStillGivesAPage) {
    test::TempProgramFolder dir;
    dir.write("empty.lua", "");
    std::ostringstream err;
    ASSERT_TRUE(writeLibraryReference(dir.file("empty.lua"), dir.file("docs.html"), err));
    const std::string page = dir.read("docs.html");
    EXPECT_NE(page.find("<title>支持库 参考手册</title>"), std::string::npos);
    EXPECT_NE(page.find("id=\"keywords\""), std::string::npos);
    EXPECT_EQ(page.find("id=\"constants\""), std::string::npos);
    EXPECT_NE(page.find("</html>"), std::string::npos);
}

}  // namespace
}  // namespace qmr
