// The workstation's commands: one row each, from which its menus, toolbar, keys and tips are built.
#pragma once

#include <string_view>

namespace qmr {

/// Modifier bits as the key columns count them.
inline constexpr int kModAlt = 1;
inline constexpr int kModControl = 2;
inline constexpr int kModShift = 4;

/// The pop-up menus: 1-5 open from the menu bar, 6 from a right click on a page tab.
inline constexpr int kMenuCount = 6;
/// Toolbar buttons, separators included.
inline constexpr int kToolbarSlots = 18;

/// When a toolbar button may be pressed, as a debug run goes.
enum class RunState { Any, Idle, Running };

/// Where one command shows itself. A column left at its default means "not there".
struct CommandRow {
    std::string_view name{};       ///< the operation ("SavePage")
    int argument = 0;              ///< given to an operation that takes a number (history entry 1-3)
    int menu = 0;                  ///< 1..6; 0: in no menu
    int position = 0;              ///< place in its menu from 1, separators counted
    std::string_view label{};      ///< the menu item's text
    int toolbarSlot = -1;          ///< 0..17; -1: not on the toolbar
    int icon = -1;                 ///< image of the toolbar's image list
    std::string_view tip{};        ///< the toolbar button's tooltip
    bool checkable = false;        ///< a check button
    RunState during = RunState::Any;
    int modifiers = 0;             ///< with `virtualKey`: the key, as a Windows modifiers value
    int virtualKey = 0;            ///< 0: no key
    std::string_view keys{};       ///< the key as people write it ("Ctrl+S")
    std::string_view toolboxText{};  ///< the toolbox button's text; empty: not in the toolbox
};

/// Every command. Keys are registered in table order; toolbox buttons follow it too.
inline constexpr CommandRow CommandTable[] = {
    // Projects.
    {.name = "NewProjectCommand", .menu = 1, .position = 1, .label = "新建工程…"},
    {.name = "ChooseAndOpenProject", .menu = 1, .position = 2, .label = "打开工程"},
    {.name = "OpenSampleProject", .menu = 1, .position = 3, .label = "打开例程"},
    {.name = "CloseProject", .menu = 1, .position = 4, .label = "关闭工程"},
    {.name = "OpenHistoryProject", .argument = 1, .menu = 1, .position = 6, .label = "..."},
    {.name = "OpenHistoryProject", .argument = 2, .menu = 1, .position = 7, .label = "..."},
    {.name = "OpenHistoryProject", .argument = 3, .menu = 1, .position = 8, .label = "..."},
    {.name = "CloseWorkstation", .menu = 1, .position = 10, .label = "退出"},

    // Pages.
    {.name = "NewDocument", .toolbarSlot = 0, .icon = 0, .tip = "新建文档"},
    {.name = "OpenDocument", .toolbarSlot = 1, .icon = 1, .tip = "打开文档"},
    {.name = "SavePage", .toolbarSlot = 2, .icon = 2, .tip = "保存当前脚本 Ctrl+S",
     .modifiers = kModControl, .virtualKey = 83, .keys = "Ctrl+S"},
    {.name = "SaveAllPages", .toolbarSlot = 3, .icon = 3, .tip = "保存工程",
     .modifiers = kModControl | kModShift, .virtualKey = 83, .keys = "Ctrl+Shift+S"},
    {.name = "OpenProjectFolder", .toolbarSlot = 4, .icon = 4, .tip = "打开工程目录"},
    {.name = "RenamePage", .menu = 6, .position = 1, .label = "重命名"},
    {.name = "ClosePage", .menu = 6, .position = 2, .label = "关闭页面"},

    // Editing.
    {.name = "UndoEdit", .menu = 2, .position = 1, .label = "撤销      (Ctrl+ Z)"},
    {.name = "RedoEdit", .menu = 2, .position = 2, .label = "重做      (Ctrl+ Y)"},
    {.name = "CutSelection", .menu = 2, .position = 4, .label = "剪切      (Ctrl+ X)"},
    {.name = "CopySelection", .menu = 2, .position = 5, .label = "复制      (Ctrl+ C)"},
    {.name = "PasteClipboard", .menu = 2, .position = 6, .label = "粘贴      (Ctrl+ V)"},
    {.name = "CommentSelection", .menu = 2, .position = 9, .label = "注释选中  (Ctrl+ K)",
     .modifiers = kModControl, .virtualKey = 75, .keys = "Ctrl+K"},
    {.name = "UncommentSelection", .menu = 2, .position = 10, .label = "取消注释  (Ctrl+ M)",
     .modifiers = kModControl, .virtualKey = 77, .keys = "Ctrl+M"},
    // The buttons' tips are the wrong way round: "减少缩进" moves the line right.
    {.name = "OutdentLine", .toolbarSlot = 7, .icon = 7, .tip = "增加缩进",
     .modifiers = kModControl, .virtualKey = 188, .keys = "Ctrl+,"},
    {.name = "IndentLine", .toolbarSlot = 6, .icon = 6, .tip = "减少缩进",
     .modifiers = kModControl, .virtualKey = 190, .keys = "Ctrl+."},
    {.name = "OpenFindWindow", .menu = 2, .position = 7, .label = "查找替换  (Ctrl+ F)", .toolbarSlot = 9,
     .icon = 9, .tip = "查找", .modifiers = kModControl, .virtualKey = 70, .keys = "Ctrl+F"},
    {.name = "OpenFindInFiles", .menu = 2, .position = 12, .label = "在文件中查找  (Ctrl+ Shift+ F)",
     .modifiers = kModControl | kModShift, .virtualKey = 70, .keys = "Ctrl+Shift+F"},
    {.name = "InsertLocal", .menu = 3, .position = 1, .label = "局部变量  (Ctrl+ L)",
     .modifiers = kModControl, .virtualKey = 76, .keys = "Ctrl+L"},
    {.name = "InsertMember", .menu = 3, .position = 2, .label = "对象成员"},
    {.name = "InsertFunctionBody", .menu = 3, .position = 3, .label = "函数体"},
    {.name = "InsertCurrentTime", .menu = 3, .position = 5, .label = "当前时间"},
    {.name = "PreviousBookmark", .toolbarSlot = 10, .icon = 10, .tip = "上标签"},
    {.name = "NextBookmark", .toolbarSlot = 11, .icon = 11, .tip = "下标签"},
    {.name = "SetWordWrap", .toolbarSlot = 17, .icon = 17, .tip = "自动换行", .checkable = true},

    // Build and run.
    {.name = "StartDebug", .toolbarSlot = 13, .icon = 13, .tip = "调试运行 F5", .during = RunState::Idle,
     .virtualKey = 116, .keys = "F5"},
    {.name = "StopRun", .toolbarSlot = 14, .icon = 14, .tip = "停止调试 F6", .during = RunState::Running,
     .virtualKey = 117, .keys = "F6"},
    {.name = "PublishCommand", .toolbarSlot = 15, .icon = 15, .tip = "编译 F7", .during = RunState::Idle,
     .virtualKey = 118, .keys = "F7"},
    // Keys only: from one output line that names a script line to the next.
    {.name = "NextOutputLocation", .virtualKey = 115, .keys = "F4"},
    {.name = "PreviousOutputLocation", .modifiers = kModShift, .virtualKey = 115, .keys = "Shift+F4"},

    // Tools, shared with the toolbox.
    {.name = "OpenLibraryViewer", .menu = 4, .position = 1, .label = "支持库查看", .toolboxText = "支持库  查看"},
    {.name = "OpenBatchRename", .menu = 4, .position = 2, .label = "批量更名", .toolboxText = "文件批量更名"},
    {.name = "OpenColourPicker", .menu = 4, .position = 3, .label = "屏幕取色", .toolboxText = "屏 幕  取 色"},
    {.name = "OpenImageSlicer", .menu = 4, .position = 4, .label = "图片切割", .toolboxText = "图 片  切 割"},
    {.name = "OpenImageConverter", .menu = 4, .position = 5, .label = "图片格式转换",
     .toolboxText = "图片格式转换"},
    {.name = "LaunchParticleEditor", .menu = 4, .position = 6, .label = "粒子编辑器", .toolboxText = "粒子  编辑器"},

    // Help.
    {.name = "OpenWebSite", .menu = 5, .position = 1, .label = "在线文档"},
    {.name = "AboutWindow", .menu = 5, .position = 2, .label = "关于QMR"},
};

/// The row of `name` (and `argument`, for the history entries), or nullptr.
const CommandRow* findCommand(std::string_view name, int argument = 0);
/// The row at `position` of `menu`, or nullptr (a separator, or past the end).
const CommandRow* menuCommand(int menu, int position);
/// The last position used in `menu`; 0 for a menu number that has no rows.
int menuLength(int menu);
/// The row on toolbar slot `slot`, or nullptr (a separator).
const CommandRow* toolbarCommand(int slot);

}  // namespace qmr
