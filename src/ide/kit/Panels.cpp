// Tab controls and the status bar.
#include "kit/Panels.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QPainter>
#include <QTimer>

namespace qmr::kit {

namespace {
// TabControl keeps one QTabBar across its top and a list of page widgets, each page covering the
// whole control. The bar's current index decides which page is visible, and the bar is raised
// after every change so the full-size pages never hide it. StatusBar lays ElidingLabel panes left
// to right by their stored widths, and a message label sits over pane 0 until its single-shot
// timer clears it. ElidingLabel paints its text cut in the middle, while its text, tooltip and
// description keep the whole string.
constexpr int kTabHeight = 24;
}

ElidingLabel::ElidingLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
}

void ElidingLabel::setWholeText(const QString& text) {
    setText(text);
    setToolTip(text);
    setAccessibleDescription(text);
}

void ElidingLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // QLabel's indent() is -1 when unset, so only a positive indent moves the left edge; the
    // status bar's labels use 3, so their text starts 3 pixels in.
    const QRect area = contentsRect().adjusted(indent() > 0 ? indent() : 0, 0, 0, 0);
    p.setPen(palette().color(foregroundRole()));
    // Only the drawing is elided: text() still returns the whole string, so paneText() and
    // message() give it unabridged.
    p.drawText(area, int(Qt::AlignLeft | Qt::AlignVCenter),
               fontMetrics().elidedText(text(), Qt::ElideMiddle, area.width()));
}

TabControl::TabControl(QWidget* parent) : QWidget(parent), bar_(new QTabBar(this)) {
    bar_->setDrawBase(false);
    bar_->setExpanding(false);
    bar_->setElideMode(Qt::ElideRight);
    bar_->setUsesScrollButtons(true);
    // The filter lets eventFilter() see the bar's context-menu events.
    bar_->installEventFilter(this);
    connect(bar_, &QTabBar::currentChanged, this, [this](int index) {
        showCurrent();
        emit currentChanged(index);
    });
}

QWidget* TabControl::addPage(const QString& caption) {
    auto* page = new QWidget(this);
    // A page starts at 0,0 under the tab heads, so its children are placed in the control's own
    // coordinates.
    page->setGeometry(0, 0, width(), height());
    pages_.push_back(page);
    bar_->addTab(caption);
    // The new page is created later than the bar and would stack above it; raising the bar keeps
    // the tab heads on top.
    bar_->raise();
    showCurrent();
    return page;
}

QWidget* TabControl::page(int index) const {
    return index >= 0 && index < count() ? pages_[static_cast<std::size_t>(index)] : nullptr;
}

void TabControl::setCurrentIndex(int index) { bar_->setCurrentIndex(index); }

void TabControl::removePage(int index) {
    if (index < 0 || index >= count()) return;
    QWidget* page = pages_[static_cast<std::size_t>(index)];
    // The page leaves pages_ before removeTab() runs, so the showCurrent() that a currentChanged
    // signal triggers sees the same indices as the bar.
    pages_.erase(pages_.begin() + index);
    bar_->removeTab(index);
    // deleteLater() removes the page and its children once control returns to the event loop, not
    // during this call.
    page->deleteLater();
    showCurrent();
}

void TabControl::showCurrent() {
    // With no tabs the current index is -1, so every page is hidden.
    for (int i = 0; i < count(); ++i) pages_[static_cast<std::size_t>(i)]->setVisible(i == bar_->currentIndex());
    bar_->raise();
}

void TabControl::resizeEvent(QResizeEvent*) {
    // The bar is inset 2 pixels on each side; std::max keeps the width at 0 when the control is
    // narrower than 4 pixels.
    bar_->setGeometry(2, 0, std::max(0, width() - 4), kTabHeight);
    for (QWidget* page : pages_) page->setGeometry(0, 0, width(), height());
}

void TabControl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(QColor(190, 195, 202));
    p.setBrush(QColor(250, 250, 251));
    // The frame's top edge lies at y 23, just under the tab heads. With a height of 200 it spans
    // 176 rows and ends at y 199.
    p.drawRect(QRect(0, kTabHeight - 1, width() - 1, height() - kTabHeight));
}

