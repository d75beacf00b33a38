/* How a published game tells its player that it cannot go on: the message in the log
 * "错误日志.txt" in the game's folder and in a window. Plain C with the C library only (the
 * engine and SDL are loaded when a window is shown), so the packed runner's stub, which
 * has nothing else, and the runner share it. */
#ifndef QMR_ERROR_REPORT_H
#define QMR_ERROR_REPORT_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The log a published game writes its failure to, in its folder. */
#define QMR_ERROR_LOG_NAME "错误日志.txt"
/* The folder beside the game's "Run" that holds the engine and the libraries it needs
 * (kPublishedLibraryFolder of the publisher). */
#define QMR_LIBRARY_FOLDER "lib"
/* The title of the window that shows a failure. */
#define QMR_ERROR_TITLE "运行错误"

/// Writes `length` bytes of `text` as the log in `folder` (given without a trailing "/"):
/// into a new temporary file beside it that then replaces the log, so a link standing at
/// the log's name is replaced, never written through. 0 on success; -1 with errno set,
/// leaving no temporary file behind.
int qmrWriteErrorLog(const char* folder, const char* text, size_t length);

/// True when a window can be shown: a display is named and SDL is not told to draw nowhere.
int qmrDisplayAvailable(void);

/// Shows `message` under `title` when a display is available: in a window the engine
/// "libkel.so" in the QMR_LIBRARY_FOLDER of the game's `folder` draws (Chinese text needs the CJK font it finds), else in SDL's
/// own message box. Returns when the player has closed it; 1 when it was shown, 0 when
/// there is no display or neither could be loaded. The libraries the engine needs must be
/// found by the loader (that folder on the library path, or the engine loaded already).
int qmrShowErrorWindow(const char* folder, const char* title, const char* message);

#ifdef __cplusplus
}
#endif

#endif
