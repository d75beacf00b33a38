// The page "断点" of the bottom pane.
#include "run/BreakpointPane.h"

#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <charconv>

#include "app/ProgramConfig.h"
#include "editor/Pages.h"
#include "kit/DialogService.h"
#include "kit/Kit.h"
#include "kit/Panels.h"
#include "project/OpenProject.h"
#include "project/Project.h"

namespace qmr {

namespace {

enum Column { kFileColumn = 0, kLineColumn = 1, kConditionColumn = 2, kHitCountColumn = 3 };
/// Where a row keeps the breakpoint's path (its own bytes) and line.
constexpr int kPathRole = Qt::UserRole;
constexpr int kLineRole = Qt::UserRole + 1;

/// Only the condition and the hit count are typed into; the hit count takes a whole number.
class CellEditors : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Returns no editor for the file and line columns, so those cells stay read-only even though
    // every row carries Qt::ItemIsEditable. A hit-count editor that is a QLineEdit gets a
    // validator that admits only whole numbers from 0 to 999999999, which keeps typed values
    // inside an int.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (index.column() != kConditionColumn && index.column() != kHitCountColumn) return nullptr;
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* edit = qobject_cast<QLineEdit*>(editor); edit && index.column() == kHitCountColumn)
            edit->setValidator(new QIntValidator(0, 999999999, edit));
        return editor;
    }
};

// The path is stored as a QByteArray, so the project's own bytes come back unchanged. The row's
// display text only holds `displayName` of the path.
std::string pathOf(const QTreeWidgetItem* row) { return row->data(kFileColumn, kPathRole).toByteArray().toStdString(); }
int lineOf(const QTreeWidgetItem* row) { return row->data(kFileColumn, kLineRole).toInt(); }

}  // namespace

// Keeps references only, so `open`, `config`, `dialogs` and `pages` must outlive the pane. No list
// is worked in until `attach`.
BreakpointPane::BreakpointPane(OpenProject& open, const ProgramConfig& config, DialogService& dialogs, Pages& pages)
    : open_(open), config_(config), dialogs_(dialogs), pages_(pages) {}

// A null `list` clears the stored pointers and returns before any setup. A later `refresh` then
// does nothing.
void BreakpointPane::attach(QTreeWidget* list, kit::TabControl* tabs) {
    list_ = list;
    tabs_ = tabs;
    if (!list) return;
    list->setItemDelegate(new CellEditors(list));
    // Editing starts only on F2 or a click on a row that is already selected, so a first click
    // just selects it.
    list->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    // The filter is how Delete reaches `RemoveSelected`; see `eventFilter`.
    list->installEventFilter(this);
    connect(list, &QTreeWidget::itemChanged, this, &BreakpointPane::rowChanged);
    // itemActivated comes from a double click or Enter on a row.
    connect(list, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* row) { ShowBreakpoint(row); });
    menu_ = new kit::KitMenu(list);
    kit::nameControl(menu_, QStringLiteral("断点菜单"));
    menu_->AddMenuItem(QStringLiteral("删除断点"), QIcon(), [this] { RemoveSelected(); });
    menu_->AddMenuItem(QStringLiteral("删除全部断点"), QIcon(), [this] { RemoveAll(); });
    connect(list, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // `list_` is checked because the list may have been destroyed since the connection was
        // made.
        if (list_) menu_->popup(list_->viewport()->mapToGlobal(at));
    });
    refresh();
}

