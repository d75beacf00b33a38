// The controllers' views of the workstation, whichever window is open at the time.
#pragma once

#include <QPointer>

#include <functional>

#include "app/Workstation.h"
#include "editor/EditorPanes.h"
#include "library/LibraryPanes.h"
#include "project/ProjectPanes.h"
#include "run/RunPanes.h"
#include "search/SearchPanes.h"

namespace qmr {

/// Gives each controller the parts of the current workstation it works in. The
/// workstation comes and goes (the new-project window takes its place); while there is
/// none, every getter gives null and every other call does nothing.
class WorkstationPanes final : public EditorPanes,
                               public LibraryPanes,
                               public ProjectPanes,
                               public RunPanes,
                               public SearchPanes {
public:
    /// `workstation` is the open one, or null; `open` creates one.
    WorkstationPanes(const QPointer<Workstation>& workstation, std::function<void()> open)
        : workstation_(workstation), open_(std::move(open)) {}

    QWidget* owner() const override { return workstation_.data(); }
    void openWorkstation() const override;
    kit::TabControl* workTab() const override { return get(&Workstation::workTab); }
    kit::TabControl* bottomTab() const override { return get(&Workstation::bottomTab); }
    kit::StatusBar* statusBar() const override { return get(&Workstation::statusBar); }
    QTreeWidget* outlineTree() const override { return get(&Workstation::outlineTree); }
    QTreeWidget* variableTree() const override { return get(&Workstation::variableTree); }
    QTreeWidget* libraryTree() const override { return get(&Workstation::libraryTree); }
    QTreeWidget* fileTree() const override { return get(&Workstation::fileTree); }
    QLabel* helpLabel() const override { return get(&Workstation::helpLabel); }
    QPlainTextEdit* outputPane() const override { return get(&Workstation::outputPane); }
    QTreeWidget* searchResults() const override { return get(&Workstation::searchResults); }
    std::string historyEntry(int n) const override;
    void setHistoryTexts(const std::vector<std::string>& entries) const override;
    void ShowProjectPanes(bool on) const override;
    void ClearProjectPanes() const override;
    void RegisterShortcuts() const override;
    void UnregisterShortcuts() const override;
    void setMessageLoop(bool on) const override;
    void setRunning(bool running) const override;
    void setStopped(bool stopped) const override;
    QTreeWidget* callStackList() const override { return get(&Workstation::callStackList); }
    QTreeWidget* debugVariables() const override { return get(&Workstation::debugVariables); }
    QTreeWidget* watchList() const override { return get(&Workstation::watchList); }
    QLineEdit* debugConsole() const override { return get(&Workstation::debugConsole); }
    void ShowSearchResults() const override;

private:
    template <class T>
    T* get(T* (Workstation::*getter)() const) const {
        return workstation_ ? (workstation_.data()->*getter)() : nullptr;
    }

    const QPointer<Workstation>& workstation_;
    std::function<void()> open_;
};

}  // namespace qmr
