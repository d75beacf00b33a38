// The UI kit's windows, controls, menus and message boxes.
#include "kit/Kit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include "kit/Artwork.h"
#include "kit/DialogService.h"

namespace qmr::kit {

// The default window background, a fully opaque light grey with all three channels at 240.
QColor backgroundColour() { return QColor::fromRgba(static_cast<QRgb>(argb(255, 240, 240, 240))); }

namespace {

// Empty until setEffectsEnabled is called. While it is empty, effectsEnabled decides from the
// platform name.
std::optional<bool> effectsSetting;

/// A small drawn caption button reporting its flag.
class CaptionButton : public QAbstractButton {
public:
    // Each button draws and reports exactly one caption flag. Its fixed width of 30 is the step
    // that placeCaptionButtons moves left by.
    CaptionButton(QWidget* parent, int flag) : QAbstractButton(parent), flag_(flag) {
        setFixedSize(30, 24);
        setCursor(Qt::ArrowCursor);
        setFocusPolicy(Qt::NoFocus);
        static const std::map<int, QString> names = {
            {kCaptionClose, QStringLiteral("关闭")},     {kCaptionMaximise, QStringLiteral("最大化")},
            {kCaptionMinimise, QStringLiteral("最小化")}, {kCaptionButton32, QStringLiteral("按钮32")},
            {kCaptionButton64, QStringLiteral("皮肤")},   {kCaptionButton128, QStringLiteral("按钮128")},
            {kCaptionButton256, QStringLiteral("设置")},
        };
        // A flag without an entry in the table falls back to its number as the accessible name and
        // tooltip.
        const QString name = names.count(flag) ? names.at(flag) : QString::number(flag);
        setObjectName(QStringLiteral("caption-%1").arg(flag));
        setAccessibleName(name);
        setToolTip(name);
    }

protected:
    // Repaints on enter and leave, so the hover fill drawn from underMouse appears and disappears
    // with the pointer.
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool hot = underMouse();
        // On hover the close button gets a solid red fill with a white cross, and every other
        // button gets a faint translucent dark fill.
        if (hot) p.fillRect(rect(), flag_ == kCaptionClose ? QColor(232, 17, 35) : QColor(0, 0, 0, 28));
        QPen pen(hot && flag_ == kCaptionClose ? Qt::white : QColor(60, 64, 72), 1.2);
        p.setPen(pen);
        const QPointF c = QRectF(rect()).center();
        switch (flag_) {
            case kCaptionClose:
                p.drawLine(c + QPointF(-4.5, -4.5), c + QPointF(4.5, 4.5));
                p.drawLine(c + QPointF(-4.5, 4.5), c + QPointF(4.5, -4.5));
                break;
            case kCaptionMaximise:
                // While the window is maximised, two overlapping squares are drawn as the restore
                // glyph. Otherwise a single 9 by 9 square is drawn.
                if (window()->isMaximized()) {
                    p.drawRect(QRectF(c.x() - 4.5, c.y() - 2.5, 7, 7));
                    p.drawPolyline(QPolygonF({c + QPointF(-2.5, -2.5), c + QPointF(-2.5, -4.5),
                                              c + QPointF(4.5, -4.5), c + QPointF(4.5, 2.5),
                                              c + QPointF(2.5, 2.5)}));
                } else {
                    p.drawRect(QRectF(c.x() - 4.5, c.y() - 4.5, 9, 9));
                }
                break;
            case kCaptionMinimise:
                p.drawLine(c + QPointF(-4.5, 0.5), c + QPointF(4.5, 0.5));
                break;
            case kCaptionButton256: {
                // A gear: the settings.
                p.setBrush(Qt::NoBrush);
                p.drawEllipse(c, 2.2, 2.2);
                // Eight teeth, one every 45 degrees, each running from radius 3.6 to 5.4 around
                // the centre. They sit between the inner circle of radius 2.2 and the outer circle
                // of radius 4.
                for (int i = 0; i < 8; ++i) {
                    QTransform t;
                    t.translate(c.x(), c.y());
                    t.rotate(45.0 * i);
                    p.drawLine(t.map(QPointF(0, -3.6)), t.map(QPointF(0, -5.4)));
                }
                p.drawEllipse(c, 4, 4);
                break;
            }
            case kCaptionButton64: {
                // A palette drop: the look of the program.
                QPainterPath drop;
                drop.moveTo(c + QPointF(0, -5));
                // Two cubic curves, from the top point down to the bottom and back up, close the
                // drop shape.
                drop.cubicTo(c + QPointF(4, 0), c + QPointF(4, 4.5), c + QPointF(0, 4.5));
                drop.cubicTo(c + QPointF(-4, 4.5), c + QPointF(-4, 0), c + QPointF(0, -5));
                p.drawPath(drop);
                break;
            }
            default:
                // Any other flag is drawn as a small circle.
                p.drawEllipse(c, 3, 3);
                break;
        }
    }

private:
    int flag_;
};

}  // namespace