// `filling_` is raised for the whole fill, so the itemChanged signals caused by setText and
// setCheckState are ignored in `rowChanged`. Otherwise they would be written back as user edits.
void BreakpointPane::refresh() {
    if (!list_) return;
    filling_ = true;
    // The selection and the scroll position stay where they were, as far as the rows do.
    std::vector<std::pair<std::string, int>> selected;
    // Selected rows are remembered by path and line, because the items themselves are destroyed by
    // clear().
    for (const QTreeWidgetItem* row : list_->selectedItems()) selected.emplace_back(pathOf(row), lineOf(row));
    const int scroll = list_->verticalScrollBar() ? list_->verticalScrollBar()->value() : 0;
    list_->clear();
    for (const Breakpoint& b : open_.breakpoints.all()) {
        auto* row = new QTreeWidgetItem(list_);
        row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEditable);
        row->setText(kFileColumn, QString::fromStdString(displayName(b.path)));
        row->setToolTip(kFileColumn, QString::fromStdString(displayName(b.path)));
        row->setData(kFileColumn, kPathRole, QByteArray::fromStdString(b.path));
        row->setData(kFileColumn, kLineRole, b.line);
        row->setCheckState(kFileColumn, b.enabled ? Qt::Checked : Qt::Unchecked);
        row->setText(kLineColumn, QString::number(b.line));
        row->setText(kConditionColumn, QString::fromStdString(b.condition));
        row->setToolTip(kConditionColumn, QString::fromStdString(b.condition));
        // A hit count of 0 shows as an empty cell.
        row->setText(kHitCountColumn, b.hitCount > 0 ? QString::number(b.hitCount) : QString());
        // A breakpoint whose (path, line) was selected before is selected again. A removed one
        // simply has no row.
        if (std::find(selected.begin(), selected.end(), std::pair(b.path, b.line)) != selected.end())
            row->setSelected(true);
    }
    if (list_->verticalScrollBar()) list_->verticalScrollBar()->setValue(scroll);
    filling_ = false;
}

// The breakpoint is found again by the path and line kept in the row's data, not by the text
// shown.
void BreakpointPane::rowChanged(QTreeWidgetItem* row, int column) {
    if (filling_ || !row) return;
    const std::string path = pathOf(row);
    const int line = lineOf(row);
    Breakpoints& list = open_.breakpoints;
    if (column == kFileColumn) {
        // The file column holds the tick, so a change there is the enabled state.
        list.setEnabled(path, line, row->checkState(kFileColumn) == Qt::Checked);
    } else if (column == kConditionColumn) {
        // A condition is one expression on one line.
        list.setCondition(path, line, row->text(kConditionColumn).simplified().toStdString());
    } else if (column == kHitCountColumn) {
        const std::string text = row->text(kHitCountColumn).trimmed().toStdString();
        int hits = 0;
        // Only a complete non-negative number is taken. "12" sets 12, "" sets 0, while "12a" (end
        // stops early) and "-3" (hits < 0) are dropped. `changed()` still runs, and its refresh
        // puts the stored value back into the cell.
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), hits);
        if (text.empty() || (error == std::errc() && end == text.data() + text.size() && hits >= 0))
            list.setHitCount(path, line, hits);
    }
    changed();
}

// Runs after every change made through the list: rows edited, removed or cleared.
void BreakpointPane::changed() {
    pages_.showBreakpointMarks();
    pages_.saveBreakpoints();
    onChanged();
    // The row that told of the change may still be in use: the list is filled afresh afterwards.
    QTimer::singleShot(0, this, [this] { refresh(); });
}

// The row's path is relative to the project, so it is joined to the project's folder. Without an
// open project nothing is shown.
bool BreakpointPane::ShowBreakpoint(QTreeWidgetItem* row) {
    if (!row || !open_.project.isOpen()) return false;
    return pages_.ShowScriptAt(open_.project.folder + "/" + pathOf(row), lineOf(row));
}

void BreakpointPane::RemoveSelected() {
    if (!list_) return;
    const QList<QTreeWidgetItem*> rows = list_->selectedItems();
    if (rows.isEmpty()) return;
    // Each selected row removes its own (path, line) breakpoint.
    for (const QTreeWidgetItem* row : rows) open_.breakpoints.remove(pathOf(row), lineOf(row));
    changed();
}

void BreakpointPane::RemoveAll() {
    // With no breakpoints the question is not asked.
    if (open_.breakpoints.empty()) return;
    // The last argument makes "否" the default answer, so Enter declines.
    const int answer = kit::KitMessageBox(
        dialogs_, list_ ? list_->window() : nullptr,
        "删除全部 " + std::to_string(open_.breakpoints.all().size()) + " 个断点？此操作无法撤销。", kBoxYesNo,
        config_.MessageTitle, kIconQuestion, kResultNo);
    if (answer != kResultYes) return;
    open_.breakpoints.clear();
    changed();
}

// Delete on the list is consumed here after removing the selected rows. Every other event goes on
// to the base class.
bool BreakpointPane::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
            RemoveSelected();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace qmr
