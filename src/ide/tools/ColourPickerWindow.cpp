// The screen colour picker window.
#include "tools/ColourPickerWindow.h"

#include <algorithm>

#include <QCursor>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include "app/ProgramVersion.h"
#include "kit/MessageLoopSwitch.h"
#include "shared/Colour.h"

namespace qmr {

namespace {

// Converts a std::string, read as UTF-8, into the QString the widgets take.
QString text(const std::string& s) { return QString::fromStdString(s); }

// Sets the Window colour of the widget's own palette and turns on auto-fill, so the widget paints
// its whole rectangle in `colour`; without auto-fill a plain label or frame leaves that colour
// unpainted.
void paintBackground(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// A box frame with a one-pixel line at a fixed place and size under `parent`, named through
// kit::nameControl; the swatch's border is made with it.
QFrame* createShapeBox(QWidget* parent, int left, int top, int width, int height, const QString& name) {
    auto* box = new QFrame(parent);
    box->setGeometry(left, top, width, height);
    box->setFrameShape(QFrame::Box);
    box->setLineWidth(1);
    kit::nameControl(box, name);
    return box;
}

// The picture shown while picking: a small arrow pointing up.
QPixmap arrowPicture() {
    // 11 by 19 pixels, the size the constructor gives the arrow label; filled transparent first so
    // only the polygon shows over the swatch.
    QPixmap picture(11, 19);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::white);
    painter.setBrush(Qt::black);
    painter.drawPolygon(QPolygonF({{5.5, 0.5}, {10.5, 8}, {7, 8}, {7, 18.5}, {4, 18.5}, {4, 8}, {0.5, 8}}));
    return picture;
}

}  // namespace

/// "颜色标签": dragging from it picks colours off the screen.
class SwatchLabel : public QLabel {
public:
    SwatchLabel(QWidget* parent, ColourPickerWindow* window) : QLabel(parent), window_(window) {}

protected:
    // Only the left button starts picking; Qt's implicit grab on the press keeps the following
    // moves and the release coming to this label.
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) window_->startPicking();
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        // Moves count only while picking; the global position is passed on because the pixel is
        // read from the screen, not from this label.
        if (window_->picking_) window_->pickAtCursor(event->globalPosition().toPoint());
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Letting go of the left button ends picking, hides the arrow and clears the label's
        // contents; the colour painted into its palette stays shown.
        if (event->button() == Qt::LeftButton) window_->stopPicking();
    }

private:
    ColourPickerWindow* window_;
};

/// "R框", "G框" or "B框": dragging across it sets one component.
class ColourBar : public QFrame {
public:
    // `component` is 0, 1 or 2 for red, green or blue, the index the window uses into its value
    // labels and fills.
    ColourBar(QWidget* parent, ColourPickerWindow* window, int component)
        : QFrame(parent), window_(window), component_(component) {}

protected:
    void mousePressEvent(QMouseEvent* event) override {
        // The press's x is in the bar's own coordinates; startSliding applies it at once, so a
        // click without a drag also sets the value.
        if (event->button() == Qt::LeftButton) window_->startSliding(component_, event->position().toPoint().x());
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        // Only the bar being dragged reacts; sliding_ is -1 when no drag is under way, which
        // matches no bar.
        if (window_->sliding_ != component_) return;
        window_->slideTo(event->position().toPoint().x());
        keepCursorInside(event->globalPosition().toPoint());
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) window_->stopSliding();
    }

private:
    // Holds the cursor over the bar, its left edge one pixel in, while it is dragged. Only
    // X11 lets a program move the cursor; elsewhere the value alone stops at the ends.
    void keepCursorInside(const QPoint& global) {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
        // The allowed area in global coordinates: from kBarFirstX in the bar to its right edge,
        // over its whole height.
        const QRect area(mapToGlobal(QPoint(kBarFirstX, 0)), QSize(width() - kBarFirstX, height()));
        if (area.contains(global)) return;
        // Clamping each coordinate moves the cursor to the nearest point of the area, so a drag
        // past the right end puts it on the area's last column and the next move reports that x.
        QCursor::setPos(std::clamp(global.x(), area.left(), area.right()),
                        std::clamp(global.y(), area.top(), area.bottom()));
    }

    ColourPickerWindow* window_;
    int component_;
};

namespace {

// Selects a box's whole text when the left button is let go on it, ready for copying
// (the first five boxes); a double click on any box inserts the colour's code.
class NotationMouse : public QObject {
public:
    // The property that marks the boxes whose text a click selects.
    static constexpr const char* kSelectsOnRelease = "selectsOnRelease";