void setEffectsEnabled(bool enabled) { effectsSetting = enabled; }

// An explicit setting always wins. Otherwise effects are off on the offscreen and minimal
// platforms and on for any other platform.
bool effectsEnabled() {
    if (effectsSetting) return *effectsSetting;
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

void nameControl(QWidget* widget, const QString& name) {
    widget->setObjectName(name);
    widget->setAccessibleName(name);
}

// The window is frameless, so its caption is painted by paintEvent and its moving and resizing are
// started from the mouse handlers.
KitWindow::KitWindow(QWidget* owner, const QString& caption, std::optional<QPoint> position,
                     int width, int height, bool allowMaximise)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint), background_(backgroundColour()),
      allowMaximise_(allowMaximise) {
    // With this attribute the window is deleted once a close is accepted, which runs the
    // destructor and sends kMessageDestroy to the hook.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(caption);
    setWindowIcon(programIcon());
    setMouseTracking(true);
    resize(width, height);
    if (position) {
        move(*position);
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Centres the window in the primary screen's available area. For example, an 800 by 600
        // window in a 1920 by 1040 area at the origin is moved to (560, 220). With no position
        // given and no primary screen, the window is left where Qt places it.
        move(area.x() + (area.width() - width) / 2, area.y() + (area.height() - height) / 2);
    }
}

KitWindow::~KitWindow() {
    // The hook's return value is ignored here, because destruction cannot be vetoed.
    if (messageHook_) messageHook_(kMessageDestroy);
}

void KitWindow::BringToFront() {
    // Clearing only the minimised bit restores a minimised window while keeping any maximised
    // state.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

// This may be called more than once. Each call deletes the previous caption buttons, together with
// their connections, and builds new ones.
void KitWindow::AttachSkin(const QColor& background, int captionFlags, int cornerRadius, bool resizable) {
    background_ = background;
    radius_ = cornerRadius;
    resizable_ = resizable;
    int flags = captionFlags;
    // kCaptionStandard expands to icon, title and close. Maximise and minimise are added only when
    // the window was created with allowMaximise.
    if (flags & kCaptionStandard) {
        flags |= kCaptionIcon | kCaptionTitle | kCaptionClose;
        if (allowMaximise_) flags |= kCaptionMaximise | kCaptionMinimise;
    }
    flags_ = flags;
    for (auto& [flag, button] : captionButtons_) delete button;
    captionButtons_.clear();
    // Right to left: close, maximise, minimise, then the further buttons.
    for (int flag : {kCaptionClose, kCaptionMaximise, kCaptionMinimise, kCaptionButton32,
                     kCaptionButton64, kCaptionButton128, kCaptionButton256}) {
        if (!(flags_ & flag)) continue;
        auto* button = new CaptionButton(this, flag);
        connect(button, &QAbstractButton::clicked, this, [this, flag] { captionClicked(flag); });
        captionButtons_[flag] = button;
        button->show();
    }
    // The buttons are placed, the corner mask is rebuilt for the new radius, and the window is
    // repainted with the new background.
    placeCaptionButtons();
    updateMask();
    update();
}

// Returns nullptr for a flag whose button is not shown.
QAbstractButton* KitWindow::captionButton(int flag) const {
    auto it = captionButtons_.find(flag);
    return it == captionButtons_.end() ? nullptr : it->second;
}

// Buttons are laid out leftwards from 4 px inside the right edge, at a top of 4. For a 400 px wide
// window with close, maximise and minimise, the x positions are 366, 336 and 306. Raising the
// buttons keeps them above any child controls.
void KitWindow::placeCaptionButtons() {
    int x = width() - 4;
    for (int flag : {kCaptionClose, kCaptionMaximise, kCaptionMinimise, kCaptionButton32,
                     kCaptionButton64, kCaptionButton128, kCaptionButton256}) {
        auto it = captionButtons_.find(flag);
        if (it == captionButtons_.end()) continue;
        x -= it->second->width();
        it->second->move(x, 4);
        it->second->raise();
    }
}

void KitWindow::updateMask() {
    // No mask is used when the radius is zero or the window is maximised, so a maximised window
    // fills its area with square corners.
    if (radius_ <= 0 || isMaximized()) {
        clearMask();
        return;
    }
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), radius_, radius_);
    // The rounded path is flattened to an integer polygon, because a QRegion mask has whole-pixel
    // edges.
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void KitWindow::captionClicked(int flag) {
    // The click hook runs before the built-in action, so it sees the window before it closes or
    // changes state.
    if (clickHook_) clickHook_(flag);
    switch (flag) {
        case kCaptionClose: close(); break;
        case kCaptionMaximise: isMaximized() ? showNormal() : showMaximized(); break;
        case kCaptionMinimise: showMinimized(); break;
        default: break;
    }
}

