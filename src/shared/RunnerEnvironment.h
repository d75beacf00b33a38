/* The runner's file name and the environment variables the runners and the engine read,
   named once for whoever starts a runner (C and C++ alike). */
#ifndef QMR_RUNNER_ENVIRONMENT_H
#define QMR_RUNNER_ENVIRONMENT_H

/* The debug runner's file in the program folder. */
#define QMR_RUNNER_FILE "qmr-runner"

/* The process the runner ends with (a decimal process number). */
#define QMR_PARENT_PID_VARIABLE "QMR_PARENT_PID"
/* The Unix-domain socket the debug runner listens on for its starter's debugger, in a folder
   only its user can enter (unset: no debugger). */
#define QMR_DEBUG_SOCKET_VARIABLE "QMR_DEBUG_SOCKET"
/* "1" when the debug runner waits for its starter's first breakpoints before the entry script runs. */
#define QMR_DEBUG_WAIT_VARIABLE "QMR_DEBUG_WAIT"
/* The frames after which a game's loop ends (a whole number; unset: no limit). */
#define QMR_FRAMES_VARIABLE "QMR_FRAMES"
/* The language of the engine's error messages: "en" for English, else Chinese. */
#define QMR_ERRORS_VARIABLE "QMR_ERRORS"
/* The value of QMR_ERRORS that asks for English. */
#define QMR_ERRORS_ENGLISH "en"
/* A published game's own file, set by its stub for the runner it unpacks. */
#define QMR_PUBLISHED_FILE_VARIABLE "QMR_PUBLISHED_FILE"
/* The library search path before the stub put the game's library folder in front. */
#define QMR_LIBRARY_PATH_BEFORE_VARIABLE "QMR_LIBRARY_PATH_BEFORE"
/* The message a published game's stub shows in a window when it cannot start the game. */
#define QMR_PUBLISHED_ERROR_VARIABLE "QMR_PUBLISHED_ERROR"

#endif
