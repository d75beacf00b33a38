// Message boxes and file/folder choosers, reached through one service that tests can script.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include <QPoint>
#include <QRect>
#include <QSize>

class QFont;
class QString;
class QWidget;

namespace qmr {

/// Button sets of a message box.
enum MessageBoxKind {
    kBoxOk = 0,                ///< "确认"
    kBoxOkCancel = 1,          ///< "确认", "取消"
    kBoxAbortRetryIgnore = 2,  ///< "放弃", "重试", "忽略"
    kBoxYesNoCancel = 3,       ///< "是(&Y)", "否(&N)", "取消"
    kBoxYesNo = 4,             ///< "是(&Y)", "否(&N)"
    kBoxRetryCancel = 5,       ///< "重试", "取消"
};

/// The button a message box was closed with.
enum MessageBoxResult {
    kResultOk = 0,
    kResultCancel = 1,
    kResultAbort = 2,
    kResultRetry = 3,
    kResultIgnore = 4,
    kResultYes = 5,
    kResultNo = 6,
};

/// Icons of a message box.
enum MessageBoxIcon {
    kIconNone = 0,
    kIconError = 16,
    kIconQuestion = 32,
    kIconWarning = 48,
    kIconInformation = 64,
};

/// One button of a message box: its caption and the result it gives.
struct MessageBoxButton {
    std::string text;
    int result = kResultOk;
};

/// The buttons of `kind` in the order they are shown; unknown kinds show "确认".
std::vector<MessageBoxButton> messageBoxButtons(int kind);

/// The result a message box of `kind` gives when it is closed without a button
/// (Escape or the close button).
int messageBoxEscapeResult(int kind);

struct MessageBoxRequest {
    QWidget* owner = nullptr;
    std::string text;
    int kind = kBoxOk;
    std::string title;
    int icon = kIconNone;
    int defaultResult = -1;  ///< the result of the button Enter presses; -1: the first button
    /// Buttons of the box's own, in the order shown, instead of those of `kind`; their
    /// results are the caller's (any values apart from the scripted answers below).
    std::vector<MessageBoxButton> buttons{};
    /// With `buttons`: the result that Escape and the close button give.
    int escapeResult = kResultCancel;
};

/// The buttons `request` shows: its own, else those of its kind.
std::vector<MessageBoxButton> messageBoxButtons(const MessageBoxRequest& request);

/// The result `request` gives when closed without a button (Escape or the close button).
int messageBoxEscapeResult(const MessageBoxRequest& request);

/// The result of the button Enter presses in `request`: its `defaultResult` when that
/// is one of its buttons, else the first button's.
int messageBoxDefaultResult(const MessageBoxRequest& request);

/// As a scripted answer: press the box's default button (Enter).
inline constexpr int kAnswerDefaultButton = -1;
/// As a scripted answer: close the box with Escape.
inline constexpr int kAnswerEscape = -2;

struct FolderRequest {
    QWidget* owner = nullptr;
    std::string title;
    std::string startFolder;
};

struct FileRequest {
    QWidget* owner = nullptr;
    bool save = false;
    std::string title;
    std::string filter;  ///< pairs "description|patterns|", patterns separated by ";"
    std::string folder;
    std::string fileName;
};

/// Every question the program asks a person goes through this service.
class DialogService {
public:
    virtual ~DialogService() = default;
    /// Shows a message box and returns the `MessageBoxResult` of the button pressed.
    virtual int messageBox(const MessageBoxRequest& request) = 0;
    /// Asks for a folder; nullopt when the user cancels.
    virtual std::optional<std::string> chooseFolder(const FolderRequest& request) = 0;
    /// Asks for a file to open or save; nullopt when the user cancels.
    virtual std::optional<std::string> chooseFile(const FileRequest& request) = 0;
    /// Hands `url` (a web address or a "file://" place) to the desktop, without
    /// waiting; false when the desktop could not open it.
    virtual bool openUrl(const std::string& url) = 0;
};

/// Where a window of `size` goes over `owner` (a window's frame, or the screen's work area
/// when it has none): centred on it, then moved the least needed to lie wholly in `area`
/// (the work area of the owner's screen). A window larger than `area` keeps its top left
/// corner in it.
QPoint centredPlace(QSize size, const QRect& owner, const QRect& area);

/// The least width of a message box whose title is `title`: the whole title fits in the
/// caption bar a desktop draws, beside its icon and buttons.
int messageBoxWidthForTitle(const QString& title, const QFont& font);

/// Real dialogs on the screen. A message box shows centred on its owner's window, wholly
/// on the screen, and wide enough for its whole title.
class QtDialogService final : public DialogService {
public:
    int messageBox(const MessageBoxRequest& request) override;
    std::optional<std::string> chooseFolder(const FolderRequest& request) override;
    std::optional<std::string> chooseFile(const FileRequest& request) override;
    bool openUrl(const std::string& url) override;
};

/// Answers from a script, for tests and headless runs: every request is recorded,
/// and the queued answers are given in order. With no answer queued a message box
/// gives `defaultMessageResult` and a chooser gives nullopt (cancelled). A message
/// answer of `kAnswerDefaultButton` gives the box's default button, `kAnswerEscape`
/// what Escape gives.
class ScriptedDialogService final : public DialogService {
public:
    int messageBox(const MessageBoxRequest& request) override;
    std::optional<std::string> chooseFolder(const FolderRequest& request) override;
    std::optional<std::string> chooseFile(const FileRequest& request) override;
    /// Opens nothing: records `url` and answers `urlOpens`.
    bool openUrl(const std::string& url) override;

    std::deque<int> messageAnswers;
    std::deque<std::optional<std::string>> folderAnswers;
    std::deque<std::optional<std::string>> fileAnswers;
    int defaultMessageResult = kResultOk;
    bool urlOpens = true;

    std::vector<MessageBoxRequest> messages;
    std::vector<FolderRequest> folderRequests;
    std::vector<FileRequest> fileRequests;
    std::vector<std::string> openedUrls;
};

/// The open/save dialog through `dialogs`: the chosen path, or "" when cancelled.
/// When `defaultExtension` is given and the file name does not hold it, it is appended
/// (`withDefaultExtension`).
std::string FileDialog(DialogService& dialogs, const FileRequest& request, const std::string& defaultExtension);

/// Turns a filter of "description|patterns|" pairs into Qt's ";;"-separated form,
/// "description (patterns)"; a description that already ends with its patterns in
/// brackets ("工程代码文件(*.lua)") is taken as it is.
std::string qtFileFilter(const std::string& filter);

/// Makes the program's locale Chinese (China) whatever `LANG` and `LC_*` say, since the
/// product speaks Chinese: dates, numbers, data sizes and file types in its windows and in
/// Qt's file dialogs, which are Qt's own rather than the desktop's. Called once, before the
/// application object exists; the environment the program's children get is left as it was.
void useChineseLocale();

/// Loads Qt's own Chinese translations (from Qt's translations folder), so the
/// standard file and folder dialogs speak Chinese, and names the file kinds that
/// catalogue leaves in English; false when Qt's translations are not installed.
bool installQtTranslations();

}  // namespace qmr
