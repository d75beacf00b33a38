// The command table: every place a command shows itself is taken once, the lookups find it,
// and the texts that show a key are built from it.
#include "app/CommandTable.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qmr {
namespace {

TEST(CommandTable, NoPlaceIsTakenTwice) {
    std::set<std::pair<int, int>> menuPlaces;
    std::set<std::string_view> keys;
    std::set<int> slots;
    std::set<std::pair<CommandId, int>> names;
    for (const CommandRow& row : CommandTable) {
        const int name = static_cast<int>(row.id);
        EXPECT_TRUE(names.insert({row.id, row.argument}).second) << name;
        if (row.menu != 0) {
            EXPECT_TRUE(row.menu >= 1 && row.menu <= kMenuCount) << name;
            EXPECT_GE(row.position, 1) << name;
            EXPECT_FALSE(row.label.empty()) << name;
            EXPECT_TRUE(menuPlaces.insert({row.menu, row.position}).second) << name;
        }
        if (row.toolbarSlot >= 0) {
            EXPECT_LT(row.toolbarSlot, kToolbarSlots) << name;
            EXPECT_GE(row.icon, 0) << name;
            EXPECT_FALSE(row.tip.empty()) << name;
            EXPECT_TRUE(slots.insert(row.toolbarSlot).second) << name;
        }
        if (!row.keys.empty()) {
            EXPECT_TRUE(keys.insert(row.keys).second) << name;
        }
        // The editor's own key only shows in a menu.
        if (row.editorKey) {
            EXPECT_NE(row.menu, 0) << name;
        }
        // A command nobody can reach would be dead.
        EXPECT_TRUE(row.menu != 0 || row.toolbarSlot >= 0 || registersKey(row)) << name;
    }
}

TEST(CommandTable, MenusHaveSeparatorsOnlyBetweenItems) {
    // "|" is a separator.
    const std::vector<std::string> layouts = {"oooo|ooo|o", "oo|oooo|oo|o|o|oo", "ooo|o", "oooooo", "oo", "oo", "oooooo|o"};
    for (int menu = 1; menu <= kMenuCount; ++menu) {
        std::string layout;
        for (int position = 1; position <= menuLength(menu); ++position)
            layout += menuCommand(menu, position) ? 'o' : '|';
        EXPECT_EQ(layout, layouts[static_cast<std::size_t>(menu - 1)]) << "menu " << menu;
    }
    EXPECT_EQ(menuLength(0), 0);
    EXPECT_EQ(menuLength(8), 0);
    EXPECT_EQ(menuCommand(2, 11), nullptr);
}

TEST(CommandTable, ToolbarSeparatorsAndLookups) {
    std::string layout;
    for (int slot = 0; slot < kToolbarSlots; ++slot) layout += toolbarCommand(slot) ? 'o' : '|';
    EXPECT_EQ(layout, "ooooo|oo|ooo|ooo|o|ooooo");
    EXPECT_EQ(toolbarCommand(6)->id, CommandId::IndentLine);  // "减少缩进" moves the line right
    EXPECT_EQ(toolbarCommand(7)->id, CommandId::OutdentLine);
    EXPECT_EQ(findCommand(CommandId::OpenFindWindow), toolbarCommand(9));
    EXPECT_EQ(findCommand(CommandId::OpenFindWindow), menuCommand(2, 7));
    EXPECT_EQ(findCommand(CommandId::OpenHistoryProject, 2), menuCommand(1, 7));
    EXPECT_EQ(findCommand(CommandId::OpenHistoryProject), nullptr);
    EXPECT_EQ(findCommand(CommandId::SettingsDialog), nullptr);  // opened from the caption
}

TEST(CommandTable, WhenACommandAppliesAsTheRunGoes) {
    // Idle; running on; stopped at a line.
    const struct {
        RunState during;
        bool idle, playing, stopped;
    } cases[] = {
        {RunState::Any, true, true, true},       {RunState::Idle, true, false, false},
        {RunState::Running, false, true, true},  {RunState::Stopped, false, false, true},
        {RunState::Playing, false, true, false},
    };
    for (const auto& c : cases) {
        const int name = static_cast<int>(c.during);
        EXPECT_EQ(appliesDuring(c.during, false, false), c.idle) << name;
        EXPECT_EQ(appliesDuring(c.during, true, false), c.playing) << name;
        EXPECT_EQ(appliesDuring(c.during, true, true), c.stopped) << name;
    }
    EXPECT_EQ(findCommand(CommandId::StepOver)->during, RunState::Stopped);
    EXPECT_EQ(findCommand(CommandId::PauseRun)->during, RunState::Playing);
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

TEST(CommandTable, TextsShowTheKeyFromItsColumn) {
    struct Case { CommandRow row; std::string menu, tip; };
    const Case cases[] = {
        // A key is spaced at its "+" and stands in a column after the label.
        {{.label = "撤销", .keys = "Ctrl+Z", .editorKey = true}, "撤销      (Ctrl+ Z)", ""},
        {{.label = "注释选中", .keys = "Ctrl+K"}, "注释选中  (Ctrl+ K)", ""},
        // A label wider than the column keeps two spaces before its key.
        {{.label = "在文件中查找", .keys = "Ctrl+Shift+F"}, "在文件中查找  (Ctrl+ Shift+ F)", ""},
        {{.label = "关闭页面"}, "关闭页面", ""},
        // A tip names its key only when the row says so.
        {{.tip = "编译", .keys = "F7", .tipShowsKey = true}, "", "编译 F7"},
        {{.tip = "保存工程", .keys = "Ctrl+Shift+S"}, "", "保存工程"},
        {{.tip = "自动换行", .tipShowsKey = true}, "", "自动换行"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(menuText(c.row), c.menu) << c.menu;
        EXPECT_EQ(tipText(c.row), c.tip) << c.tip;
    }
    EXPECT_FALSE(registersKey({.keys = "Ctrl+Z", .editorKey = true}));
    EXPECT_TRUE(registersKey({.keys = "F4"}));
    EXPECT_FALSE(registersKey({}));
}

}  // namespace
}  // namespace qmr