bool TabControl::eventFilter(QObject* watched, QEvent* event) {
    // A right click on a tab selects it and emits tabRightClicked, and the event is consumed. A
    // click beside the tabs (index -1) goes on to QWidget.
    if (watched == bar_ && event->type() == QEvent::ContextMenu) {
        const int index = bar_->tabAt(static_cast<QContextMenuEvent*>(event)->pos());
        if (index >= 0) {
            bar_->setCurrentIndex(index);
            emit tabRightClicked(index);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

StatusBar::StatusBar(QWidget* parent) : QWidget(parent), messageTimer_(new QTimer(this)) {
    auto* message = new ElidingLabel(this);
    message->setIndent(3);
    message->setObjectName(QStringLiteral("状态消息"));
    message->setAccessibleName(QStringLiteral("状态消息"));
    // The filled background covers pane 0's own text while a message shows.
    message->setAutoFillBackground(true);
    message->hide();
    message_ = message;
    messageTimer_->setSingleShot(true);
    // Expiry clears the message by showing an empty one, which hides the label.
    connect(messageTimer_, &QTimer::timeout, this, [this] { showMessage(QString(), 0); });
}

int StatusBar::addPane(int width) {
    auto* label = new ElidingLabel(this);
    // Names run "pane0", "pane1" and so on, taken from the count before the pane is added.
    label->setObjectName(QStringLiteral("pane%1").arg(panes_.size()));
    label->setIndent(3);
    // Panes have fixed widths; a slightly smaller font lets their texts fit.
    QFont smaller = label->font();
    // For example, 9 points becomes 8, never below 7. This also covers a font sized in pixels,
    // whose pointSizeF() is -1.
    smaller.setPointSizeF(std::max(7.0, smaller.pointSizeF() - 1.0));
    label->setFont(smaller);
    label->show();
    panes_.push_back({label, width});
    layoutPanes();
    return paneCount() - 1;
}

void StatusBar::removePanes() {
    // Only the pane labels are deleted; the message label and its timer stay for later panes.
    for (auto& pane : panes_) delete pane.label;
    panes_.clear();
    showMessage(QString(), 0);
}

void StatusBar::showMessage(const QString& text, int milliseconds) {
    messageTimer_->stop();
    // Without panes the text becomes empty, so the message is hidden whatever was passed.
    message_->setWholeText(panes_.empty() ? QString() : text);
    message_->setVisible(!message_->text().isEmpty());
    if (message_->isHidden()) return;
    layoutPanes();
    message_->raise();
    // A duration of 0 or less keeps the message until another call replaces or clears it.
    if (milliseconds > 0) messageTimer_->start(milliseconds);
}

QString StatusBar::message() const { return message_->text(); }

void StatusBar::setPaneWidth(int index, int width) {
    if (index < 0 || index >= paneCount()) return;
    panes_[static_cast<std::size_t>(index)].width = width;
    layoutPanes();
}

int StatusBar::paneWidth(int index) const {
    return index >= 0 && index < paneCount() ? panes_[static_cast<std::size_t>(index)].width : 0;
}

void StatusBar::setPaneText(int index, const QString& text) {
    if (index < 0 || index >= paneCount()) return;
    panes_[static_cast<std::size_t>(index)].label->setWholeText(text);
}

void StatusBar::setPaneToolTip(int index, const QString& text) {
    if (index < 0 || index >= paneCount()) return;
    panes_[static_cast<std::size_t>(index)].label->setToolTip(text);
}

QString StatusBar::paneText(int index) const {
    return index >= 0 && index < paneCount() ? panes_[static_cast<std::size_t>(index)].label->text() : QString();
}

void StatusBar::layoutPanes() {
    int x = 0;
    for (auto& pane : panes_) {
        // A width below 0 takes what is left of the bar. On a bar 400 wide with panes of 120 and
        // -1, the second pane starts at 120 and is 280 wide.
        const int w = pane.width < 0 ? std::max(0, width() - x) : pane.width;
        pane.label->setGeometry(x, 0, w, height());
        x += w;
    }
    // The message covers pane 0 (where the longest texts go), below the bar's top line.
    if (!panes_.empty()) message_->setGeometry(panes_.front().label->geometry().adjusted(0, 1, 0, 0));
}

void StatusBar::resizeEvent(QResizeEvent*) { layoutPanes(); }

void StatusBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(QColor(200, 204, 210));
    p.drawLine(0, 0, width(), 0);
    int x = 0;
    // A separator is drawn at the right edge of each pane except the last, using the stored
    // widths.
    for (std::size_t i = 0; i + 1 < panes_.size(); ++i) {
        x += panes_[i].width;
        p.drawLine(x, 3, x, height() - 3);
    }
}

}  // namespace qmr::kit