    // Parented to the window, so the one filter shared by all seven boxes is deleted with it.
    NotationMouse(QObject* parent, ColourPickerWindow* window) : QObject(parent), window_(window) {}

protected:
    // Only left-button releases and double clicks are handled; every other event passes on
    // unchanged.
    bool eventFilter(QObject* watched, QEvent* event) override {
        const bool left = (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonDblClick) &&
                          static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        if (!left) return false;
        // A double click inserts the code and is consumed, so the box does not also handle it.
        if (event->type() == QEvent::MouseButtonDblClick) {
            window_->InsertCode();
            return true;
        }
        // Boxes 6 and 7 carry false for the property, so a release on them just passes through;
        // the release is never consumed, so the box still handles it after the selection.
        if (watched->property(kSelectsOnRelease).toBool())
            if (auto* edit = qobject_cast<QLineEdit*>(watched)) edit->selectAll();
        return false;
    }

private:
    ColourPickerWindow* window_;
};

}  // namespace

// A fixed 425 by 175 window; the message loop switch is stopped here and restarted by the
// destructor only if the QPointer still points at it.
ColourPickerWindow::ColourPickerWindow(QWidget* owner, MessageLoopSwitch* messageLoop, std::optional<CodeTarget> code)
    : KitWindow(owner, QStringLiteral("屏幕取色器") + QString::fromUtf8(kProductCaptionSuffix), std::nullopt, 425, 175, false),
      code_(std::move(code)) {
    kit::nameControl(this, QStringLiteral("屏幕取色器"));
    AttachSkin(kit::backgroundColour(), kit::kCaptionStandard, 0, false);
    // Without a switch (toolbox mode) pump_ stays null and the destructor restarts nothing.
    if (messageLoop) {
        pump_ = messageLoop;
        pump_->stop();
    }

    // The label sits one pixel inside the 78 by 78 box, so the box's frame stays visible around
    // it; ShowColour paints both.
    swatchBox_ = createShapeBox(this, 17, 32, 78, 78, QStringLiteral("颜色框"));
    swatch_ = new SwatchLabel(swatchBox_, this);
    swatch_->setGeometry(1, 1, 76, 76);
    kit::nameControl(swatch_, QStringLiteral("颜色标签"));

    // The arrow lies over the swatch (the box spans x 17 to 94); it lets mouse events through to
    // the swatch below and stays hidden until the first move while picking.
    arrow_ = new QLabel(this);
    arrow_->setGeometry(49, 61, 11, 19);
    arrow_->setPixmap(arrowPicture());
    arrow_->setAttribute(Qt::WA_TransparentForMouseEvents);
    kit::nameControl(arrow_, QStringLiteral("箭头"));
    arrow_->hide();

    kit::KitButton* invert = kit::createButton(this, 16, 115, 81, 22, QStringLiteral("反色"));
    kit::nameControl(invert, QStringLiteral("按钮1"));
    invert->BindEvent(kit::kEventClick, [this] { InvertColour(); });

    // Output boxes by number: their label, the label's place, the box's place and width.
    const struct {
        const char* label;
        const char* caption;
        QPoint labelAt;
        QRect place;
    } outputs[7] = {
        {"标签1", "RGB颜色:", {103, 33}, {175, 33, 95, 14}},
        {"标签3", "10进制颜色:", {103, 76}, {175, 76, 95, 14}},
        {"标签4", "16进制颜色:", {103, 98}, {175, 98, 95, 14}},
        {"标签5", "网页颜色:", {279, 98}, {335, 99, 70, 14}},
        {"标签2", "Delphi颜色:", {103, 121}, {175, 122, 95, 14}},
        {"标签6", "ARGB颜色:", {103, 56}, {175, 55, 95, 14}},
        {"标签7", "ARGB数值:", {279, 119}, {335, 119, 70, 14}},
    };
    auto* mouse = new NotationMouse(this, this);
    // The boxes and value labels are as small as the window's classic layout made
    // them; a narrower face at a fixed pixel size keeps the longest notation
    // ("255,255,255,255") and "255" whole in them.
    QFont narrow = font();
    narrow.setPixelSize(11);
    narrow.setStretch(QFont::SemiCondensed);
    QFont digits = narrow;
    digits.setPixelSize(10);
    for (int i = 0; i < 7; ++i) {
        const auto& o = outputs[i];
        // The caption fills the gap up to its box; the first row gives 175 - 103 = 72 pixels, the
        // fourth 335 - 279 = 56.
        const int labelWidth = o.place.left() - o.labelAt.x();
        QLabel* caption = kit::createLabel(this, o.labelAt.x(), o.labelAt.y(), labelWidth, 14,
                                           QString::fromUtf8(o.caption));
        // Only captions wider than that gap switch to the narrow face; the others keep the
        // window's font.
        if (caption->fontMetrics().horizontalAdvance(caption->text()) > labelWidth) caption->setFont(narrow);
        kit::nameControl(caption, QString::fromUtf8(o.label));
        // Each box shows "*" until the first ShowColour writes its notation.
        boxes_[i] = kit::createEdit(this, o.place.x(), o.place.y(), o.place.width(), o.place.height(),
                                    QStringLiteral("*"));
        boxes_[i]->setFrame(false);
        boxes_[i]->setFont(narrow);
        boxes_[i]->setTextMargins(0, 0, 0, 0);
        kit::nameControl(boxes_[i], QStringLiteral("编辑框%1").arg(i + 1));
        boxes_[i]->setAccessibleDescription(boxes_[i]->text());
        // Only 编辑框1 to 编辑框5 (i from 0 to 4) select their text on release; the two ARGB boxes do
        // not.
        boxes_[i]->setProperty(NotationMouse::kSelectsOnRelease, i < 5);
        boxes_[i]->installEventFilter(mouse);
    }

    // Red, green and blue in component order 0, 1, 2, which is also the order labelValue and
    // ShowColour use.
    const struct {
        const char* bar;
        const char* fill;
        const char* value;
        QPoint barAt;
        QPoint valueAt;
        QColor colour;
    } bars[3] = {
        {"R框", "R进度标签", "R标签", {279, 32}, {387, 32}, Qt::red},
        {"G框", "G进度标签", "G标签", {279, 55}, {387, 54}, Qt::green},
        {"B框", "B进度标签", "B标签", {278, 76}, {386, 76}, Qt::blue},
    };
    for (int i = 0; i < 3; ++i) {
        const auto& b = bars[i];
        bars_[i] = new ColourBar(this, this, i);
        bars_[i]->setGeometry(b.barAt.x(), b.barAt.y(), 87, 12);
        bars_[i]->setFrameShape(QFrame::Box);
        bars_[i]->setLineWidth(1);
        kit::nameControl(bars_[i], QString::fromUtf8(b.bar));
        fills_[i] = new QLabel(bars_[i]);
        // The fill starts at the width for 255, matching the "255" in the value label, one pixel
        // inside the bar's frame.
        fills_[i]->setGeometry(1, 1, barFillWidth(255), 10);
        // Presses on the fill belong to the bar, measured from the bar's own left edge.
        fills_[i]->setAttribute(Qt::WA_TransparentForMouseEvents);
        paintBackground(fills_[i], b.colour);
        kit::nameControl(fills_[i], QString::fromUtf8(b.fill));
        // The value labels hold the colour itself: colour(), InvertColour and slideTo read them
        // back, so each component starts at 255.
        values_[i] = kit::createLabel(this, b.valueAt.x(), b.valueAt.y(), 19, 12, QStringLiteral("255"));
        values_[i]->setFont(digits);
        kit::nameControl(values_[i], QString::fromUtf8(b.value));
        values_[i]->setAccessibleDescription(values_[i]->text());
    }

    // How to pick: under the swatch, in the refusal's place when the desktop allows it.
    instruction_ = kit::createLabel(this, 16, 146, 310, 16, QString::fromUtf8(kHowToPick));
    kit::nameControl(instruction_, instruction_->text());
    refusal_ = kit::createLabel(this, 16, 146, 310, 16, QString());
    kit::nameControl(refusal_, QStringLiteral("取色提示"));
    refusal_->hide();

    codeButton_ = kit::createButton(this, 335, 142, 75, 22, QStringLiteral("插入代码"));
    kit::nameControl(codeButton_, QStringLiteral("插入代码"));
    codeButton_->BindEvent(kit::kEventClick, [this] { InsertCode(); });
    refreshCodeButton();
}

