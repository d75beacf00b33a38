// The windows' library: the workstation and the toolbox, loaded by the program
// only when a window is to open, so that the command line starts without them.
#pragma once

/// The library's file in the program folder.
#define QMR_WINDOWS_LIBRARY "libqmr-windows.so"
/// The name of its one entry point, a `WindowsMain`.
#define QMR_WINDOWS_ENTRY "qmr_windows_main"

extern "C" {
/// Opens the windows for the program's arguments (none, or a project to open) and
/// runs them until the program ends; returns the program's exit status. Needs a display.
using WindowsMain = int (*)(int argc, char** argv);
}
