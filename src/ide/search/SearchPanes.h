// The parts of the workstation a search of the project shows its hits in.
#pragma once

class QTreeWidget;
class QWidget;

namespace qmr {

/// The search window's view of the workstation. The getters give null while no
/// workstation is open, and `ShowSearchResults` then does nothing.
class SearchPanes {
public:
    virtual ~SearchPanes() = default;
    /// The window the search window belongs to.
    virtual QWidget* owner() const = 0;
    /// "输出搜索".
    virtual QTreeWidget* searchResults() const = 0;
    /// Brings the bottom pane's page "搜索结果" to the front, the pane grown for its rows.
    virtual void ShowSearchResults() const = 0;
};

}  // namespace qmr
