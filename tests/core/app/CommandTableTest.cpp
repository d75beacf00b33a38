// The command table: every place a command shows itself is taken once, and the lookups find it.
#include "app/CommandTable.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qmr {
namespace {

TEST(CommandTable, NoPlaceIsTakenTwice) {
    std::set<std::pair<int, int>> menuPlaces, keys;
    std::set<int> slots;
    std::set<std::pair<std::string_view, int>> names;
    for (const CommandRow& row : CommandTable) {
        EXPECT_TRUE(names.insert({row.name, row.argument}).second) << row.name;
        if (row.menu != 0) {
            EXPECT_TRUE(row.menu >= 1 && row.menu <= kMenuCount) << row.name;
            EXPECT_GE(row.position, 1) << row.name;
            EXPECT_FALSE(row.label.empty()) << row.name;
            EXPECT_TRUE(menuPlaces.insert({row.menu, row.position}).second) << row.name;
        }
        if (row.toolbarSlot >= 0) {
            EXPECT_LT(row.toolbarSlot, kToolbarSlots) << row.name;
            EXPECT_GE(row.icon, 0) << row.name;
            EXPECT_FALSE(row.tip.empty()) << row.name;
            EXPECT_TRUE(slots.insert(row.toolbarSlot).second) << row.name;
        }
        if (row.virtualKey != 0) {
            EXPECT_FALSE(row.keys.empty()) << row.name;
            EXPECT_TRUE(keys.insert({row.modifiers, row.virtualKey}).second) << row.name;
        }
        // A command nobody can reach would be dead.
        EXPECT_TRUE(row.menu != 0 || row.toolbarSlot >= 0 || row.virtualKey != 0) << row.name;
    }
}

TEST(CommandTable, MenusHaveSeparatorsOnlyBetweenItems) {
    // "|" is a separator.
    const std::vector<std::string> layouts = {"oooo|ooo|o", "oo|oooo|oo|o", "ooo|o", "oooooo", "oo", "oo"};
    for (int menu = 1; menu <= kMenuCount; ++menu) {
        std::string layout;
        for (int position = 1; position <= menuLength(menu); ++position)
            layout += menuCommand(menu, position) ? 'o' : '|';
        EXPECT_EQ(layout, layouts[static_cast<std::size_t>(menu - 1)]) << "menu " << menu;
    }
    EXPECT_EQ(menuLength(0), 0);
    EXPECT_EQ(menuLength(7), 0);
    EXPECT_EQ(menuCommand(2, 11), nullptr);
}

TEST(CommandTable, ToolbarSeparatorsAndLookups) {
    std::string layout;
    for (int slot = 0; slot < kToolbarSlots; ++slot) layout += toolbarCommand(slot) ? 'o' : '|';
    EXPECT_EQ(layout, "ooooo|oo|ooo|ooo|o");
    EXPECT_EQ(toolbarCommand(6)->name, "IndentLine");  // "减少缩进" moves the line right
    EXPECT_EQ(toolbarCommand(7)->name, "OutdentLine");
    EXPECT_EQ(findCommand("OpenFindWindow"), toolbarCommand(9));
    EXPECT_EQ(findCommand("OpenFindWindow"), menuCommand(2, 7));
    EXPECT_EQ(findCommand("OpenHistoryProject", 2), menuCommand(1, 7));
    EXPECT_EQ(findCommand("OpenHistoryProject"), nullptr);
    EXPECT_EQ(findCommand("NoSuchCommand"), nullptr);
}

TEST(CommandTable, ToolboxButtonsFollowTheToolMenu) {
    std::vector<std::string_view> texts;
    for (int position = 1; position <= menuLength(4); ++position) texts.push_back(menuCommand(4, position)->toolboxText);
    EXPECT_EQ(texts, (std::vector<std::string_view>{"支持库  查看", "文件批量更名", "屏 幕  取 色", "图 片  切 割",
                                                     "图片格式转换", "粒子  编辑器"}));
    int inToolbox = 0;
    for (const CommandRow& row : CommandTable) inToolbox += row.toolboxText.empty() ? 0 : 1;
    EXPECT_EQ(inToolbox, 6);
}

}  // namespace
}  // namespace qmr
