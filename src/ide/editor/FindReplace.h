// The find and replace window, and finding and replacing on the current page.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "script/EditText.h"

class QComboBox;
class QLabel;
class QRadioButton;
class QWidget;
class QsciScintilla;

namespace qmr {

struct ProgramConfig;
struct OpenProject;
class DialogService;
class EditorPanes;
class Pages;
namespace kit {
class KitCheckBox;
class KitWindow;
}  // namespace kit

/// The search flags that the window's check boxes add up to (Scintilla's values).
enum SearchFlag { kSearchWholeWord = 2, kSearchMatchCase = 4, kSearchPattern = 0x200000 };

/// The first match of `text` in `editor` between positions `from` and `to` with `flags`,
/// searching backwards when `from` > `to`; nullopt when there is none or the pattern is
/// invalid.
std::optional<TextRange> searchText(QsciScintilla& editor, const std::string& text, long from, long to, int flags);

class FindReplace : public QObject {
    Q_OBJECT
public:
    /// The find window stays above the owner of `panes`.
    FindReplace(ProgramConfig& config, OpenProject& openProject, DialogService& dialogs, Pages& pages,
                const EditorPanes& panes);

    /// Opens the window, its find field holding the current page's selection cut to
    /// its first 30 GBK bytes. Nothing while no project is open or the window is open.
    void OpenFindWindow();
    /// Selects the next match of `text` ("": the find field's text) after the selection,
    /// or the one before it with "向上". When there is none, asks whether to search from
    /// the top, and does as long as the answer is "确认". Nothing for an empty text.
    void FindNext(const std::string& text = "");
    /// Replaces the selection by the replace field's text; with "区分大小写" only when the
    /// selection is the find field's text, byte for byte, else says so.
    void ReplaceSelection();
    /// Replaces every match from the start of the page as one undo step (`replaceEvery`)
    /// and tells in the window's status text how many were replaced. Returns that number.
    int ReplaceAll();

    /// The window while it is open, else nullptr.
    kit::KitWindow* window() const { return open_ ? window_.data() : nullptr; }
    /// Texts searched for or replaced with during this run, oldest first.
    const std::vector<std::string>& searchHistory() const { return history_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int searchFlags() const;
    /// Adds `text` to the history and to `field`'s list, unless the history has it.
    void remember(const std::string& text, QComboBox* field);
    /// After a replacement with "替换后关闭" checked: the window closes.
    void closeIfAsked();
    void showStatus(const QString& text);
    QsciScintilla* currentEditor() const;

    ProgramConfig& config_;
    OpenProject& openProject_;
    DialogService& dialogs_;
    Pages& pages_;
    const EditorPanes& panes_;
    std::vector<std::string> history_;
    bool open_ = false;
    QPointer<kit::KitWindow> window_;
    QComboBox* findField_ = nullptr;
    QComboBox* replaceField_ = nullptr;
    QRadioButton* up_ = nullptr;
    kit::KitCheckBox* wholeWord_ = nullptr;
    kit::KitCheckBox* matchCase_ = nullptr;
    kit::KitCheckBox* pattern_ = nullptr;
    kit::KitCheckBox* closeAfter_ = nullptr;
    QLabel* status_ = nullptr;
};

}  // namespace qmr
