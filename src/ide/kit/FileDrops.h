// Drops of local files and folders onto a control, one routine per control.
#pragma once

#include <functional>
#include <string>

class QAbstractItemView;
class QLabel;
class QString;
class QWidget;

namespace qmr::kit {

/// Makes `target` (a list, a tree or any widget; a scrolling one through its viewport)
/// accept drops of local files and folders. On a drop, every dropped path is passed to
/// `routine` in the order the desktop gives them; folders are passed like files and
/// anything that is not a local path is ignored. Each target keeps its own routine, so
/// any number of windows accept drops at the same time; calling again replaces it.
void AcceptDroppedFiles(QWidget* target, std::function<void(const std::string& path)> routine);

/// The hint a list that takes dropped files shows while it is empty.
inline constexpr const char* kDropHint = "把文件拖到这里，或点「添加文件…」";

/// Shows `hint` as one grey line across the middle of `list` while the list holds no
/// rows, and hides it while it holds any. The hint is a label named by its text; mouse
/// presses and drops pass through it to the list.
QLabel* ShowHintWhileEmpty(QAbstractItemView* list, const QString& hint);

}  // namespace qmr::kit
