// Drops of local files and folders onto a control.
#include "kit/FileDrops.h"

#include <QAbstractItemView>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QUrl>

namespace qmr::kit {

namespace {

// Returns true when at least one URL in the payload is a local path. Null data, a payload without
// URLs, or one holding only non-local links such as web addresses yields false.
bool holdsLocalFiles(const QMimeData* data) {
    if (!data || !data->hasUrls()) return false;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) return true;
    return false;
}

/// Watches a target (and its viewport) for drags and drops of local files.
class FileDropFilter : public QObject {
public:
    FileDropFilter(QObject* parent, std::function<void(const std::string&)> routine)
        : QObject(parent), routine_(std::move(routine)) {}

    void setRoutine(std::function<void(const std::string&)> routine) { routine_ = std::move(routine); }

protected:
    // Qt delivers move and drop events only after the enter event is accepted, so enter and move
    // are both accepted here whenever local files are present. Returning true consumes the event
    // so the watched widget does not handle it as well.
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                auto* drag = static_cast<QDragMoveEvent*>(event);
                // Returning false passes drags without local files on to the watched object's own
                // handling.
                if (!holdsLocalFiles(drag->mimeData())) return false;
                drag->acceptProposedAction();
                return true;
            }
            case QEvent::Drop: {
                auto* drop = static_cast<QDropEvent*>(event);
                if (!holdsLocalFiles(drop->mimeData())) return false;
                drop->acceptProposedAction();
                // Copied first: the routine may change the list the drop came to.
                const QList<QUrl> urls = drop->mimeData()->urls();
                // Works on a copy, because a routine that calls AcceptDroppedFiles for this target
                // would replace routine_ through setRoutine while it is still running.
                auto routine = routine_;
                for (const QUrl& url : urls)
                    if (url.isLocalFile()) routine(url.toLocalFile().toStdString());
                return true;
            }
            default:
                // Every other event goes to the base filter, which does not consume it.
                return QObject::eventFilter(watched, event);
        }
    }

private:
    std::function<void(const std::string&)> routine_;
};

/// Keeps a hint label over the whole viewport it lies on, and shown only while the list is empty.
class EmptyHint : public QObject {
public:
    // The helper is a child of the label, so it is destroyed with it. It filters the viewport so
    // it can follow the viewport's resizes.
    EmptyHint(QAbstractItemView* list, QLabel* label) : QObject(label), list_(list), label_(label) {
        list->viewport()->installEventFilter(this);
        update();
    }

    // The label is shown when no model is set or the root index has zero rows. For example, a
    // model with 3 top-level rows hides it, and removing all three shows it again.
    void update() {
        label_->setGeometry(list_->viewport()->rect());
        const QAbstractItemModel* model = list_->model();
        label_->setVisible(!model || model->rowCount(list_->rootIndex()) == 0);
    }

protected:
    // Only resizes are acted on. The base result is returned so the viewport still receives every
    // event.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) update();
        return QObject::eventFilter(watched, event);
    }

private:
    QAbstractItemView* list_;
    QLabel* label_;
};

}  // namespace

QLabel* ShowHintWhileEmpty(QAbstractItemView* list, const QString& hint) {
    // The label is a child of the viewport, so it covers the item area but not the scroll bars.
    // This also means the viewport's rect is exactly the label's geometry.
    auto* label = new QLabel(hint, list->viewport());
    label->setObjectName(hint);
    label->setAccessibleName(hint);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    // Presses and drops belong to the list underneath.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette palette = label->palette();
    // The disabled text colour of the current palette gives the grey look while keeping the
    // style's colours.
    palette.setColor(QPalette::WindowText, palette.color(QPalette::Disabled, QPalette::Text));
    label->setPalette(palette);
    // The keeper is owned by the label. It places the label and sets its visibility once right
    // away.
    auto* keeper = new EmptyHint(list, label);
    QAbstractItemModel* model = list->model();
    // The keeper is the context object, so these connections end when the label and its keeper are
    // destroyed. Row changes under any parent trigger an update, but only the root row count
    // decides visibility.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        QObject::connect(model, signal, keeper, [keeper] { keeper->update(); });
    QObject::connect(model, &QAbstractItemModel::modelReset, keeper, [keeper] { keeper->update(); });
    QObject::connect(model, &QAbstractItemModel::layoutChanged, keeper, [keeper] { keeper->update(); });
    return label;
}

// Searches the target's children for a filter installed by an earlier call. If one exists, only
// its routine is replaced, so a drop never runs two routines.
void AcceptDroppedFiles(QWidget* target, std::function<void(const std::string& path)> routine) {
    for (QObject* child : target->children())
        if (auto* existing = dynamic_cast<FileDropFilter*>(child)) {
            existing->setRoutine(std::move(routine));
            return;
        }
    // The filter is a child of the target, which is what lets the search above find it and ties
    // its lifetime to the target.
    auto* filter = new FileDropFilter(target, std::move(routine));
    target->setAcceptDrops(true);
    target->installEventFilter(filter);
    // Scroll areas receive drag events on their viewport rather than on themselves, so the
    // viewport also needs acceptDrops and the same filter.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(target)) {
        area->viewport()->setAcceptDrops(true);
        area->viewport()->installEventFilter(filter);
    }
}

}  // namespace qmr::kit
