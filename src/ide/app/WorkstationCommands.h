// The operations that the workstation's menus, toolbar, shortcuts, start page and the toolbox run.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

#include "app/CommandTable.h"

namespace qmr {

/// What one command does: a routine without argument, or one given the row's number
/// (a history entry 1-3) or a check button's state. Calling an empty one does nothing.
class CommandHandler {
public:
    CommandHandler() = default;
    CommandHandler(std::nullptr_t) {}
    template <class F>
        requires(!std::same_as<std::remove_cvref_t<F>, CommandHandler> && std::invocable<F&>)
    CommandHandler(F f) {
        // An empty routine (a std::function without target) stays an empty handler.
        if constexpr (std::is_constructible_v<bool, F&>)
            if (!static_cast<bool>(f)) return;
        call_ = [f = std::move(f)](int) mutable { f(); };
    }
    template <class F>
        requires(!std::same_as<std::remove_cvref_t<F>, CommandHandler> && !std::invocable<F&> &&
                 std::invocable<F&, int>)
    CommandHandler(F f) {
        if constexpr (std::is_constructible_v<bool, F&>)
            if (!static_cast<bool>(f)) return;
        call_ = std::move(f);
    }

    /// Runs the routine with `argument` (ignored by one that takes none); nothing when empty.
    void operator()(int argument = 0) const {
        if (call_) call_(argument);
    }
    explicit operator bool() const { return static_cast<bool>(call_); }

private:
    std::function<void(int)> call_;
};

/// Every command the workstation dispatches, by its identifier. Each starts without a
/// handler; the parts of the program that own an operation put theirs in when they are
/// set up. A command without a handler is shown disabled.
struct WorkstationCommands {
    /// The handler of `id`, to set or to run.
    CommandHandler& operator[](CommandId id) { return handlers_[static_cast<std::size_t>(id)]; }
    const CommandHandler& operator[](CommandId id) const { return handlers_[static_cast<std::size_t>(id)]; }

    /// True when the workstation may close (unsaved work was dealt with); none: it may.
    std::function<bool()> QueryCloseWorkstation;
    /// Deletes the debug runner's temporary file; run when the workstation goes.
    std::function<void()> DeleteRunnerFile;

    /// Why the command `id` cannot run now although it has a handler (a program it
    /// starts is not installed), or "" when it can; without this routine every bound one can.
    /// Menus and buttons show such a command disabled, with the reason as their tool tip.
    std::function<std::string(CommandId id)> unavailable;

    /// Whether the command `id` has a handler.
    bool has(CommandId id) const { return static_cast<bool>((*this)[id]); }
    /// `unavailable` for `id`, or "" without that routine.
    std::string whyUnavailable(CommandId id) const { return unavailable ? unavailable(id) : std::string(); }
    /// Runs `row`'s command with the row's argument (a check button's with `checked`);
    /// does nothing when the command has no handler.
    void run(const CommandRow& row, bool checked = false) const {
        (*this)[row.id](row.checkable ? (checked ? 1 : 0) : row.argument);
    }

private:
    std::array<CommandHandler, kCommandCount> handlers_;
};

}  // namespace qmr
