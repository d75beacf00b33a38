// The runner's command line, built by whoever starts a game and parsed by the runner.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qmr {

/// The fields after the runner's own name:
///
///   ENTRY CHANNEL LIBRARIES PROJECT_FOLDER REQUIRES [GAME_ARGUMENT ...]
///
/// each a separate argument, so paths with spaces need no quoting. LIBRARIES and
/// REQUIRES are paths each followed by "|" (either may be empty). CHANNEL names
/// where the game's lines go ("stdout"). Arguments after the six fields are the
/// game's own (its `arg[1]`, `arg[2]`, ...).
struct RunnerArguments {
    std::string entry;                   ///< the entry script's path
    std::string channel = "stdout";      ///< where the lines go
    std::vector<std::string> libraries;  ///< support libraries, run first, in order
    std::string projectFolder;           ///< the game's working folder, where require looks
    std::vector<std::string> required;   ///< the scripts the check followed and passed
    std::vector<std::string> gameArguments;

    /// The arguments to start the runner with (without its own name).
    std::vector<std::string> toList() const;

    /// Reads the arguments after the runner's name. nullopt when one of the five
    /// fields is missing.
    static std::optional<RunnerArguments> parse(const std::vector<std::string>& arguments);

    /// The usage line for `program`.
    static std::string usage(const std::string& program);
};

/// A field of paths, each followed by "|".
std::string joinPaths(const std::vector<std::string>& paths);

/// The paths of a field made by `joinPaths` (empty parts are passed over).
std::vector<std::string> splitPaths(const std::string& field);

}  // namespace qmr
