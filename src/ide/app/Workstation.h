// The workstation: the program's main window in workstation mode.
#pragma once

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <array>
#include <vector>

#include "app/CommandTable.h"
#include "app/Shortcuts.h"
#include "app/WorkstationCommands.h"
#include "kit/Kit.h"
#include "kit/MessageLoopSwitch.h"
#include "kit/Panels.h"

class QAction;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolBar;
class QTreeWidget;

namespace qmr {

struct ProgramConfig;
struct OpenProject;
class DialogService;

class Workstation : public kit::KitWindow {
    Q_OBJECT
public:
    /// The smallest size at which the menu bar and the caption buttons stay apart.
    static constexpr int kMinimumWidth = 720;
    static constexpr int kMinimumHeight = 480;

    Workstation(ProgramConfig& config, OpenProject& openProject, DialogService& dialogs, WorkstationCommands& commands);
    ~Workstation() override;

    /// Shows the project panes and hides the start page (on), or the reverse.
    void ShowProjectPanes(bool on);
    /// Empties what an open project showed: the status bar's panes, the outline, the
    /// library tree, the help, the output, the search results and the pages' tabs.
    void ClearProjectPanes();
    /// Places the controls for the window's current size.
    void LayoutWorkstation();
    /// Brings the bottom pane's page "搜索结果" to the front, the pane grown (taking height
    /// from the work tab, which keeps at least `kMinimumWorkHeight`) so that its list shows
    /// `kSearchRowsShown` rows; it keeps that height until the project closes.
    void ShowSearchResults();
    static constexpr int kSearchRowsShown = 8;
    static constexpr int kMinimumWorkHeight = 150;
    /// A click on the check box "工具箱模式": flips the stored tool mode and says
    /// "下次启动时生效"; the box then shows the stored mode. A mode that cannot be stored
    /// is said, and stays.
    void ToggleToolMode();
    /// Shortcuts work while registered (and the workstation or its editor has the focus).
    void RegisterShortcuts();
    void UnregisterShortcuts();
    /// Registers the shortcuts while the workstation or its editor has the focus and
    /// unregisters them otherwise; nothing while no project is open (`projectOpen`).
    /// Runs at every focus change while the switch "消息循环" is on.
    void MessagePump(bool projectOpen);
    /// Sets the texts of the history items of the "程序" menu.
    void setHistoryTexts(const std::vector<std::string>& entries);
    /// Enables the toolbar for a debug run (13 and 15 off, 14 on) or for editing.
    void setRunning(bool running);
    /// The running game stands at a line (the stepping commands on, "暂停" off) or runs on.
    void setStopped(bool stopped);
    /// Enables each menu item and toolbar button whose command has a handler (and
    /// that the debug-run state allows); the others are shown disabled. Menus do it
    /// themselves each time they open.
    void refreshCommands();

    bool hasFocusFlag() const { return focusFlag_; }
    bool liveWindowFlag() const { return liveWindow_; }
    void setLiveWindowFlag(bool live) { liveWindow_ = live; }
    const ShortcutRegistry& shortcuts() const { return shortcuts_; }
    WorkstationCommands& commands() const { return commands_; }
    /// For tests and platforms where a key may be taken: which keys can be had.
    void setShortcutAvailability(ShortcutRegistry::Availability availability);

    // The controls.
    QAction* toolbarAction(int index) const;
    kit::KitMenu* menu(int number) const;  ///< 1..7
    /// The folder history item `n` (1..3) of the "程序" menu opens; "" for none.
    std::string historyEntry(int n) const;
    /// History item `n` (1..3) of the "程序" menu.
    QAction* historyItem(int n) const { return historyItems_.at(static_cast<std::size_t>(n - 1)); }
    kit::TabControl* workTab() const { return workTab_; }
    kit::TabControl* bottomTab() const { return bottomTab_; }
    kit::TabControl* leftTab() const { return leftTab_; }
    kit::StatusBar* statusBar() const { return statusBar_; }
    QPlainTextEdit* outputPane() const { return output_; }
    QTreeWidget* libraryTree() const { return libraryTree_; }
    QTreeWidget* outlineTree() const { return outlineTree_; }
    QTreeWidget* fileTree() const { return fileTree_; }
    QTreeWidget* variableTree() const { return variableTree_; }
    QTreeWidget* searchResults() const { return searchResults_; }  ///< "输出搜索"
    QTreeWidget* breakpointList() const { return breakpointList_; }  ///< "断点列表", on the page "断点"
    QTreeWidget* callStackList() const { return callStack_; }        ///< "调用栈", on its page
    QTreeWidget* debugVariables() const { return debugVariables_; }  ///< "变量", on its page
    QTreeWidget* watchList() const { return watchList_; }            ///< "监视", on its page
    QLineEdit* debugConsole() const { return console_; }             ///< "调试控制台", under the output
    QLabel* helpLabel() const { return helpLabel_; }                ///< "输出提示"
    QPushButton* loadLibraryButton() const { return loadLibrary_; }      ///< "钮加载库"
    QPushButton* unloadLibraryButton() const { return unloadLibrary_; }  ///< "钮卸载库"
    MessageLoopSwitch* messageLoopTimer() const { return messageLoop_; }
    /// "调试检测": kept by its name; a run's end comes from the runner's process itself (DebugRun).
    QTimer* debugWatchTimer() const { return debugWatch_; }
    kit::KitCheckBox* toolModeBox() const { return toolModeBox_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void createToolbar();
    void BuildMenus();
    void createMenuBar();
    bool dispatchShortcut(QKeyEvent* event);
    void pumpIfOn();

    ProgramConfig& config_;
    OpenProject& openProject_;
    DialogService& dialogs_;
    WorkstationCommands& commands_;

    /// The folders the history items open, as `setHistoryTexts` was last given them.
    std::vector<std::string> historyEntries_;
    bool focusFlag_ = false;
    bool liveWindow_ = false;
    bool running_ = false;
    bool stopped_ = false;
    int bottomExtra_ = 0;  ///< height the bottom pane has been given above its own
    ShortcutRegistry shortcuts_;
    ShortcutRegistry::Availability availability_;

    QLabel* startPage_ = nullptr;
    kit::TabControl* leftTab_ = nullptr;
    kit::TabControl* workTab_ = nullptr;
    kit::TabControl* bottomTab_ = nullptr;
    kit::StatusBar* statusBar_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    QLabel* toolbarStrip_ = nullptr;
    QTreeWidget* outlineTree_ = nullptr;
    QTreeWidget* libraryTree_ = nullptr;
    QTreeWidget* fileTree_ = nullptr;
    QTreeWidget* variableTree_ = nullptr;
    QLabel* helpLabel_ = nullptr;
    QPlainTextEdit* output_ = nullptr;
    QTreeWidget* searchResults_ = nullptr;
    QTreeWidget* breakpointList_ = nullptr;
    QTreeWidget* callStack_ = nullptr;
    QTreeWidget* debugVariables_ = nullptr;
    QTreeWidget* watchList_ = nullptr;
    QLineEdit* console_ = nullptr;
    QPushButton* loadLibrary_ = nullptr;
    QPushButton* unloadLibrary_ = nullptr;
    MessageLoopSwitch* messageLoop_ = nullptr;
    QTimer* debugWatch_ = nullptr;
    kit::KitCheckBox* toolModeBox_ = nullptr;
    std::array<QAction*, kToolbarSlots> toolbarActions_{};
    std::array<kit::KitMenu*, kMenuCount> menus_{};
    std::vector<std::pair<QAction*, const CommandRow*>> menuActions_;
    std::array<QAction*, 3> historyItems_{};
};

}  // namespace qmr
