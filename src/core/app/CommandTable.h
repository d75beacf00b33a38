// The workstation's commands: one row each, from which its menus, toolbar, keys and tips are built.
#pragma once

#include <string>
#include <string_view>

namespace qmr {

/// Every command the workstation dispatches; `WorkstationCommands` holds a handler for each.
enum class CommandId {
    // Projects.
    NewProjectCommand, ChooseAndOpenProject, OpenSampleProject, CloseProject, OpenHistoryProject,
    OpenProjectFolder, CloseWorkstation,
    // Pages.
    NewDocument, OpenDocument, SavePage, SaveAllPages, RenamePage, ClosePage,
    // Editing.
    UndoEdit, RedoEdit, CutSelection, CopySelection, PasteClipboard, CommentSelection, UncommentSelection,
    OutdentLine, IndentLine, OpenFindWindow, OpenFindInFiles, InsertLocal, InsertMember, InsertFunctionBody,
    InsertCurrentTime, PreviousBookmark, NextBookmark, SetWordWrap, PasteAsDialect, SaveAsLua,
    // Build and run.
    StartDebug, StopRun, PublishCommand, NextOutputLocation, PreviousOutputLocation, ToggleBreakpoint,
    // A game stopped by the debugger.
    ContinueRun, StepOver, StepInto, StepOut, PauseRun,
    // Tools and help; "系统配置" opens from the caption's button.
    OpenLibraryViewer, OpenBatchRename, OpenColourPicker, OpenImageSlicer, OpenImageConverter,
    LaunchParticleEditor, OpenWebSite, AboutWindow, SettingsDialog,
};
/// How many identifiers there are.
inline constexpr int kCommandCount = static_cast<int>(CommandId::SettingsDialog) + 1;

/// The pop-up menus: 1-5 and 7 ("调试") open from the menu bar, 6 from a right click on a page tab.
inline constexpr int kMenuCount = 7;
/// Toolbar buttons, separators included.
inline constexpr int kToolbarSlots = 24;

/// When a command's button and menu item may be pressed, as a debug run goes: `Running` while
/// a game runs (stopped or not), `Stopped` while the debugger holds it at a line, `Playing`
/// while it runs on.
enum class RunState { Any, Idle, Running, Stopped, Playing };

/// Whether a command for `during` applies while a game is `running` and, if so, `stopped`.
constexpr bool appliesDuring(RunState during, bool running, bool stopped) {
    switch (during) {
        case RunState::Any: return true;
        case RunState::Idle: return !running;
        case RunState::Running: return running;
        case RunState::Stopped: return running && stopped;
        case RunState::Playing: return running && !stopped;
    }
    return false;
}

/// Where one command shows itself. A column left at its default means "not there".
struct CommandRow {
    CommandId id{};
    int argument = 0;              ///< given to an operation that takes a number (history entry 1-3)
    int menu = 0;                  ///< 1..6; 0: in no menu
    int position = 0;              ///< place in its menu from 1, separators counted
    std::string_view label{};      ///< the menu item's text, without its key (`menuText`)
    int toolbarSlot = -1;          ///< 0..17; -1: not on the toolbar
    int icon = -1;                 ///< image of the toolbar's image list
    std::string_view tip{};        ///< the toolbar button's tooltip, without its key (`tipText`)
    bool checkable = false;        ///< a check button
    RunState during = RunState::Any;
    /// The key, as QKeySequence's portable text writes it ("Ctrl+Shift+S"); empty: none.
    std::string_view keys{};
    bool editorKey = false;        ///< the key is the editor's own: shown in the menu, never registered
    bool tipShowsKey = false;      ///< the tooltip names the key after its text
    std::string_view toolboxText{};  ///< the toolbox button's text; empty: not in the toolbox
};

/// Every command. Keys are registered in table order; toolbox buttons follow it too.
/// Adding a command: an identifier above, a row here and a handler where its work is done.
inline constexpr CommandRow CommandTable[] = {
    // Projects.
    {.id = CommandId::NewProjectCommand, .menu = 1, .position = 1, .label = "新建工程…"},
    {.id = CommandId::ChooseAndOpenProject, .menu = 1, .position = 2, .label = "打开工程"},
    {.id = CommandId::OpenSampleProject, .menu = 1, .position = 3, .label = "打开例程"},
    {.id = CommandId::CloseProject, .menu = 1, .position = 4, .label = "关闭工程"},
    {.id = CommandId::OpenHistoryProject, .argument = 1, .menu = 1, .position = 6, .label = "..."},
    {.id = CommandId::OpenHistoryProject, .argument = 2, .menu = 1, .position = 7, .label = "..."},
    {.id = CommandId::OpenHistoryProject, .argument = 3, .menu = 1, .position = 8, .label = "..."},
    {.id = CommandId::CloseWorkstation, .menu = 1, .position = 10, .label = "退出"},

    // Pages.
    {.id = CommandId::NewDocument, .toolbarSlot = 0, .icon = 0, .tip = "新建文档"},
    {.id = CommandId::OpenDocument, .toolbarSlot = 1, .icon = 1, .tip = "打开文档"},
    {.id = CommandId::SavePage, .toolbarSlot = 2, .icon = 2, .tip = "保存当前脚本", .keys = "Ctrl+S", .tipShowsKey = true},
    {.id = CommandId::SaveAllPages, .toolbarSlot = 3, .icon = 3, .tip = "保存工程", .keys = "Ctrl+Shift+S"},
    {.id = CommandId::OpenProjectFolder, .toolbarSlot = 4, .icon = 4, .tip = "打开工程目录"},
    {.id = CommandId::RenamePage, .menu = 6, .position = 1, .label = "重命名"},
    {.id = CommandId::ClosePage, .menu = 6, .position = 2, .label = "关闭页面"},

    // Editing.
    {.id = CommandId::UndoEdit, .menu = 2, .position = 1, .label = "撤销", .keys = "Ctrl+Z", .editorKey = true},
    {.id = CommandId::RedoEdit, .menu = 2, .position = 2, .label = "重做", .keys = "Ctrl+Y", .editorKey = true},
    {.id = CommandId::CutSelection, .menu = 2, .position = 4, .label = "剪切", .keys = "Ctrl+X", .editorKey = true},
    {.id = CommandId::CopySelection, .menu = 2, .position = 5, .label = "复制", .keys = "Ctrl+C", .editorKey = true},
    {.id = CommandId::PasteClipboard, .menu = 2, .position = 6, .label = "粘贴", .keys = "Ctrl+V", .editorKey = true},
    {.id = CommandId::CommentSelection, .menu = 2, .position = 9, .label = "注释选中", .keys = "Ctrl+K"},
    {.id = CommandId::UncommentSelection, .menu = 2, .position = 10, .label = "取消注释", .keys = "Ctrl+M"},
    // The buttons' tips are the wrong way round: "减少缩进" moves the line right.
    {.id = CommandId::OutdentLine, .toolbarSlot = 7, .icon = 7, .tip = "增加缩进", .keys = "Ctrl+,"},
    {.id = CommandId::IndentLine, .toolbarSlot = 6, .icon = 6, .tip = "减少缩进", .keys = "Ctrl+."},
    {.id = CommandId::OpenFindWindow, .menu = 2, .position = 7, .label = "查找替换", .toolbarSlot = 9,
     .icon = 9, .tip = "查找", .keys = "Ctrl+F"},
    {.id = CommandId::OpenFindInFiles, .menu = 2, .position = 12, .label = "在文件中查找", .keys = "Ctrl+Shift+F"},
    {.id = CommandId::InsertLocal, .menu = 3, .position = 1, .label = "局部变量", .keys = "Ctrl+L"},
    {.id = CommandId::InsertMember, .menu = 3, .position = 2, .label = "对象成员"},
    {.id = CommandId::InsertFunctionBody, .menu = 3, .position = 3, .label = "函数体"},
    {.id = CommandId::InsertCurrentTime, .menu = 3, .position = 5, .label = "当前时间"},
    {.id = CommandId::PreviousBookmark, .toolbarSlot = 10, .icon = 10, .tip = "上标签"},
    {.id = CommandId::NextBookmark, .toolbarSlot = 11, .icon = 11, .tip = "下标签"},
    {.id = CommandId::SetWordWrap, .toolbarSlot = 17, .icon = 17, .tip = "自动换行", .checkable = true},
    // Between plain Lua and the dialect, after "切换断点".
    {.id = CommandId::PasteAsDialect, .menu = 2, .position = 16, .label = "粘贴为方言"},
    {.id = CommandId::SaveAsLua, .menu = 2, .position = 17, .label = "转换为 Lua 另存…"},

    // Build and run.
    // F5 while the game stands at a line continues it (`ContinueRun` has no key of its own).
    {.id = CommandId::StartDebug, .menu = 7, .position = 1, .label = "调试运行", .toolbarSlot = 13, .icon = 13,
     .tip = "调试运行", .during = RunState::Idle, .keys = "F5", .tipShowsKey = true},
    {.id = CommandId::StopRun, .menu = 7, .position = 8, .label = "停止", .toolbarSlot = 14, .icon = 14,
     .tip = "停止调试", .during = RunState::Running, .keys = "F6", .tipShowsKey = true},
    {.id = CommandId::PublishCommand, .toolbarSlot = 15, .icon = 15, .tip = "编译", .during = RunState::Idle, .keys = "F7", .tipShowsKey = true},
    // Keys only: from one output line that names a script line to the next.
    {.id = CommandId::NextOutputLocation, .keys = "F4"},
    {.id = CommandId::PreviousOutputLocation, .keys = "Shift+F4"},
    // The toolbar has no room left: an item of the "编辑" menu.
    {.id = CommandId::ToggleBreakpoint, .menu = 2, .position = 14, .label = "切换断点", .keys = "F9"},
    {.id = CommandId::ContinueRun, .menu = 7, .position = 2, .label = "继续", .toolbarSlot = 19, .icon = 19,
     .tip = "继续 F5", .during = RunState::Stopped},
    {.id = CommandId::StepOver, .menu = 7, .position = 3, .label = "单步跳过", .toolbarSlot = 20, .icon = 20,
     .tip = "单步跳过", .during = RunState::Stopped, .keys = "F10", .tipShowsKey = true},
    {.id = CommandId::StepInto, .menu = 7, .position = 4, .label = "单步进入", .toolbarSlot = 21, .icon = 21,
     .tip = "单步进入", .during = RunState::Stopped, .keys = "F11", .tipShowsKey = true},
    {.id = CommandId::StepOut, .menu = 7, .position = 5, .label = "单步跳出", .toolbarSlot = 22, .icon = 22,
     .tip = "单步跳出", .during = RunState::Stopped, .keys = "Shift+F11", .tipShowsKey = true},
    {.id = CommandId::PauseRun, .menu = 7, .position = 6, .label = "暂停", .toolbarSlot = 23, .icon = 23,
     .tip = "暂停", .during = RunState::Playing},

    // Tools, shared with the toolbox.
    {.id = CommandId::OpenLibraryViewer, .menu = 4, .position = 1, .label = "支持库查看", .toolboxText = "支持库  查看"},
    {.id = CommandId::OpenBatchRename, .menu = 4, .position = 2, .label = "批量更名", .toolboxText = "文件批量更名"},
    {.id = CommandId::OpenColourPicker, .menu = 4, .position = 3, .label = "屏幕取色", .toolboxText = "屏 幕  取 色"},
    {.id = CommandId::OpenImageSlicer, .menu = 4, .position = 4, .label = "图片切割", .toolboxText = "图 片  切 割"},
    {.id = CommandId::OpenImageConverter, .menu = 4, .position = 5, .label = "图片格式转换",
     .toolboxText = "图片格式转换"},
    {.id = CommandId::LaunchParticleEditor, .menu = 4, .position = 6, .label = "粒子编辑器", .toolboxText = "粒子  编辑器"},

    // Help.
    {.id = CommandId::OpenWebSite, .menu = 5, .position = 1, .label = "在线文档"},
    {.id = CommandId::AboutWindow, .menu = 5, .position = 2, .label = "关于QMR"},
};

/// The first row of `id` with `argument` (for the history entries), or nullptr.
const CommandRow* findCommand(CommandId id, int argument = 0);
/// The row at `position` of `menu`, or nullptr (a separator, or past the end).
const CommandRow* menuCommand(int menu, int position);
/// The last position used in `menu`; 0 for a menu number that has no rows.
int menuLength(int menu);
/// The row on toolbar slot `slot`, or nullptr (a separator).
const CommandRow* toolbarCommand(int slot);
/// Whether the workstation takes `row`'s key for itself (it has one and it is not the editor's).
bool registersKey(const CommandRow& row);
/// The menu item's text: the label, and a key after it in a column of its own,
/// its parts spaced ("注释选中  (Ctrl+ K)"); "" for a row without a label.
std::string menuText(const CommandRow& row);
/// The toolbar button's tooltip: the tip, and the key after it when the row says so ("编译 F7").
std::string tipText(const CommandRow& row);

}  // namespace qmr
