// The screen colour picker window.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QColor>
#include <QPointer>

#include "kit/Kit.h"
#include "tools/ColourCode.h"
#include "tools/ColourNotations.h"

class QFrame;
class QLabel;
class QLineEdit;

namespace qmr {

class MessageLoopSwitch;

/// A small window that reads the colour of any screen pixel while the user drags from its
/// swatch, sets the colour with three bars, inverts it, and shows it in seven notations
/// (tools/ColourNotations.h). Opened from the workstation, "插入代码" (or a double click on
/// a notation) writes the colour into the current page as code (tools/ColourCode.h).
/// While it is open the workstation's "消息循环" is stopped.
class ColourPickerWindow : public kit::KitWindow {
    Q_OBJECT
public:
    /// Reads the colour at a screen position; nullopt when the display does not allow it.
    using ScreenReader = std::function<std::optional<QColor>(const QPoint& global)>;

    /// The message shown (once) when screen pixels cannot be read.
    static constexpr const char* kNoScreenReading = "此桌面不允许读取屏幕颜色，无法取色";

    /// The line under the swatch that says how to pick a colour.
    static constexpr const char* kHowToPick = "按住色块，拖到屏幕上任意位置取色";

    /// Where "插入代码" writes: the workstation's current page.
    struct CodeTarget {
        /// Why nothing can be inserted now (no page open, a read-only page), or "".
        std::function<std::string()> whyNot;
        /// Puts the text at the current page's caret, as one undo step.
        std::function<void(const std::string&)> insert;
        /// The standard library's colour constants, for the colours that have a name.
        std::vector<NamedColour> names;
    };

    /// The tip of "插入代码" where there is no editor (the stand-alone toolbox).
    static constexpr const char* kNoEditor = "独立的工具箱里没有编辑器：从工作台打开屏幕取色器，才能把颜色插入脚本";
    /// The tip of "插入代码" when it can insert.
    static constexpr const char* kInsertTip = "把这个颜色写成代码，插入当前页面的光标处（双击任一颜色框也可以）";

    /// `messageLoop`, the workstation's "消息循环", may be nullptr (toolbox mode); it is stopped now and set to
    /// 5 ms again when this window goes, if it still exists then. Without `code` (toolbox
    /// mode) "插入代码" stays disabled.
    ColourPickerWindow(QWidget* owner, MessageLoopSwitch* messageLoop, std::optional<CodeTarget> code = std::nullopt);
    ~ColourPickerWindow() override;

    /// Refreshes every notation, the three bars, the value labels and the swatch from `colour`.
    void ShowColour(PickedColour colour);
    /// "反色": shows the colour whose components are 255 less those in the value labels.
    void InvertColour();

    /// The colour shown, as the value labels hold it.
    PickedColour colour() const;
    /// "插入代码": the shown colour's code (`colourCode`, alpha 255) at the current page's
    /// caret. Nothing while the button is disabled.
    void InsertCode();
    /// Enables "插入代码" when there is a page to write into, and says why not in its tip.
    /// Run when the window is shown, activated or entered by the mouse, and before inserting.
    void refreshCodeButton();

    /// Replaces the way screen pixels are read (the default grabs them from the screen).
    void setScreenReader(ScreenReader reader) { reader_ = std::move(reader); }
    /// The default reader: one pixel of the screen under `global`.
    static std::optional<QColor> readScreenPixel(const QPoint& global);

    bool picking() const { return picking_; }
    bool sliding() const { return sliding_ >= 0; }

protected:
    void changeEvent(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void showEvent(QShowEvent* event) override;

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
    std::optional<CodeTarget> code_;
    kit::KitButton* codeButton_ = nullptr;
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
