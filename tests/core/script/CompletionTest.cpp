// Auto-completion: the variable scan, the completion word and the items offered.
#include "script/Completion.h"

#include <gtest/gtest.h>

#include "library/CompletionLists.h"

namespace qmr {
namespace {

using Items = std::vector<std::string_view>;

/// A library with the data type "T" (list 1, members 播放 and 暂停) and a global list
/// with one command and the keyword table.
CompletionLists lists() {
    CompletionLists l;
    l.lists = {"bf★播放\r\nzt★暂停\r\nbfq★播放器", "dy★打印\r\n" + keywordTable()};
    l.typeNames = {"T", ""};
    l.G = 2;
    return l;
}

TEST(Completion, WordAtTheEndOfTheLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"局部 a = q", "q"},       {"a+b", "b"},        {"x“引用", "引用"}, {"打印(”ab", "ab"},
        {"obj:", "obj:"},          {"obj:bo", "obj:bo"}, {"a.b.c", "a.b.c"}, {"tab\tx", "x"},
        {"结尾 ", ""},             {"", ""},             {"如果", "如果"},   {"a!b#c%d&e;f", "f"},
    };
    for (const auto& [line, word] : cases) EXPECT_EQ(completionWord(line), word) << line;
}

TEST(Completion, ListItemsLastMatchFirst) {
    const std::string keywords = keywordTable();
    EXPECT_EQ(ShowCompletionList("q", keywords), Items{"且"});
    EXPECT_EQ(ShowCompletionList("Z", keywords), (Items{"执行", "直到", "真", "则"}));
    EXPECT_EQ(ShowCompletionList("pd", keywords), (Items{"判断首", "判断"}));
    // The last row has no line end after it: only row 12 offers 空 ...
    EXPECT_EQ(ShowCompletionList("k", keywords), Items{"空"});
    // ... and text that follows it directly joins its line.
    EXPECT_EQ(ShowCompletionList("k", keywords + "a★阿\r\n"), (Items{"阿", "空"}));
    // The prefix keeps its pattern meaning; one that does not compile offers nothing.
    EXPECT_EQ(ShowCompletionList("r.", keywords), Items{"如果"});
    EXPECT_TRUE(ShowCompletionList("[", keywords).empty());
    EXPECT_TRUE(ShowCompletionList("xyz", keywords).empty());
    // An item keeps its spaces, except those ending the whole list.
    EXPECT_EQ(ShowCompletionList("b", " b ★ b \r\n"), Items{" b "});
    EXPECT_EQ(ShowCompletionList("b", "b★ b  \n"), Items{" b"});
}

TEST(Completion, OfferPlainAndMemberWords) {
    const CompletionLists l = lists();
    CompletionState state;
    state.variables.add("obj", 1);
    state.variables.add("n", 0);
    EXPECT_EQ(OfferCompletion("局部 a = q", l, state), Items{"且"});
    EXPECT_EQ(state.currentWord, "q");
    EXPECT_EQ(OfferCompletion("x = D", l, state), Items{"打印"});
    EXPECT_EQ(OfferCompletion("a+b", l, state), std::nullopt);  // no abbreviation starts with b
    EXPECT_EQ(state.currentWord, "b");
    EXPECT_EQ(OfferCompletion("obj:", l, state), std::nullopt);
    EXPECT_EQ(OfferCompletion("obj:b", l, state), (Items{"播放"}));  // the last line has no line end
    EXPECT_EQ(state.currentWord, "b");
    EXPECT_EQ(OfferCompletion("obj:z", l, state), Items{"暂停"});
    EXPECT_EQ(OfferCompletion("n:b", l, state), std::nullopt);       // no member list
    EXPECT_EQ(state.currentWord, "n:b");
    EXPECT_EQ(OfferCompletion("nobody:b", l, state), std::nullopt);
    EXPECT_EQ(OfferCompletion("", l, state), std::nullopt);
    EXPECT_EQ(OfferCompletion("(", l, state), std::nullopt);
}

TEST(Completion, NothingBeforeALibraryIsLoaded) {
    CompletionLists none;
    CompletionState state;
    ScanVariables("rg = 1\r\n", none, state);
    EXPECT_EQ(OfferCompletion("rg", none, state), std::nullopt);
}

TEST(Completion, VariablesFollowTheGlobalList) {
    CompletionLists l = lists();
    CompletionState state;
    EXPECT_EQ(OfferCompletion("j", l, state), (Items{"局部", "假", "结束"}));
    ScanVariables("角色=1\r\n", l, state);
    EXPECT_EQ(OfferCompletion("j", l, state), (Items{"角色", "局部", "假", "结束"}));
    // A library loaded later makes a new global list, which the variables follow.
    l.lists.push_back("js★计算\r\n");
    l.typeNames.emplace_back();
    l.G = 3;
    EXPECT_EQ(OfferCompletion("j", l, state), (Items{"角色", "计算"}));
    state.clear();
    EXPECT_EQ(OfferCompletion("j", l, state), Items{"计算"});
}

