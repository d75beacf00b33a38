// The workstation's keyboard shortcuts and their registration list.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qmr {

/// Modifier bits as the shortcut table counts them.
inline constexpr int kModAlt = 1;
inline constexpr int kModControl = 2;
inline constexpr int kModShift = 4;

/// One row of the shortcut table: modifiers value, virtual key, command, key text.
struct ShortcutRow {
    int modifiers;
    int virtualKey;
    std::string_view command;
    std::string_view keys;
};

/// The shortcuts in the order they are registered.
inline constexpr ShortcutRow ShortcutTable[] = {
    {kModControl, 83, "SavePage", "Ctrl+S"},
    {kModControl | kModShift, 83, "SaveAllPages", "Ctrl+Shift+S"},
    {kModControl, 75, "CommentSelection", "Ctrl+K"},
    {kModControl, 77, "UncommentSelection", "Ctrl+M"},
    {kModControl, 188, "OutdentLine", "Ctrl+,"},
    {kModControl, 190, "IndentLine", "Ctrl+."},
    {kModControl, 70, "OpenFindWindow", "Ctrl+F"},
    {kModControl, 76, "InsertLocal", "Ctrl+L"},
    {0, 116, "StartDebug", "F5"},
    {0, 117, "StopRun", "F6"},
    {0, 118, "PublishCommand", "F7"},
};

/// One registered shortcut.
struct ShortcutRegistration {
    int modifiers = 0;
    int virtualKey = 0;
    int id = 0;  ///< 1 for the first success, then 2, ...
    std::string command;
};

/// The registration list: while registered, each key that could be had runs its
/// command; a key that could not be had is skipped and uses no identifier.
class ShortcutRegistry {
public:
    /// Whether a key can be had (another program may hold it).
    using Availability = std::function<bool(int modifiers, int virtualKey)>;

    /// Registers every row in order unless already registered. Counts as
    /// registered afterwards, whatever the number of successes.
    void RegisterShortcuts(const Availability& available = {});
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
