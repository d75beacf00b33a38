// The find in files window: finding in the project's files into "输出搜索", replacing with a preview.
#pragma once

#include <QPointer>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "kit/Kit.h"
#include "search/FindInFiles.h"
#include "search/ReplaceInFiles.h"

class QLineEdit;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace qmr {

namespace kit {
class ElidingLabel;
class TabControl;
}
struct ProgramConfig;
struct OpenProject;
class DialogService;
class Pages;
class SearchPanes;

/// The texts of the open pages of the project in `folder`, by path relative to it: a
/// search reads what the user sees, unsaved changes included. Read-only pages are left out.
TextOverrides openPageTexts(const Pages& pages, const std::string& folder);

/// Opens the hit a row of "输出搜索" stands for, its match selected. False (and nothing
/// shown) for a row that is no hit or a file that cannot be read.
bool OpenSearchHit(Pages& pages, QTreeWidgetItem* row);

/// A window that searches the project's scripts (or every text file of the project) on a
/// thread of its own; its hits stream into its own list "查找结果列表", grouped by file with
/// their counts, and into the workstation's list "输出搜索", brought to the front. From the
/// same window, the matches can be replaced after a preview in which each change can be
/// unticked; "撤销全部替换" puts back every file the replacements of this run wrote.
///
/// Open pages are searched as they stand. A change on an open page is made in the page
/// as one undoable edit; when the page had no unsaved changes its file is written too (so
/// page and file stay alike), otherwise the file is left to the user's own save.
class FindInFilesWindow : public kit::KitWindow {
    Q_OBJECT
public:
    /// `journal` outlives the window (it lasts the program's run); the window belongs to
    /// the workstation of `panes`, and its hits go to that workstation's list too.
    FindInFilesWindow(ProgramConfig& config, OpenProject& openProject, DialogService& dialogs, Pages& pages,
                      ReplaceJournal& journal,
                      const SearchPanes& panes);
    ~FindInFilesWindow() override;

    /// "查找": clears both lists of hits, brings the workstation's page "搜索结果" to the
    /// front (`ShowSearchResults`) and starts the search; a search still running is
    /// cancelled first. A bad pattern is said once in a message box.
    void StartFind();
    /// "取消": stops the running search (find or preview); what was found stays listed.
    void CancelSearch();
    /// "替换预览": lists every change that replacing would make, each ticked.
    void PreviewReplace();
    /// "执行替换": makes the ticked changes of the preview; then says what was done and
    /// which files were left alone, and why, and finds again what the preview looked for,
    /// so both lists of hits show the files as they now are.
    void ApplyReplace();
    /// "撤销全部替换": puts back every file the replacements wrote, unless changed since;
    /// then finds again as `ApplyReplace` does. A find still running is stopped first.
    void UndoAllReplacements();

    /// Puts `text` in the find field.
    void setFindText(const std::string& text);
    /// Makes the window the active one with the find field's text selected, ready to type.
    void focusFindText();

    bool searching() const { return running_ != nullptr; }
    QTreeWidget* previewList() const { return preview_; }
    QTreeWidget* resultList() const { return results_; }
    /// The count shown under the options (also its accessible description).
    QString countText() const;

private:
    struct Run {
        std::atomic<bool> cancel{false};
    };
    FindOptions readOptions() const;
    /// Before a run: the options as set, with the previous run stopped and the project's
    /// folder taken; nothing when no project is open or the pattern does not compile
    /// (said in the count line and a message box).
    std::optional<FindOptions> prepareRun();
    /// Clears the lists of hits and finds `options`; `note`, when given, is put before
    /// the count once the search has ended (what a replacement just did).
    void runFind(const FindOptions& options, const std::string& note = {});
    /// Finds again with the options of the last run, after files were changed.
    void refreshFind(const std::string& note);
    QTreeWidget* workstationResults() const;
    void showCount(const std::string& text);
    void setSearching(bool on);
    /// Starts `body` on the search thread, after stopping the one before.
    void startThread(std::function<void(std::shared_ptr<Run>)> body);
    void stopThread();
    void addResultRows(const FileHits& file);
    void addPreviewRows(FileChanges&& file);
    void finished(const std::shared_ptr<Run>& run, const FindSummary& summary, bool preview);
    int pageIndexOf(const std::string& path) const;

    ProgramConfig& config_;
    OpenProject& openProject_;
    DialogService& dialogs_;
    Pages& pages_;
    ReplaceJournal& journal_;
    const SearchPanes& panes_;
    std::string folder_;  ///< the project folder of the running or last search

    QLineEdit* findText_ = nullptr;
    QLineEdit* replaceText_ = nullptr;
    kit::KitCheckBox* wholeWord_ = nullptr;
    kit::KitCheckBox* matchCase_ = nullptr;
    kit::KitCheckBox* regex_ = nullptr;
    QRadioButton* scripts_ = nullptr;
    QRadioButton* textFiles_ = nullptr;
    kit::KitButton* findButton_ = nullptr;
    kit::KitButton* cancelButton_ = nullptr;
    kit::KitButton* previewButton_ = nullptr;
    kit::KitButton* applyButton_ = nullptr;
    kit::KitButton* undoButton_ = nullptr;
    kit::ElidingLabel* count_ = nullptr;
    QTreeWidget* preview_ = nullptr;
    QTreeWidget* results_ = nullptr;
    kit::TabControl* lists_ = nullptr;  ///< the pages "查找结果" and "替换预览"

    std::shared_ptr<Run> running_;
    bool previewing_ = false;  ///< the running search is a preview
    std::optional<FindOptions> lastOptions_;  ///< of the last find or preview
    std::string note_;  ///< put before the count when the running find ends
    std::thread thread_;
    std::vector<FileChanges> changes_;  ///< of the last preview, in path order
    std::size_t shownHits_ = 0;
};

}  // namespace qmr
