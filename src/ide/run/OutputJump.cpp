// Jumps from output lines to script lines.
#include "run/OutputJump.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QHelpEvent>
#include <QTextBlock>
#include <QToolTip>

#include "editor/Pages.h"
#include "run/OutputLocation.h"
#include "kit/Kit.h"
#include "kit/Panels.h"
#include "project/Project.h"
#include "script/SharedPatterns.h"

namespace qmr {

namespace {
/// The colour a shown line has in the editor too, so the eye pairs the two.
const QColor kShownLine(255, 214, 140);
}  // namespace

OutputJump::OutputJump(const ProjectInfo& project, const SharedPatterns& patterns, Pages& pages)
    : project_(project), patterns_(patterns), pages_(pages) {}

// The tab control is stored even when the pane is null or unchanged, so a repeated call can change
// only the tabs. The early return keeps a pane from getting its filters and its contentsChange
// connection twice.
void OutputJump::attach(QPlainTextEdit* pane, kit::TabControl* tabs) {
    tabs_ = tabs;
    if (!pane || pane == pane_) return;
    pane_ = pane;
    // A marked line belonged to the previous pane, so nothing counts as marked in the new one.
    current_ = -1;
    pane->setTextInteractionFlags(pane->textInteractionFlags() | Qt::TextSelectableByKeyboard);
    pane->installEventFilter(this);
    // The pane itself gets the key presses, while mouse and tooltip events go to its viewport, so
    // both are filtered.
    pane->viewport()->installEventFilter(this);
    // Emptied for a new run (appending only adds): the marked line is gone.
    connect(pane->document(), &QTextDocument::contentsChange, this, [this](int, int removed, int added) {
        // Appending gives removed 0 and added n, so the mark stays. Clearing 500 characters gives
        // removed 500 and added 0, so the mark and its highlight go.
        if (removed <= added || current_ < 0) return;
        current_ = -1;
        if (pane_) pane_->setExtraSelections({});
    });
}

QPlainTextEdit* OutputJump::pane() const { return pane_; }

bool OutputJump::ShowOutputLocation(int block) {
    QPlainTextEdit* pane = this->pane();
    if (!pane || !project_.isOpen()) return false;
    const QTextBlock line = pane->document()->findBlockByNumber(block);
    if (!line.isValid()) return false;
    const auto where = locateOutputLine(line.text().toStdString(), project_.folder,
                                        patterns_.RequirePattern);
    // When the place cannot be shown, mark is not reached, so the pane's highlight and caret stay
    // as they were.
    if (!where || !pages_.ShowScriptAt(where->path, where->line, where->column, where->length)) return false;
    mark(block);
    if (tabs_)
        for (int i = 0; i < tabs_->count(); ++i)
            if (tabs_->page(i)->isAncestorOf(pane)) tabs_->setCurrentIndex(i);
    return true;
}

QString OutputJump::toolTipAt(const QPoint& at) const {
    QPlainTextEdit* pane = this->pane();
    if (!pane || !project_.isOpen()) return {};
    const QTextCursor cursor = pane->cursorForPosition(at);
    const QRect rect = pane->cursorRect(cursor);
    // cursorForPosition snaps to the nearest line, so a point below the last line would still give
    // that line; the rectangle test rejects it.
    if (at.y() < rect.top() || at.y() > rect.bottom()) return {};
    const auto where = locateOutputLine(cursor.block().text().toStdString(), project_.folder,
                                        patterns_.RequirePattern);
    if (!where) return {};
    return QString::fromStdString(where->path + ":" + std::to_string(where->line));
}

void OutputJump::mark(int block) {
    QPlainTextEdit* pane = this->pane();
    // Called only after ShowOutputLocation has checked the pane, so it is not null here.
    const QTextBlock line = pane->document()->findBlockByNumber(block);
    QTextEdit::ExtraSelection shown;
    shown.cursor = QTextCursor(line);
    shown.format.setBackground(kShownLine);
    // Without FullWidthSelection only the line's text would be coloured, not the whole width of
    // the pane.
    shown.format.setProperty(QTextFormat::FullWidthSelection, true);
    pane->setExtraSelections({shown});
    // The caret follows, so Enter and the arrow keys go on from here.
    pane->setTextCursor(QTextCursor(line));
    pane->ensureCursorVisible();
    // step starts from this block.
    current_ = block;
}

void OutputJump::NextOutputLocation() { step(1); }

void OutputJump::PreviousOutputLocation() { step(-1); }

void OutputJump::step(int direction) {
    QPlainTextEdit* pane = this->pane();
    if (!pane || !project_.isOpen()) return;
    const int count = pane->document()->blockCount();
    int block = current_ >= 0 && current_ < count ? current_ : (direction > 0 ? -1 : count);
    // The loop stops at the first line that shows a place. When none is left in that direction
    // nothing changes.
    for (block += direction; block >= 0 && block < count; block += direction)
        if (ShowOutputLocation(block)) return;
}

bool OutputJump::eventFilter(QObject* watched, QEvent* event) {
    QPlainTextEdit* pane = this->pane();
    if (!pane) return false;
    if (watched == pane->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) return false;
        // The position is in viewport coordinates, which are what cursorForPosition expects.
        const QPoint at = mouse->position().toPoint();
        const QTextCursor cursor = pane->cursorForPosition(at);
        // Below the last line is no line.
        const QRect rect = pane->cursorRect(cursor);
        if (at.y() < rect.top() || at.y() > rect.bottom()) return false;
        // A line that names nothing keeps the usual double click: a word selected.
        return ShowOutputLocation(cursor.blockNumber());
    }
    if (watched == pane->viewport() && event->type() == QEvent::ToolTip) {
        // The pane shows the project's paths relative to it; the tooltip gives the whole one.
        auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = toolTipAt(help->pos());
        // An empty tip hides any tooltip left from another line. Returning true keeps the pane's
        // own tooltip handling from running.
        if (tip.isEmpty()) QToolTip::hideText();
        else QToolTip::showText(help->globalPos(), tip, pane->viewport());
        return true;
    }
    if (watched == pane && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        // Enter is consumed even on a line that names no place.
        ShowOutputLocation(pane->textCursor().blockNumber());
        return true;
    }
    return false;
}

}  // namespace qmr
