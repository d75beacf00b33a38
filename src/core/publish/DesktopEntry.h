// The desktop entry of a published game: made when publishing, kept naming its own folder by "Run".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qmr {

/// The published runner in the game's folder.
inline constexpr const char* kPublishedRunnerName = "Run";
/// The folder beside "Run" that holds the engine and the libraries it needs ("Run" finds
/// them there by its run path, the packed runner's start by the library path; the C side
/// names it QMR_LIBRARY_FOLDER).
inline constexpr const char* kPublishedLibraryFolder = "lib";
/// The game's icon beside "Run", which its desktop entry shows.
inline constexpr const char* kPublishedIconName = "Run.png";

/// The desktop entry named `name` of the published game in `folder` (absolute, no trailing
/// "/"): it starts the "Run" beside the entry's own file and shows the "Run.png" beside it.
/// Where the entry lies comes from the launcher (%k), else from GLib's note of the entry it
/// launched (GIO_LAUNCHED_DESKTOP_FILE, for this very process), else from `folder`, the only
/// path the entry holds, which "Run" keeps up to date (`refreshDesktopEntries`). When that
/// folder has no "Run", the entry says so (a desktop notification when it can, standard error
/// always) and starts nothing else.
std::string desktopEntryText(const std::string& name, const std::string& folder);

/// The entry `text` made to start and show the game in `folder`: its Exec and Icon lines
/// replaced, every other line kept. nullopt when it names `folder` already, or when `text`
/// is no entry of a published game (no "[Desktop Entry]" group with an Exec line as
/// `desktopEntryText` writes it).
std::optional<std::string> entryForFolder(std::string_view text, const std::string& folder);

/// Makes each desktop entry (a regular file ending in ".desktop", a link is never followed)
/// in the published game's `folder` name that folder (`entryForFolder`), each written through
/// a temporary file that then replaces it. A folder the user may not write, an entry that
/// cannot be read or written, is passed over: the game starts all the same. Returns how many
/// entries were rewritten.
int refreshDesktopEntries(const std::string& folder);

}  // namespace qmr
