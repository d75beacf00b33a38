// The library viewer window.
#include "library/LibraryViewer.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <QUrl>

#include "app/ProgramConfig.h"
#include "script/SharedPatterns.h"
#include "app/ProgramVersion.h"
#include "kit/DialogService.h"
#include "library/LibraryFormat.h"
#include "library/LibraryText.h"
#include "library/LibraryTree.h"

namespace qmr {

namespace {

constexpr int kTreeLeft = 16, kTreeTop = 67, kTreeWidth = 208, kTreeHeight = 352;
constexpr int kWidth = 568, kHeight = 440;
constexpr int kButtonWidth = 78, kButtonHeight = 24, kGap = 6;

/// The local files among dropped data, in the order they were dropped.
QStringList droppedFiles(const QMimeData* data) {
    QStringList files;
    if (!data || !data->hasUrls()) return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) files << url.toLocalFile();
    return files;
}

}  // namespace

// Builds the tree, the information box beside it, the two buttons and the hint, then makes the
// tree's viewport take dropped files; the window starts with no library.
LibraryViewer::LibraryViewer(const ProgramConfig& config, SharedPatterns& patterns, DialogService& dialogs)
    : kit::KitWindow(nullptr, QStringLiteral("支持库查看器") + QString::fromUtf8(kProductCaptionSuffix), std::nullopt,
                     kWidth, kHeight, false),
      config_(config), patterns_(patterns), dialogs_(dialogs) {
    kit::nameControl(this, QStringLiteral("支持库查看器"));
    AttachSkin(kit::backgroundColour(), kit::kCaptionStandard);

    tree_ = new QTreeWidget(this);
    kit::nameControl(tree_, QStringLiteral("支持库框"));
    tree_->setHeaderHidden(true);
    tree_->setIconSize(QSize(16, 16));
    tree_->setFrameShape(QFrame::StyledPanel);
    tree_->setGeometry(kTreeLeft, kTreeTop, kTreeWidth, kTreeHeight);
    // The lambda passes currentItem(), so the help shown follows the item that has the focus
    // frame.
    connect(tree_, &QTreeWidget::itemSelectionChanged, this, [this] { SelectionChanged(tree_->currentItem()); });

    info_ = new QPlainTextEdit(this);
    kit::nameControl(info_, QStringLiteral("支持库信息"));
    info_->setReadOnly(true);
    // The box starts 8 pixels right of the tree, at 16 + 208 + 8 = 232, and is 568 - 208 - 38 =
    // 322 wide, so it ends at 554, inside the 568-wide window.
    info_->setGeometry(kTreeLeft + kTreeWidth + 8, kTreeTop, kWidth - kTreeWidth - 38, kTreeHeight);

    // The button row sits 32 pixels above the tree, at y = 35; the close button starts at 16 + 78
    // + 6 = 100 and the hint at 100 + 78 + 6 = 184.
    const int top = kTreeTop - 32;
    auto* open = kit::createButton(this, kTreeLeft, top, kButtonWidth, kButtonHeight, QStringLiteral("打开支持库"));
    open->BindEvent(kit::kEventClick, [this] { OpenViewedLibrary(); });
    const int closeLeft = kTreeLeft + kButtonWidth + kGap;
    auto* closeButton =
        kit::createButton(this, closeLeft, top, kButtonWidth, kButtonHeight, QStringLiteral("关闭支持库"));
    closeButton->BindEvent(kit::kEventClick, [this] { CloseViewedLibrary(); });
    // Wider than what is left of the window: its end is cut off at the edge.
    kit::KitLabel* hint = kit::createLabel(this, closeLeft + kButtonWidth + kGap, top, 430, kButtonHeight,
                                           QStringLiteral("Ps：可直接拖动Qlb文件到左边的查看框，但一次只能查看一个文件。"));
    hint->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);  // level with the buttons' texts

    // Drag events reach the tree's viewport, not the tree.
    tree_->setAcceptDrops(true);
    tree_->viewport()->setAcceptDrops(true);
    // With the filter on the viewport, its DragEnter, DragMove and Drop events go through
    // eventFilter before the tree handles them.
    tree_->viewport()->installEventFilter(this);
}

// The filter is removed here, while tree_ and its viewport still exist.
LibraryViewer::~LibraryViewer() { tree_->viewport()->removeEventFilter(this); }

void LibraryViewer::OpenViewedLibrary() {
    const std::string path = FileDialog(
        dialogs_, {this, false, "请选择符合QMR标准的qlb文件", "支持库文件(*.qlb)|*.qlb|", config_.ProgramFolder + "lib", ""},
        "");
    // An empty path means the dialog was cancelled, and nothing changes.
    if (!path.empty()) ShowLibrary(path);
}

void LibraryViewer::ShowLibrary(const std::string& path) {
    // Only one library at a time: while the tree holds an item, any new path is ignored without a
    // message until "关闭支持库" empties it.
    if (tree_->topLevelItemCount() > 0) return;
    // In toolbox mode start-up leaves the shared patterns uncompiled; the viewer needs them.
    if (!patterns_.compiled()) patterns_.compile();
    // library_ is replaced before the tree is filled, so command indexes from the new items point
    // into this library's commands.
    library_ = ParseLibrary(path, ReadLibraryText(path), patterns_, Utf8::Valid);
    setInfoText(viewerInfoText(library_));
    // addTopLevelItem adds one top-level item, which is what the count check above tests.
    tree_->addTopLevelItem(makeLibraryItems(library_, kImageConstant));
}

void LibraryViewer::CloseViewedLibrary() {
    // An empty tree lets the next ShowLibrary through, and resetting library_ means
    // SelectionChanged finds no stale commands.
    tree_->clear();
    library_ = LibraryFile{};
    setInfoText("");
}

void LibraryViewer::SelectionChanged(QTreeWidgetItem* item) {
    const int index = commandIndexOf(item);
    // Items that are not commands give a negative index. The upper bound also covers an index past
    // the end, for example 5 when there are 3 commands, and leaves the box as it was.
    if (index < 0 || index >= static_cast<int>(library_.commands.size())) return;
    setInfoText(viewerCommandText(library_.commands[static_cast<std::size_t>(index)]));
}

void LibraryViewer::setInfoText(const std::string& text) {
    QString shown = QString::fromStdString(text);
    // "\r\n" becomes "\n", so the box and its accessible description get the same line breaks
    // whatever the source used.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    info_->setPlainText(shown);
    info_->setAccessibleDescription(shown);
}

bool LibraryViewer::eventFilter(QObject* watched, QEvent* event) {
    // Events for any other watched object pass to the base class unchanged.
    if (watched != tree_->viewport()) return kit::KitWindow::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both event types.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        // A drag with no local files is left unaccepted and the tree's own handling runs.
        if (droppedFiles(drag->mimeData()).isEmpty()) return false;
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QStringList files = droppedFiles(drop->mimeData());
        if (files.isEmpty()) return false;
        drop->acceptProposedAction();
        // The first file fills the tree; the others find it full.
        for (const QString& file : files) ShowLibrary(file.toStdString());
        // Returning true stops the tree's own drop handling.
        return true;
    }
    default:
        return kit::KitWindow::eventFilter(watched, event);
    }
}

}  // namespace qmr