// Built from the three value labels, not from the notation boxes, so it is whatever ShowColour or
// a bar last wrote there.
PickedColour ColourPickerWindow::colour() const {
    return pickedColour(labelValue(0), labelValue(1), labelValue(2));
}

void ColourPickerWindow::refreshCodeButton() {
    // An empty reason means inserting is possible; with no target at all the reason is kNoEditor.
    const std::string why = code_ ? code_->whyNot() : std::string(kNoEditor);
    codeButton_->setEnabled(why.empty());
    codeButton_->setToolTip(QString::fromStdString(why.empty() ? std::string(kInsertTip) : why));
    codeButton_->setAccessibleDescription(codeButton_->toolTip());
}

void ColourPickerWindow::InsertCode() {
    refreshCodeButton();
    // The button's enabled state is the one gate, so a double click on a box does nothing while
    // insertion is impossible; when it is enabled code_ is set.
    if (!codeButton_->isEnabled()) return;
    const ColourComponents c = componentsOf(colour());
    // Alpha is always 255 here, whatever the ARGB boxes show.
    code_->insert(colourCode(argb(255, c.red, c.green, c.blue), code_->names));
}

void ColourPickerWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange) refreshCodeButton();
    KitWindow::changeEvent(event);
}

void ColourPickerWindow::enterEvent(QEnterEvent* event) {
    refreshCodeButton();
    KitWindow::enterEvent(event);
}

