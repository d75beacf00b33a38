// Completion lists fed by libraries, and the dependency list.
#include "library/CompletionLists.h"

#include <gtest/gtest.h>

#include "library/LibraryFile.h"
#include "script/SharedPatterns.h"

namespace qmr {
namespace {

LibraryFile parse(std::string_view text) {
    static SharedPatterns p = [] {
        SharedPatterns c;
        c.compile();
        return c;
    }();
    return ParseLibrary("x.qlb", text, p);
}

TEST(CompletionLists, KeywordTable) {
    const std::string& table = keywordTable();
    EXPECT_TRUE(table.starts_with("q★且\r\ntz★停止\r\nyx★运行\r\n"));
    EXPECT_TRUE(table.ends_with("\r\ncj★创建\r\nk★空"));
    EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 23);
}

TEST(CompletionLists, KeywordTableRowsInOrder) {
    EXPECT_EQ(keywordTable(),
              "q★且\r\ntz★停止\r\nyx★运行\r\nfz★否则\r\npd★判断\r\njs★结束\r\nj★假\r\nxhs★循环首\r\n"
              "rg★如果\r\nin★in\r\njb★局部\r\nk★空\r\nnot★not\r\nh★或\r\ncf★重复\r\nfh★返回\r\n"
              "z★则\r\nz★真\r\nzd★直到\r\npds★判断首\r\nzx★执行\r\nhs★函数\r\ncj★创建\r\nk★空");
}

TEST(CompletionLists, TwoLibraries) {
    const LibraryFile first = parse(
        "--&甲库&1&\n--*1*窗口*创建窗口*n*n*\n--*1*窗口*关闭*n*n*\n--*1*精灵*移动*n*n*\n"
        "--*0*工具*打印*s*n*\n--*0*数学*求和*i,i*i*\n");
    const LibraryFile second = parse("--&乙库&1&\n--*1*窗口*最小化*n*n*\n--*0*声音*播放*s*n*\n");
    CompletionLists lists;
    addLibraryToCompletion(lists, first);
    ASSERT_EQ(lists.G, 3);
    EXPECT_EQ(lists.list(1), "gb★关闭\r\ncjck★创建窗口\r\n");  // the last member first
    EXPECT_EQ(lists.list(2), "yd★移动\r\n");
    EXPECT_EQ(lists.list(3), "qh★求和\r\ndy★打印\r\n" + keywordTable() + "jl★精灵\r\nck★窗口\r\n");
    EXPECT_EQ(lists.typeNames, (std::vector<std::string>{"窗口", "精灵", ""}));

    addLibraryToCompletion(lists, second);
    EXPECT_EQ(lists.G, 5);
    EXPECT_EQ(lists.list(5), "bf★播放\r\n" + keywordTable() + "ck★窗口\r\n");
    // Both libraries' members stay reachable through their type names; a second
    // class of the same name keeps its own list.
    EXPECT_EQ(lists.numberOfType("窗口"), 1);
    EXPECT_EQ(lists.list(4), "zxh★最小化\r\n");
    EXPECT_EQ(lists.typeNames[3], "窗口");
    EXPECT_EQ(lists.list(0), "");
    EXPECT_EQ(lists.list(9), "");
}

TEST(CompletionLists, ReopenedGroupsRepeatTheirLines) {
    // G opens twice, each time with both its methods; H's class name comes once per opening.
    CompletionLists lists;
    addLibraryToCompletion(lists, parse("--*0*G*a*n*n*\n--*1*H*h*n*n*\n--*0*G*b*n*n*\n--*1*H*i*n*n*\n"));
    EXPECT_EQ(lists.list(1), "i★i\r\nh★h\r\n");
    EXPECT_EQ(lists.list(2), lists.list(1));
    EXPECT_EQ(lists.list(lists.G), "b★b\r\na★a\r\nb★b\r\na★a\r\n" + keywordTable() + "h★H\r\nh★H\r\n");
    // Past the limit each group gives its lines once.
    std::string alternating;
    for (int i = 0; i < 600; ++i) alternating += std::string("--*0*") + (i % 2 ? "B" : "A") + "*c*n*n*\n";
    CompletionLists once;
    addLibraryToCompletion(once, parse(alternating));
    const std::string& global = once.list(once.G);
    EXPECT_EQ(std::count(global.begin(), global.end(), '\n'), 600 + 23);
}

TEST(CompletionLists, SpacesAroundEachNewListAreTrimmed) {
    CompletionLists lists;
    addLibraryToCompletion(lists, parse("--*1*类* 成员*n*n*\n--*0*组*方法 *n*n*\n"));
    EXPECT_EQ(lists.list(1), "cy★ 成员\r\n");
    addLibraryToCompletion(lists, parse("--*0*组* 头*n*n*\n"));
    EXPECT_EQ(lists.list(1), "cy★ 成员\r\n");  // an earlier list stays as it was
    EXPECT_TRUE(lists.list(lists.G).starts_with("t★ 头\r\n"));
}

TEST(CompletionLists, DependencyList) {
    EXPECT_EQ(dependencyList({"/p/lib/core.qlb", "/p/lib/图形.qlb", "/x/外部.qlb"}), "外部.qlb$图形.qlb$core.qlb$");
    EXPECT_EQ(dependencyList({}), "");
    // Names listed but not found follow, in their order.
    EXPECT_EQ(dependencyList({"/p/lib/core.qlb"}, {"mylib.qlb", "b.qlb"}), "core.qlb$mylib.qlb$b.qlb$");
    EXPECT_EQ(dependencyList({}, {"mylib.qlb"}), "mylib.qlb$");
    EXPECT_EQ(removeDependency("外部.qlb$CORE.qlb$a.qlb$", "core.QLB"), "外部.qlb$a.qlb$");
    EXPECT_EQ(removeDependency("a.qlb$a.qlb$", "a.qlb"), "a.qlb$");  // the first only
    EXPECT_EQ(removeDependency("a.qlb$", "b.qlb"), "a.qlb$");
}

}  // namespace
}  // namespace qmr
