// The UI kit: windows with their own drawn caption, kit controls with numbered
// events, pop-up menus and message boxes — the look of the whole program.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "kit/DialogService.h"
#include "shared/Colour.h"

namespace qmr::kit {

/// A 32-bit ARGB colour as a signed number (alpha in the top byte).
using qmr::argb;
/// The window background of every kit window: ARGB 255, 240, 240, 240.
QColor backgroundColour();

/// Caption flags of `AttachSkin`.
enum CaptionFlag {
    kCaptionIcon = 1,
    kCaptionTitle = 2,
    kCaptionClose = 4,
    kCaptionMaximise = 8,
    kCaptionMinimise = 16,
    kCaptionButton32 = 32,
    kCaptionButton64 = 64,
    kCaptionButton128 = 128,
    kCaptionButton256 = 256,
    kCaptionStandard = 1024,  ///< icon, title, close, and maximise/minimise where allowed
};

/// Messages a message hook sees first.
enum KitMessage { kMessageDestroy = 2, kMessageClose = 16 };
/// A hook result that lets the kit go on as usual.
inline constexpr int kGoOn = -1;

/// Numbered control events.
enum KitEvent { kEventPress = 513, kEventRelease = 514, kEventClick = 10244 };

/// Height of the drawn caption bar.
inline constexpr int kCaptionHeight = 32;

/// Turns window effects off (tests, and platforms without a screen); they are off
/// automatically on the offscreen and minimal platforms.
void setEffectsEnabled(bool enabled);
bool effectsEnabled();

/// A frameless window with its own caption bar, background and corners.
class KitWindow : public QWidget {
    Q_OBJECT
public:
    /// A window at `left`, `top` (centred in the desktop work area when left out)
    /// of `width` x `height`; `resizable` windows have maximise and minimise.
    KitWindow(QWidget* owner, const QString& caption, std::optional<QPoint> position = std::nullopt,
              int width = 380, int height = 250, bool allowMaximise = true);
    ~KitWindow() override;

    /// Background colour, caption flags, corner radius (0: square) and resizing.
    void AttachSkin(const QColor& background, int captionFlags, int cornerRadius = 7,
                    bool resizable = false);
    /// Shows the window growing from its centre while fading in, in ten steps
    /// (effect 7); without effects it simply appears.
    void ShowWithEffect(int effect = 7, int milliseconds = 200);
    /// The effect used when the window closes (7: the reverse of showing).
    void SetCloseEffect(int effect);
    /// The routine that sees close requests (16) and destruction (2) first; a
    /// result other than `kGoOn` on a close request keeps the window open.
    void SetMessageHook(std::function<int(int message)> hook);
    /// The routine told of every caption-button click, with the button's flag.
    void SetClickHook(std::function<void(int flag)> hook);
    /// Shows the window again when minimised, above the program's other windows, and
    /// gives it the focus (a tool launched a second time).
    void BringToFront();

    int captionFlags() const { return flags_; }
    /// The caption button of `flag`, or nullptr when the window has none.
    QAbstractButton* captionButton(int flag) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void placeCaptionButtons();
    void updateMask();
    void captionClicked(int flag);
    Qt::Edges edgesAt(const QPoint& pos) const;
    void runEffect(bool opening, int milliseconds, std::function<void()> done);

    QColor background_;
    int flags_ = 0;
    int radius_ = 7;
    bool resizable_ = false;
    bool allowMaximise_ = true;
    int closeEffect_ = 0;
    bool closing_ = false;
    std::function<int(int)> messageHook_;
    std::function<void(int)> clickHook_;
    std::map<int, QAbstractButton*> captionButtons_;
};

/// What kit controls share: routines bound to numbered events.
class KitControl {
public:
    virtual ~KitControl() = default;
    /// Binds `routine` to `event`; binding again replaces it.
    void BindEvent(int event, std::function<void()> routine);
    /// Runs the routine bound to `event`, if any.
    void fire(int event);

private:
    std::map<int, std::function<void()>> routines_;
};

/// A button: 513 on press, 514 on release, then 10244 when released over it. A
/// 513 routine that opens a menu or a message box leaves the button up: the
/// release then belongs to that menu or box.
class KitButton : public QPushButton, public KitControl {
    Q_OBJECT
public:
    KitButton(QWidget* parent, const QString& text);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    static bool tookTheMouse();
};

/// A check box: 513 on press; on release 514 runs first, then the box flips in
/// its own click handling and 10244 runs — so a 514 routine sees the old state.
class KitCheckBox : public QCheckBox, public KitControl {
    Q_OBJECT
public:
    KitCheckBox(QWidget* parent, const QString& text);
    /// The state; a different `state` when given is stored and redrawn.
    bool CheckState(std::optional<bool> state = std::nullopt);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

/// A label whose presses are events too.
class KitLabel : public QLabel, public KitControl {
    Q_OBJECT
public:
    KitLabel(QWidget* parent, const QString& text);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

/// A link label: clicking it runs its 10244 routine (or opens its target).
class KitLink : public KitLabel {
    Q_OBJECT
public:
    KitLink(QWidget* parent, const QString& text, const QString& target);
    const QString& target() const { return target_; }

private:
    QString target_;
};

/// Creates and places kit controls; each gets its text as object and accessible name
/// unless a name is given.
KitButton* createButton(QWidget* parent, int left, int top, int width, int height, const QString& text,
                        int fontSize = 0);
KitCheckBox* createCheckBox(QWidget* parent, int left, int top, int width, int height,
                            const QString& text);
KitLabel* createLabel(QWidget* parent, int left, int top, int width, int height, const QString& text,
                      int fontSize = 0);
QLabel* createPicture(QWidget* parent, int left, int top, int width, int height, const QByteArray& png);
QLineEdit* createEdit(QWidget* parent, int left, int top, int width, int height, const QString& text);
QComboBox* createCombo(QWidget* parent, int left, int top, int width, int height);
KitLink* createLink(QWidget* parent, int left, int top, int width, int height, const QString& text,
                    const QString& target);

/// A kit pop-up menu.
class KitMenu : public QMenu {
    Q_OBJECT
public:
    explicit KitMenu(QWidget* parent = nullptr);
    /// Adds an item that runs `routine` when chosen.
    QAction* AddMenuItem(const QString& text, const QIcon& icon, std::function<void()> routine);
    QAction* AddSeparator();
};

/// A message box through the dialog service: the button sets of kinds 0-5, the
/// results 0-6, icons 16 (error) and 64 (information). `defaultResult` names the
/// button Enter presses (-1: the first); a question whose yes cannot be undone
/// passes `kResultNo`.
int KitMessageBox(DialogService& dialogs, QWidget* owner, const std::string& text, int kind = 0,
                  const std::string& title = "提示：", int icon = 0, int defaultResult = -1);
/// A message box with buttons of its own (in the order shown), each giving its own
/// result; Enter presses the one of `defaultResult`, Escape gives `escapeResult`.
int KitMessageBox(DialogService& dialogs, QWidget* owner, const std::string& text,
                  std::vector<MessageBoxButton> buttons, const std::string& title, int icon, int defaultResult,
                  int escapeResult);

/// Gives a widget its control name as object name and accessible name.
void nameControl(QWidget* widget, const QString& name);

}  // namespace qmr::kit
