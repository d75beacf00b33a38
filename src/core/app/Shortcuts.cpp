// The shortcut registration list.
#include "app/Shortcuts.h"

namespace qmr {

void ShortcutRegistry::RegisterShortcuts(const Availability& available) {
    if (registered_) return;
    for (const ShortcutRow& row : ShortcutTable) {
        if (available && !available(row.modifiers, row.virtualKey)) continue;
        list_.push_back({row.modifiers, row.virtualKey, nextId_++, std::string(row.command)});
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
