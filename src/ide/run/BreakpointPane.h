// The bottom pane's page "断点": the project's breakpoints as a list, each with its tick,
// condition and hit count, to change, remove and go to.
#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <string>

class QTreeWidget;
class QTreeWidgetItem;

namespace qmr {

struct OpenProject;
struct ProgramConfig;
class DialogService;
class Pages;
namespace kit {
class KitMenu;
class TabControl;
}

class BreakpointPane : public QObject {
    Q_OBJECT
public:
    /// The list shows `open`'s breakpoints; changes made in it go there, to the pages'
    /// marks and to the breakpoint file (through `pages`).
    BreakpointPane(OpenProject& open, const ProgramConfig& config, DialogService& dialogs, Pages& pages);

    /// Works in the workstation's list "断点列表" (columns 文件, 行, 条件, 命中次数), on the
    /// page of `tabs` that holds it: a tick enables a breakpoint, a condition or hit count
    /// typed into its row (F2, or a click on a selected row) is taken, a double click or
    /// Enter shows the line, Delete and the context menu remove.
    void attach(QTreeWidget* list, kit::TabControl* tabs = nullptr);
    /// Fills the list again from the breakpoints.
    void refresh();

    /// Shows the line of `row` in its page, opening the file when needed; false when it cannot be read.
    bool ShowBreakpoint(QTreeWidgetItem* row);
    /// "删除断点": removes the breakpoints of the selected rows.
    void RemoveSelected();
    /// "删除全部断点": asks first (Enter answers "否"), then removes every breakpoint of the project.
    void RemoveAll();
    /// Told after the list changed the project's breakpoints.
    std::function<void()> onChanged = [] {};
    /// The list's context menu.
    kit::KitMenu* contextMenu() const { return menu_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// A row's cell was edited or ticked.
    void rowChanged(QTreeWidgetItem* row, int column);
    /// After a change: the marks drawn again, the file written, the list filled again.
    void changed();

    OpenProject& open_;
    const ProgramConfig& config_;
    DialogService& dialogs_;
    Pages& pages_;
    QPointer<QTreeWidget> list_;
    QPointer<kit::TabControl> tabs_;
    QPointer<kit::KitMenu> menu_;
    bool filling_ = false;
};

}  // namespace qmr
