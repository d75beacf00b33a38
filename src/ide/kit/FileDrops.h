// Drops of local files and folders onto a control, one routine per control.
#pragma once

#include <functional>
#include <string>

class QWidget;

namespace qmr::kit {

/// Makes `target` (a list, a tree or any widget; a scrolling one through its viewport)
/// accept drops of local files and folders. On a drop, every dropped path is passed to
/// `routine` in the order the desktop gives them; folders are passed like files and
/// anything that is not a local path is ignored. Each target keeps its own routine, so
/// any number of windows accept drops at the same time; calling again replaces it.
void AcceptDroppedFiles(QWidget* target, std::function<void(const std::string& path)> routine);

}  // namespace qmr::kit
