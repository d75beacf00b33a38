// The workstation's keyboard shortcuts and their registration list.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/CommandTable.h"

namespace qmr {

/// One registered shortcut.
struct ShortcutRegistration {
    std::string keys;  ///< as the command table writes it ("Ctrl+S")
    int id = 0;        ///< 1 for the first success, then 2, ...
    CommandId command{};
};

/// The registration list of the command table's keys: while registered, each key
/// that could be had runs its command; a key that could not be had, or whose
/// command has no handler, is skipped and uses no identifier.
class ShortcutRegistry {
public:
    /// Whether a key (the table's text) can be had (another program may hold it).
    using Availability = std::function<bool(std::string_view keys)>;
    /// Whether a command has a handler; a key without one is left to whoever else wants it.
    using Bound = std::function<bool(CommandId command)>;

    /// Registers every row's key the workstation takes (`registersKey`), in table order,
    /// unless already registered. Counts as registered afterwards, whatever the number
    /// of successes. A missing `available` or `bound` admits every row.
    void RegisterShortcuts(const Availability& available = {}, const Bound& bound = {});
    /// Empties the list, resets the identifiers and counts as unregistered.
    void UnregisterShortcuts();

    bool registered() const { return registered_; }
    const std::vector<ShortcutRegistration>& list() const { return list_; }
    /// The command of the registered key `keys` (the table's text), or none.
    std::optional<CommandId> commandFor(std::string_view keys) const;
    /// The command of identifier `id`, or none.
    std::optional<CommandId> commandForId(int id) const;

private:
    bool registered_ = false;
    int nextId_ = 1;
    std::vector<ShortcutRegistration> list_;
};

}  // namespace qmr
