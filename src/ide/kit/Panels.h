// Tab controls and the status bar, placed by designed coordinates like the rest of the kit.
#pragma once

#include <QLabel>
#include <QTabBar>
#include <QWidget>

#include <vector>

class QTimer;

namespace qmr::kit {

/// A tab control whose pages hold children at coordinates relative to the
/// control itself (the tab heads take the top 24 pixels).
class TabControl : public QWidget {
    Q_OBJECT
public:
    explicit TabControl(QWidget* parent);
    /// Adds a page with `caption`; returns the page, on which children are placed.
    QWidget* addPage(const QString& caption);
    QWidget* page(int index) const;
    int count() const { return static_cast<int>(pages_.size()); }
    int currentIndex() const { return bar_->currentIndex(); }
    void setCurrentIndex(int index);
    /// Removes the page at `index` with its children.
    void removePage(int index);
    QTabBar* tabBar() const { return bar_; }

signals:
    void currentChanged(int index);
    void tabRightClicked(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showCurrent();
    QTabBar* bar_;
    std::vector<QWidget*> pages_;
};

/// A one-line label that draws a text too long for it cut in the middle ("…"), where
/// a path keeps its beginning and its file name; the whole text stays its text, its
/// tooltip and its accessible description.
class ElidingLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidingLabel(QWidget* parent);
    /// Sets the text, the tooltip and the accessible description.
    void setWholeText(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
};

/// A status bar of panes laid left to right. A text longer than its pane is shown cut
/// in the middle ("…"); the whole text is the pane's tooltip and accessible description.
class StatusBar : public QWidget {
    Q_OBJECT
public:
    explicit StatusBar(QWidget* parent);
    /// Adds a pane of `width` pixels (-1: the rest of the bar).
    int addPane(int width);
    /// Removes every pane, and the message shown over them.
    void removePanes();
    int paneCount() const { return static_cast<int>(panes_.size()); }
    void setPaneWidth(int index, int width);
    int paneWidth(int index) const;
    void setPaneText(int index, const QString& text);
    QString paneText(int index) const;
    /// Sets the tool tip of pane `index`; nothing for a pane that does not exist.
    void setPaneToolTip(int index, const QString& text);
    /// Shows `text` over pane 0 for `milliseconds`, the panes keeping their own texts
    /// underneath; a newer message takes its place. Nothing without panes.
    void showMessage(const QString& text, int milliseconds);
    /// The message shown, or "" when none is.
    QString message() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void layoutPanes();
    struct Pane {
        ElidingLabel* label;
        int width;
    };
    std::vector<Pane> panes_;
    ElidingLabel* message_ = nullptr;
    QTimer* messageTimer_ = nullptr;
};

}  // namespace qmr::kit
