// The runner's command line, built by whoever starts a game and parsed by the runner.
#pragma once

#include <optional>
#include <string>
#include <string_view>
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

/// The most frames `quillmoor run --frames` takes: a billion, half a year at 60 a second.
inline constexpr long kMaxFrameLimit = 1000000000;
/// The most seconds `quillmoor run --timeout` takes: a day.
inline constexpr long kMaxTimeoutSeconds = 86400;
/// How long whoever stops a run (F6, `--timeout`) gives the runner to say where the game is
/// (SIGUSR1, see Kel_stopandreport) before ending it: a game waiting inside a C function cannot.
inline constexpr int kStopGraceMilliseconds = 1000;

/// `text` as a whole number from `least` to `most`, written in decimal digits only (no sign,
/// no space, no exponent); nullopt for anything else.
std::optional<long> parseWholeNumber(std::string_view text, long least, long most);

/// A field of paths, each followed by "|".
std::string joinPaths(const std::vector<std::string>& paths);

/// The paths of a field made by `joinPaths` (empty parts are passed over).
std::vector<std::string> splitPaths(const std::string& field);

}  // namespace qmr