TEST(Completion, ScanVariablesKeepsSpaces) {
    const CompletionLists l = lists();
    struct Case {
        const char* text;
        std::vector<std::pair<std::string, int>> entries;
        const char* lines;
    };
    const Case cases[] = {
        {"a, b = 1, 2\r\n", {{"a", 0}, {" b ", 0}}, " b ★ b \r\na★a\r\n"},
        {"a, b = f(1, 2)\r\n", {}, ""},
        {"x=T.make()\r\n", {{"x", 1}}, "x★x\r\n"},
        {"x = T.make()\r\n", {{"x ", 0}}, "x ★x \r\n"},
        {"y=T:make()\n", {{"y", 1}}, "y★y\r\n"},
        {"局部 a = 1\r\n循环首 i=1,2 执行\r\nself.x = 1\r\n判断首 a==1 则\r\n", {}, ""},
        {"a=\r\nb=", {{"a", 0}}, "a★a\r\n"},  // the last line has nothing after its "="
        {"a = b == c\r\n", {{"a ", 0}, {"a ", 0}, {"a ", 0}}, "a ★a \r\na ★a \r\na ★a \r\n"},
        {"甲乙 = 2", {{"甲乙 ", 0}}, "jy ★甲乙 \r\n"},
        {"a, = 1,\r\n", {{"a", 0}, {" ", 0}}, " ★ \r\na★a\r\n"},  // the values' last piece is the line end
        {"a,=1,", {{"a", 0}}, "a★a\r\n"},
    };
    for (const Case& c : cases) {
        CompletionState state;
        ScanVariables(c.text, l, state);
        std::vector<std::pair<std::string, int>> entries;
        for (const auto& e : state.variables.entries()) entries.emplace_back(e.name, e.list);
        EXPECT_EQ(entries, c.entries) << c.text;
        EXPECT_EQ(state.VariableLines, c.lines) << c.text;
    }
}

TEST(Completion, RegisterLineVariable) {
    const CompletionLists l = lists();
    CompletionState state;
    EXPECT_TRUE(RegisterLineVariable("obj=T.new()\r\n", l, state));
    EXPECT_FALSE(RegisterLineVariable("obj=T.new()\r\n", l, state));  // registered already
    EXPECT_FALSE(RegisterLineVariable("p=T\r\n", l, state));          // "T" with its line end names no type
    EXPECT_TRUE(RegisterLineVariable("p=T", l, state));
    EXPECT_FALSE(RegisterLineVariable("q=U.new()", l, state));
    EXPECT_FALSE(RegisterLineVariable("no equals sign", l, state));
    EXPECT_FALSE(RegisterLineVariable("r=", l, state));
    ASSERT_EQ(state.variables.entries().size(), 2u);
    EXPECT_EQ(state.variables.find("obj")->list, 1);
    EXPECT_EQ(state.variables.find("p")->list, 1);
    EXPECT_TRUE(state.VariableLines.empty());
    // The first entry of a name wins.
    state.variables.add("obj", 0);
    EXPECT_EQ(state.variables.find("obj")->list, 1);
}

TEST(Completion, WholePinyinAfterTheInitials) {
    CompletionLists l = lists();
    CompletionState state;
    ScanVariables("如意=1\r\nyuan=2\r\n", l, state);
    EXPECT_EQ(OfferCompletion("ruguo", l, state), Items{"如果"});
    EXPECT_EQ(OfferCompletion("x = RU", l, state), (Items{"如意", "如果"}));
    // The initials' items come first and keep their order; a word is offered once.
    EXPECT_EQ(OfferCompletion("yu", l, state), (Items{"yuan", "运行"}));
    EXPECT_EQ(OfferCompletion("no", l, state), Items{"not"});
    EXPECT_EQ(OfferCompletion("ju", l, state), Items{"局部"});
    EXPECT_EQ(OfferCompletion("da", l, state), Items{"打印"});
    EXPECT_EQ(OfferCompletion("obj:bo", l, state), std::nullopt);
    state.variables.add("obj", 1);
    EXPECT_EQ(OfferCompletion("obj:bofang", l, state), (Items{"播放器", "播放"}));
    // One letter is left to the initials; anything but letters finds nothing more.
    EXPECT_EQ(OfferCompletion("r", l, state), (Items{"如意", "如果"}));
    EXPECT_EQ(OfferCompletion("ru1", l, state), std::nullopt);
}

}  // namespace
}  // namespace qmr
