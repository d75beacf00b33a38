// Drops of local files and folders onto a control.
#include "kit/FileDrops.h"

#include <QAbstractScrollArea>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace qmr::kit {

namespace {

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
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                auto* drag = static_cast<QDragMoveEvent*>(event);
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
                auto routine = routine_;
                for (const QUrl& url : urls)
                    if (url.isLocalFile()) routine(url.toLocalFile().toStdString());
                return true;
            }
            default:
                return QObject::eventFilter(watched, event);
        }
    }

private:
    std::function<void(const std::string&)> routine_;
};

}  // namespace

void AcceptDroppedFiles(QWidget* target, std::function<void(const std::string& path)> routine) {
    for (QObject* child : target->children())
        if (auto* existing = dynamic_cast<FileDropFilter*>(child)) {
            existing->setRoutine(std::move(routine));
            return;
        }
    auto* filter = new FileDropFilter(target, std::move(routine));
    target->setAcceptDrops(true);
    target->installEventFilter(filter);
    if (auto* area = qobject_cast<QAbstractScrollArea*>(target)) {
        area->viewport()->setAcceptDrops(true);
        area->viewport()->installEventFilter(filter);
    }
}

}  // namespace qmr::kit
