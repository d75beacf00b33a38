// The shortcut registration list.
#include "app/Shortcuts.h"

namespace qmr {

void ShortcutRegistry::RegisterShortcuts(const Availability& available, const Bound& bound) {
    if (registered_) return;
    for (const CommandRow& row : CommandTable) {
        if (row.virtualKey == 0) continue;
        if (bound && !bound(row.name)) continue;
        if (available && !available(row.modifiers, row.virtualKey)) continue;
        list_.push_back({row.modifiers, row.virtualKey, nextId_++, std::string(row.name)});
    }
    registered_ = true;
}

void ShortcutRegistry::UnregisterShortcuts() {
    list_.clear();
    nextId_ = 1;
    registered_ = false;
}

std::string ShortcutRegistry::commandFor(int modifiers, int virtualKey) const {
    for (const auto& r : list_)
        if (r.modifiers == modifiers && r.virtualKey == virtualKey) return r.command;
    return {};
}

std::string ShortcutRegistry::commandForId(int id) const {
    for (const auto& r : list_)
        if (r.id == id) return r.command;
    return {};
}

}  // namespace qmr
