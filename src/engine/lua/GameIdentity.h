// Which game a state runs, as its runner names it (Kel_setgame): its saves' folder and its own files.
#pragma once

namespace kel {

/// The registry keys of the game's name (the project's or the published game's) and of the
/// folder holding the game's own files (the project folder, the published game's folder).
inline constexpr const char* kGameNameKey = "kel.game.name";
inline constexpr const char* kGameFolderKey = "kel.game.folder";

}  // namespace kel