void KitWindow::SetMessageHook(std::function<int(int)> hook) { messageHook_ = std::move(hook); }
void KitWindow::SetClickHook(std::function<void(int)> hook) { clickHook_ = std::move(hook); }
void KitWindow::SetCloseEffect(int effect) { closeEffect_ = effect; }

void KitWindow::runEffect(bool opening, int milliseconds, std::function<void()> done) {
    // Ten steps from a tenth of the size at the centre to the full window, or back.
    const QRect full = geometry();
    auto step = std::make_shared<int>(0);
    auto* timer = new QTimer(this);
    // One tenth of the duration is used per step, with a minimum of 1 ms. For example, 200 ms
    // gives 20 ms ticks, and 5 ms gives 1 ms ticks. The counter is shared so that every call of
    // the lambda advances the same value.
    timer->setInterval(std::max(1, milliseconds / 10));
    QPointer<KitWindow> self(this);
    connect(timer, &QTimer::timeout, this, [=, this] {
        if (!self) return;
        ++*step;
        // When opening, f runs from 0.1 to 1.0. When closing, it runs from 0.9 to 0.0. Opacity is
        // never set below 0.05.
        const double f = opening ? *step / 10.0 : 1.0 - *step / 10.0;
        setWindowOpacity(std::max(0.05, f));
        // On the tenth tick, the full geometry and full opacity are restored whichever the
        // direction. Then done runs; for a closing effect, it closes the window.
        if (*step >= 10) {
            timer->stop();
            timer->deleteLater();
            setGeometry(full);
            setWindowOpacity(1.0);
            if (done) done();
            return;
        }
        // The frame is f times the full size, at least 1 px, and centred on the full rectangle.
        // For example, 800 by 600 at f = 0.5 gives 400 by 300.
        const QSize size(std::max(1, int(full.width() * f)), std::max(1, int(full.height() * f)));
        setGeometry(QRect(QPoint(full.center().x() - size.width() / 2, full.center().y() - size.height() / 2),
                          size));
    });
    // An opening effect starts from a tenth of the size around the centre, so the full-size window
    // does not flash before the first tick.
    if (opening) {
        setWindowOpacity(0.1);
        setGeometry(QRect(full.center() - QPoint(full.width() / 20, full.height() / 20),
                          QSize(std::max(1, full.width() / 10), std::max(1, full.height() / 10))));
    }
    timer->start();
}

