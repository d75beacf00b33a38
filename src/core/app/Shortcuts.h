// The workstation's keyboard shortcuts and their registration list.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/CommandTable.h"

namespace qmr {

/// One registered shortcut.
struct ShortcutRegistration {
    int modifiers = 0;
    int virtualKey = 0;
    int id = 0;  ///< 1 for the first success, then 2, ...
    std::string command;
};

/// The registration list of the command table's keys: while registered, each key
/// that could be had runs its command; a key that could not be had, or whose
/// command has no handler, is skipped and uses no identifier.
class ShortcutRegistry {
public:
    /// Whether a key can be had (another program may hold it).
    using Availability = std::function<bool(int modifiers, int virtualKey)>;
    /// Whether a command has a handler; a key without one is left to whoever else wants it.
    using Bound = std::function<bool(std::string_view command)>;

    /// Registers every keyed row in table order unless already registered. Counts
    /// as registered afterwards, whatever the number of successes. A missing
    /// `available` or `bound` admits every row.
    void RegisterShortcuts(const Availability& available = {}, const Bound& bound = {});
    /// Empties the list, resets the identifiers and counts as unregistered.
    void UnregisterShortcuts();

    bool registered() const { return registered_; }
    const std::vector<ShortcutRegistration>& list() const { return list_; }
    /// The command of the registered key, or "" when it is not registered.
    std::string commandFor(int modifiers, int virtualKey) const;
    /// The command of identifier `id`, or "".
    std::string commandForId(int id) const;

private:
    bool registered_ = false;
    int nextId_ = 1;
    std::vector<ShortcutRegistration> list_;
};

}  // namespace qmr
