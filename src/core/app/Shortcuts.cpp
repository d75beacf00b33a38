// The shortcut registration list.
#include "app/Shortcuts.h"

namespace qmr {

void ShortcutRegistry::RegisterShortcuts(const Availability& available, const Bound& bound) {
    // Repeated calls do nothing until UnregisterShortcuts clears the list, so ids stay stable.
    if (registered_) return;
    for (const CommandRow& row : CommandTable) {
        if (!registersKey(row)) continue;
        if (bound && !bound(row.id)) continue;
        if (available && !available(row.keys)) continue;
        // Ids count up from 1 in table order and skip rows that either filter rejects; an unset
        // filter admits every row.
        list_.push_back({std::string(row.keys), nextId_++, row.id});
    }
    registered_ = true;
}

void ShortcutRegistry::UnregisterShortcuts() {
    list_.clear();
    nextId_ = 1;
    registered_ = false;
}

std::optional<CommandId> ShortcutRegistry::commandFor(std::string_view keys) const {
    // The first match wins, so if two rows share a key, only the earlier row's command is
    // returned.
    for (const auto& r : list_)
        if (r.keys == keys) return r.command;
    return std::nullopt;
}

std::optional<CommandId> ShortcutRegistry::commandForId(int id) const {
    for (const auto& r : list_)
        if (r.id == id) return r.command;
    return std::nullopt;
}

}  // namespace qmr