void KitWindow::ShowWithEffect(int effect, int milliseconds) {
    show();
    // Only the effect value 7 animates, and only while effects are enabled. Any other value simply
    // shows the window.
    if (effect == 7 && effectsEnabled()) runEffect(true, milliseconds, {});
}

void KitWindow::closeEvent(QCloseEvent* event) {
    // The hook can veto the close by returning anything other than kGoOn. It is not asked again
    // while closing_ is set, which is the case for the close that ends the animation.
    if (messageHook_ && !closing_ && messageHook_(kMessageClose) != kGoOn) {
        event->ignore();
        return;
    }
    // The first close starts the shrinking animation and ignores the event. The done callback then
    // calls close again, and with closing_ set, that call reaches accept.
    if (closeEffect_ == 7 && effectsEnabled() && !closing_ && isVisible()) {
        closing_ = true;
        event->ignore();
        runEffect(false, 200, [this] { close(); });
        return;
    }
    event->accept();
}

void KitWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), background_);
    // A hairline frame, and the caption's icon and title.
    p.setPen(QColor(0, 0, 0, 40));
    // The hairline is rounded unless the window is maximised. The half-pixel inset makes the 1 px
    // line fall on whole pixels.
    if (radius_ > 0 && !isMaximized())
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
    else
        p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    // The icon is drawn at x 10, and the title moves to x 34 when an icon is present. The title's
    // width leaves 40 px free at the right.
    int x = 10;
    if (flags_ & kCaptionIcon) {
        windowIcon().paint(&p, QRect(x, 8, 16, 16));
        x += 24;
    }
    if (flags_ & kCaptionTitle) {
        QFont font = p.font();
        font.setPointSizeF(9.5);
        p.setFont(font);
        p.setPen(QColor(40, 44, 52));
        p.drawText(QRect(x, 0, width() - x - 40, kCaptionHeight), Qt::AlignVCenter | Qt::AlignLeft,
                   windowTitle());
    }
}

void KitWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Button positions depend on the width, and the mask depends on the size, so both are redone
    // on every resize.
    placeCaptionButtons();
    updateMask();
}

void KitWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        // A state change alters the mask and the maximise glyph, so the buttons are repainted too.
        updateMask();
        for (auto& [flag, button] : captionButtons_) button->update();
    }
    if (event->type() == QEvent::WindowTitleChange) update();
}

Qt::Edges KitWindow::edgesAt(const QPoint& pos) const {
    Qt::Edges edges;
    // A 5 px band along each side counts as an edge, so a corner yields two edges. No edges are
    // reported when the window is not resizable or is maximised.
    if (!resizable_ || isMaximized()) return edges;
    constexpr int border = 5;
    if (pos.x() < border) edges |= Qt::LeftEdge;
    if (pos.x() >= width() - border) edges |= Qt::RightEdge;
    if (pos.y() < border) edges |= Qt::TopEdge;
    if (pos.y() >= height() - border) edges |= Qt::BottomEdge;
    return edges;
}

void KitWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    QWindow* handle = windowHandle();
    const Qt::Edges edges = edgesAt(event->position().toPoint());
    // The edge check comes first, so a press on the top border inside the caption starts a resize.
    // Any other press within the caption height starts a system move.
    if (handle && edges) {
        handle->startSystemResize(edges);
    } else if (handle && event->position().y() < kCaptionHeight) {
        handle->startSystemMove();
    }
    QWidget::mousePressEvent(event);
}

void KitWindow::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double-click on the caption toggles maximise only when the maximise button was requested.
    if (event->position().y() < kCaptionHeight && (flags_ & kCaptionMaximise))
        captionClicked(kCaptionMaximise);
    QWidget::mouseDoubleClickEvent(event);
}

