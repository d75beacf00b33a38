// The screen colour picker window.
#pragma once

#include <functional>
#include <optional>

#include <QColor>
#include <QPointer>

#include "kit/Kit.h"
#include "tools/ColourNotations.h"

class QFrame;
class QLabel;
class QLineEdit;

namespace qmr {

class MessageLoopSwitch;

/// A small window that reads the colour of any screen pixel while the user drags from its
/// swatch, sets the colour with three bars, inverts it, and shows it in seven notations
/// (tools/ColourNotations.h). While it is open the workstation's "消息循环" is stopped.
class ColourPickerWindow : public kit::KitWindow {
    Q_OBJECT
public:
    /// Reads the colour at a screen position; nullopt when the display does not allow it.
    using ScreenReader = std::function<std::optional<QColor>(const QPoint& global)>;

    /// The message shown (once) when screen pixels cannot be read.
    static constexpr const char* kNoScreenReading = "此桌面不允许读取屏幕颜色，无法取色";

    /// The line under the swatch that says how to pick a colour.
    static constexpr const char* kHowToPick = "按住色块，拖到屏幕上任意位置取色";

    /// `messageLoop`, the workstation's "消息循环", may be nullptr (toolbox mode); it is stopped now and set to
    /// 5 ms again when this window goes, if it still exists then.
    ColourPickerWindow(QWidget* owner, MessageLoopSwitch* messageLoop);
    ~ColourPickerWindow() override;

    /// Refreshes every notation, the three bars, the value labels and the swatch from `colour`.
    void ShowColour(PickedColour colour);
    /// "反色": shows the colour whose components are 255 less those in the value labels.
    void InvertColour();

    /// Replaces the way screen pixels are read (the default grabs them from the screen).
    void setScreenReader(ScreenReader reader) { reader_ = std::move(reader); }
    /// The default reader: one pixel of the screen under `global`.
    static std::optional<QColor> readScreenPixel(const QPoint& global);

    bool picking() const { return picking_; }
    bool sliding() const { return sliding_ >= 0; }

private:
    friend class SwatchLabel;
    friend class ColourBar;
    void startPicking();
    void pickAtCursor(const QPoint& global);
    void stopPicking();
    void startSliding(int component, int x);
    void slideTo(int x);
    void stopSliding();
    int labelValue(int component) const;

    // The workstation's switch itself: it goes before the workstation's other children.
    QPointer<MessageLoopSwitch> pump_;
    ScreenReader reader_ = &ColourPickerWindow::readScreenPixel;
    QFrame* swatchBox_ = nullptr;
    QLabel* swatch_ = nullptr;
    QLabel* arrow_ = nullptr;
    QLabel* instruction_ = nullptr;
    QLabel* refusal_ = nullptr;
    QLineEdit* boxes_[7] = {};
    QFrame* bars_[3] = {};
    QLabel* fills_[3] = {};
    QLabel* values_[3] = {};
    bool picking_ = false;
    int sliding_ = -1;  // the component whose bar is being dragged
};

}  // namespace qmr