void ColourPickerWindow::showEvent(QShowEvent* event) {
    refreshCodeButton();
    KitWindow::showEvent(event);
}

ColourPickerWindow::~ColourPickerWindow() {
    // The QPointer is null if the switch was deleted first, and then nothing is restarted.
    if (pump_) pump_->start(5);
}

void ColourPickerWindow::ShowColour(PickedColour colour) {
    const ColourNotations n = colourNotations(colour);
    // Indexed like outputs in the constructor, so texts[i] lands in the box named for that
    // notation.
    const std::string* texts[7] = {&n.rgb, &n.decimal, &n.hex, &n.web, &n.delphi, &n.argb, &n.argbValue};
    for (int i = 0; i < 7; ++i) {
        boxes_[i]->setText(text(*texts[i]));
        boxes_[i]->setAccessibleDescription(boxes_[i]->text());
    }
    const ColourComponents c = componentsOf(colour);
    const int components[3] = {c.red, c.green, c.blue};
    for (int i = 0; i < 3; ++i) {
        // Fills, value labels and swatch are updated together, so the labels stay the source
        // colour() reads.
        fills_[i]->resize(barFillWidth(components[i]), fills_[i]->height());
        values_[i]->setText(QString::number(components[i]));
        values_[i]->setAccessibleDescription(values_[i]->text());
    }
    const QColor shown(c.red, c.green, c.blue);
    paintBackground(swatchBox_, shown);
    paintBackground(swatch_, shown);
}

// toInt gives 0 for text that is not a number; this class writes only decimal numbers there.
int ColourPickerWindow::labelValue(int component) const { return values_[component]->text().toInt(); }

void ColourPickerWindow::InvertColour() {
    // Each component is taken from 255: 200, 10, 0 becomes 55, 245, 255.
    ShowColour(pickedColour(255 - labelValue(0), 255 - labelValue(1), 255 - labelValue(2)));
}

std::optional<QColor> ColourPickerWindow::readScreenPixel(const QPoint& global) {
    // Wayland compositors hand out no screen pixels to ordinary programs; a grab there
    // gives nothing or black, never the colour under the cursor.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return std::nullopt;
    // screenAt gives null for a point outside every screen.
    QScreen* screen = QGuiApplication::screenAt(global);
    if (!screen) return std::nullopt;
    // The grab takes coordinates relative to the screen: on a screen whose top-left is at (1920,
    // 0), global (2000, 50) becomes (80, 50).
    const QPoint local = global - screen->geometry().topLeft();
    const QPixmap pixel = screen->grabWindow(0, local.x(), local.y(), 1, 1);
    if (pixel.isNull()) return std::nullopt;
    const QImage image = pixel.toImage();
    // Checked before reading pixel (0, 0), so the read stays inside the image.
    if (image.isNull() || image.width() < 1 || image.height() < 1) return std::nullopt;
    return image.pixelColor(0, 0);
}

void ColourPickerWindow::startPicking() {
    // The press's own grab keeps the moves coming to the swatch while the cursor is over
    // other windows, until the button is let go.
    picking_ = true;
}

void ColourPickerWindow::pickAtCursor(const QPoint& global) {
    if (!picking_) return;
    if (arrow_->isHidden()) arrow_->show();
    // reader_ is readScreenPixel unless setScreenReader replaced it.
    const std::optional<QColor> colour = reader_(global);
    if (!colour) {
        // The refusal is set up only the first time a read fails; the instruction stays hidden
        // after that, even when later reads succeed.
        if (refusal_->isHidden()) {
            refusal_->setText(QString::fromUtf8(kNoScreenReading));
            refusal_->setAccessibleDescription(refusal_->text());
            refusal_->show();
            instruction_->hide();
        }
        return;
    }
    ShowColour(pickedColour(colour->red(), colour->green(), colour->blue()));
}

void ColourPickerWindow::stopPicking() {
    picking_ = false;
    arrow_->hide();
    swatch_->clear();
}

void ColourPickerWindow::startSliding(int component, int x) {
    sliding_ = component;
    // The press itself sets the value, before any move.
    slideTo(x);
}

void ColourPickerWindow::slideTo(int x) {
    if (sliding_ < 0) return;
    // The value follows the cursor held within the bar, so its ends give 0 and 255.
    values_[sliding_]->setText(QString::number(barComponent(x)));
    // The label is written first and the whole colour rebuilt from all three labels, so the other
    // two components keep their values.
    ShowColour(pickedColour(labelValue(0), labelValue(1), labelValue(2)));
}

void ColourPickerWindow::stopSliding() {
    // -1 matches no bar, so further moves are ignored until the next press.
    sliding_ = -1;
}

}  // namespace qmr
