// From the output pane "输出调试" to the script lines its lines name: double click, Enter, F4 and
// Shift+F4; a line's tooltip gives the whole path of the place it names.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QPlainTextEdit;
class QPoint;

namespace qmr {

struct ProjectInfo;
struct SharedPatterns;
class Pages;
namespace kit {
class TabControl;
}

class OutputJump : public QObject {
    Q_OBJECT
public:
    /// Places are looked for in the open `project`, require lines read with `patterns`.
    OutputJump(const ProjectInfo& project, const SharedPatterns& patterns, Pages& pages);

    /// Watches the workstation's output pane: a double click or Enter on a line that
    /// names a place shows it. The pane stays read-only; the arrow keys move its caret.
    /// The page of `tabs` that holds the pane comes to the front when a place is shown.
    void attach(QPlainTextEdit* pane, kit::TabControl* tabs = nullptr);
    /// Shows the place that line `block` (from 0) of the pane names in the open project
    /// (`locateOutputLine`) with `Pages::ShowScriptAt`, the pane marking that line.
    /// False, and nothing changed, for a line that names none or a script that cannot be read.
    bool ShowOutputLocation(int block);
    /// F4: the next line after the marked one (from the top when none is marked) that
    /// names a place is shown. At the last such line it stays there: the pane does not
    /// wrap round, so the end of a list is seen as the end.
    void NextOutputLocation();
    /// Shift+F4: as `NextOutputLocation`, upwards (from the bottom when none is marked).
    void PreviousOutputLocation();
    /// The tooltip of the pane's line at viewport point `at`: the whole path and line of the
    /// place it names ("/home/me/游戏/Game.lua:20"); empty for a line that names none.
    QString toolTipAt(const QPoint& at) const;
    /// The pane's marked line (from 0), or -1.
    int currentBlock() const { return current_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void step(int direction);
    void mark(int block);
    QPlainTextEdit* pane() const;

    const ProjectInfo& project_;
    const SharedPatterns& patterns_;
    Pages& pages_;
    QPointer<QPlainTextEdit> pane_;
    QPointer<kit::TabControl> tabs_;
    int current_ = -1;
};

}  // namespace qmr