void KitWindow::mouseMoveEvent(QMouseEvent* event) {
    const Qt::Edges edges = edgesAt(event->position().toPoint());
    // A top-left or bottom-right corner gets the falling diagonal cursor, and the other two
    // corners get the rising diagonal cursor.
    if ((edges & Qt::LeftEdge && edges & Qt::TopEdge) || (edges & Qt::RightEdge && edges & Qt::BottomEdge))
        setCursor(Qt::SizeFDiagCursor);
    else if ((edges & Qt::RightEdge && edges & Qt::TopEdge) || (edges & Qt::LeftEdge && edges & Qt::BottomEdge))
        setCursor(Qt::SizeBDiagCursor);
    else if (edges & (Qt::LeftEdge | Qt::RightEdge))
        setCursor(Qt::SizeHorCursor);
    else if (edges & (Qt::TopEdge | Qt::BottomEdge))
        setCursor(Qt::SizeVerCursor);
    else
        unsetCursor();
    QWidget::mouseMoveEvent(event);
}

// There is one routine per event, and binding again replaces it. A missing or empty routine makes
// fire do nothing.
void KitControl::BindEvent(int event, std::function<void()> routine) {
    routines_[event] = std::move(routine);
}

void KitControl::fire(int event) {
    auto it = routines_.find(event);
    if (it == routines_.end() || !it->second) return;
    auto routine = it->second;  // the routine may bind anew while it runs
    routine();
}

KitButton::KitButton(QWidget* parent, const QString& text) : QPushButton(text, parent) {}

void KitButton::mousePressEvent(QMouseEvent* event) {
    // A press routine may delete the button. The pointer turns null in that case, and the handler
    // stops without touching the object.
    QPointer<KitButton> self(this);
    if (event->button() != Qt::LeftButton) return QPushButton::mousePressEvent(event);
    fire(kEventPress);
    if (!self) return;
    // A routine that opened a menu or a box took the mouse: the release will not
    // come back here, so the button must not be drawn pressed.
    if (tookTheMouse()) {
        event->accept();
        return;
    }
    QPushButton::mousePressEvent(event);
}

void KitButton::mouseReleaseEvent(QMouseEvent* event) {
    QPointer<KitButton> self(this);
    const bool left = event->button() == Qt::LeftButton;
    // The click decision is taken before the release routine and the base handler run, because the
    // base release clears isDown. A click counts only when the press began on the button and the
    // release lands on it.
    const bool inside = left && isDown() && hitButton(event->position().toPoint());
    if (left) fire(kEventRelease);
    if (!self) return;
    QPushButton::mouseReleaseEvent(event);
    // For a left click on the button, the order is press, then release, then click.
    if (self && inside) fire(kEventClick);
}

bool KitButton::tookTheMouse() {
    // This is also true when the left button is no longer held, for example after a modal box ran
    // its own loop and the release went there.
    return QApplication::activePopupWidget() || QApplication::activeModalWidget() ||
           !(QGuiApplication::mouseButtons() & Qt::LeftButton);
}

KitCheckBox::KitCheckBox(QWidget* parent, const QString& text) : QCheckBox(text, parent) {}

// Passing nullopt only queries the state. In every case, the state after any change is returned.
bool KitCheckBox::CheckState(std::optional<bool> state) {
    if (state && *state != isChecked()) setChecked(*state);
    return isChecked();
}

void KitCheckBox::mousePressEvent(QMouseEvent* event) {
    QPointer<KitCheckBox> self(this);
    if (event->button() == Qt::LeftButton) fire(kEventPress);
    if (self) QCheckBox::mousePressEvent(event);
}

void KitCheckBox::mouseReleaseEvent(QMouseEvent* event) {
    QPointer<KitCheckBox> self(this);
    const bool left = event->button() == Qt::LeftButton;
    // As with the button, whether the release is inside is read before the base handler resets the
    // down state.
    const bool inside = left && isDown() && hitButton(event->position().toPoint());
    if (left) fire(kEventRelease);
    if (!self) return;
    QCheckBox::mouseReleaseEvent(event);  // the box flips here
    if (self && inside) fire(kEventClick);
}

KitLabel::KitLabel(QWidget* parent, const QString& text) : QLabel(text, parent) {}

void KitLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) fire(kEventPress);
    QLabel::mousePressEvent(event);
}

void KitLabel::mouseReleaseEvent(QMouseEvent* event) {
    QPointer<KitLabel> self(this);
    if (event->button() != Qt::LeftButton) return QLabel::mouseReleaseEvent(event);
    fire(kEventRelease);
    // A label tracks no pressed state. A left release inside its rectangle counts as a click, and
    // the rectangle is checked only if the release routine left the label alive.
    if (self && rect().contains(event->position().toPoint())) fire(kEventClick);
}

