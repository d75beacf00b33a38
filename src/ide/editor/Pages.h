// Document pages: one script a tab of the work tab, opened, marked, saved, renamed, closed.
#pragma once

#include <QObject>
#include <QWidget>
#include <QPointer>

#include <functional>
#include <string>
#include <vector>

#include "platform/Codec.h"

class QTreeWidgetItem;

namespace qmr {
class EditorControl;
}

namespace qmr {

struct AppState;
class DialogService;
class EditorControl;
class Workstation;
namespace kit {
class KitWindow;
}

/// One open script.
struct DocumentPage {
    std::string path;  ///< "" for a new document
    TextEncoding encoding = TextEncoding::Gbk;
    QPointer<QWidget> host;
    QPointer<EditorControl> editor;
    QTreeWidgetItem* outlineItem = nullptr;
};

class Pages : public QObject {
    Q_OBJECT
public:
    Pages(AppState& state, DialogService& dialogs, std::function<Workstation*()> workstation);

    /// Opens `path` as a page (nothing when it is open already); with `load`, its text.
    void OpenPage(const std::string& path, bool load);
    void NewDocument();
    void OpenDocument();
    /// A typed character: the project and the current page are modified.
    void MarkModified();
    /// Writes a page's text (punctuation cleaned) to its path, atomically, in the
    /// file's own encoding; false when it cannot be written.
    bool WriteScriptFile(const DocumentPage& page);
    void SavePage();
    void SaveAllPages();
    void RenamePage();
    void ClosePage();
    /// Destroys every page and leaves one empty tab (the project closed).
    void closeAll();
    /// Sets the current page's wrap mode and stores the setting.
    void SetWordWrap(bool on);

    int count() const { return static_cast<int>(pages_.size()); }
    const DocumentPage* page(int index) const;
    int currentIndex() const;
    EditorControl* currentEditor() const;
    QString caption(int index) const;
    kit::KitWindow* renameWindow() const { return renameWindow_; }

    /// Told of the caret line (from 1), column and line count of the current page.
    std::function<void(int, int, int)> onCaretStatus = [](int, int, int) {};

private:
    bool saveOne(int index, std::string* failure);
    void setCaption(int index, const QString& caption);

    AppState& state_;
    DialogService& dialogs_;
    std::function<Workstation*()> workstation_;
    std::vector<DocumentPage> pages_;
    QPointer<kit::KitWindow> renameWindow_;
};

}  // namespace qmr