KitLink::KitLink(QWidget* parent, const QString& text, const QString& target)
    : KitLabel(parent, text), target_(target) {
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("color: #1f5fa8; text-decoration: underline;"));
    setToolTip(target);
    // A click opens target_ with the desktop's default handler, and the tooltip shows the same
    // target.
    BindEvent(kEventClick, [this] { QDesktopServices::openUrl(QUrl(target_)); });
}

namespace {

// A font size of zero or less keeps the inherited font. The widget is shown explicitly so that it
// also appears when the parent is already visible.
template <typename Widget>
Widget* place(Widget* w, int left, int top, int width, int height, int fontSize) {
    w->setGeometry(left, top, width, height);
    if (fontSize > 0) {
        QFont font = w->font();
        font.setPointSize(fontSize);
        w->setFont(font);
    }
    w->show();
    return w;
}

}  // namespace

KitButton* createButton(QWidget* parent, int left, int top, int width, int height, const QString& text,
                        int fontSize) {
    auto* b = place(new KitButton(parent, text), left, top, width, height, fontSize);
    nameControl(b, text);
    // TabFocus lets the button take focus from the keyboard, but not from a mouse click.
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

KitCheckBox* createCheckBox(QWidget* parent, int left, int top, int width, int height, const QString& text) {
    auto* c = place(new KitCheckBox(parent, text), left, top, width, height, 0);
    nameControl(c, text);
    return c;
}

KitLabel* createLabel(QWidget* parent, int left, int top, int width, int height, const QString& text,
                      int fontSize) {
    auto* l = place(new KitLabel(parent, text), left, top, width, height, fontSize);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
}

QLabel* createPicture(QWidget* parent, int left, int top, int width, int height, const QByteArray& png) {
    auto* l = place(new QLabel(parent), left, top, width, height, 0);
    QPixmap pixmap;
    // If the data is not valid PNG, the pixmap stays null and the label shows nothing.
    pixmap.loadFromData(png, "PNG");
    l->setPixmap(pixmap);
    return l;
}

QLineEdit* createEdit(QWidget* parent, int left, int top, int width, int height, const QString& text) {
    auto* e = place(new QLineEdit(text, parent), left, top, width, height, 0);
    return e;
}

QComboBox* createCombo(QWidget* parent, int left, int top, int width, int height) {
    return place(new QComboBox(parent), left, top, width, height, 0);
}

KitLink* createLink(QWidget* parent, int left, int top, int width, int height, const QString& text,
                    const QString& target) {
    auto* l = place(new KitLink(parent, text, target), left, top, width, height, 0);
    nameControl(l, text);
    return l;
}

KitMenu::KitMenu(QWidget* parent) : QMenu(parent) {}

QAction* KitMenu::AddMenuItem(const QString& text, const QIcon& icon, std::function<void()> routine) {
    QAction* action = addAction(icon, text);
    action->setObjectName(text);
    // The routine is captured by copy, and an empty routine makes the item do nothing when chosen.
    connect(action, &QAction::triggered, this, [routine] {
        if (routine) routine();
    });
    return action;
}

QAction* KitMenu::AddSeparator() { return addSeparator(); }

int KitMessageBox(DialogService& dialogs, QWidget* owner, const std::string& text, int kind,
                  const std::string& title, int icon, int defaultResult) {
    return dialogs.messageBox({owner, text, kind, title, icon, defaultResult});
}

int KitMessageBox(DialogService& dialogs, QWidget* owner, const std::string& text,
                  std::vector<MessageBoxButton> buttons, const std::string& title, int icon, int defaultResult,
                  int escapeResult) {
    // With custom buttons, the box kind is fixed to kBoxOk, and escapeResult is what the box
    // reports when it is dismissed with Escape.
    return dialogs.messageBox({owner, text, kBoxOk, title, icon, defaultResult, std::move(buttons), escapeResult});
}

}  // namespace qmr::kit
