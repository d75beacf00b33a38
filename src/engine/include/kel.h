/* libkel: the Quillmoor game engine's C interface. These names are stable: the
 * workstation, the runners and published games look them up by name. */
#ifndef KEL_H
#define KEL_H

#include <stddef.h>

#if defined(KEL_BUILDING)
#define KEL_API __attribute__((visibility("default")))
#else
#define KEL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct lua_State lua_State;
typedef int (*lua_CFunction)(lua_State* L);

/** The engine's version, "2.2.0.0". */
KEL_API const char* KelFileVersion(void);

/** A signed 32-bit ARGB colour: alpha in the top byte, then red, green, blue
 *  (each taken modulo 256). Kel_110(255,255,255,255) is -1. */
KEL_API int Kel_110(int alpha, int red, int green, int blue);

/** Compresses src into dst with zlib's compress; *dstLen is the room in dst on
 *  entry and the bytes written on return. Returns 0 on success, a negative zlib
 *  code on failure (-5 when dst is too small: nothing is written past it). */
KEL_API int Kel_306(unsigned char* dst, unsigned long* dstLen, const unsigned char* src,
                    unsigned long srcLen);

/** Uncompresses what Kel_306 made, with the same conventions. A damaged stream
 *  gives -3, a too-small destination -5. */
KEL_API int Kel_277(unsigned char* dst, unsigned long* dstLen, const unsigned char* src,
                    unsigned long srcLen);

/** A new Lua state (NULL when out of memory). */
KEL_API lua_State* Kel_newstate(void);

/** Opens the standard libraries and the engine's modules (print writes to the
 *  state's output, see Kel_setoutput) and makes the state's own loaders
 *  (loadstring, load, loadfile, dofile and require's file searcher) read the dialect.
 *  The 2D runtime's table is the module "kel" (require "kel"), not a global: the
 *  state's globals are those of LuaJIT's own libraries. */
KEL_API void Kel_openlibs(lua_State* L);

KEL_API void Kel_close(lua_State* L);

/** Loads a dialect script file as a function on the stack (0), or pushes an error
 *  message worded as Kel_seterrors says (non-zero). The file's bytes are GBK unless they
 *  read as UTF-8; the chunk is named "@" + path. */
KEL_API int Kel_loadfile(lua_State* L, const char* path);

/** Loads a dialect script held in memory, with the same rules as Kel_loadfile;
 *  chunkname follows Lua's convention ("@path", "=name"). */
KEL_API int Kel_loadbuffer(lua_State* L, const char* bytes, size_t length, const char* chunkname);

/** lua_pcall whose error message is shown as Kel_seterrors says. */
KEL_API int Kel_pcall(lua_State* L, int nargs, int nresults, int errfunc);

/** How the error messages of LuaJIT's parser, runtime and libraries read: in Chinese
 *  with the dialect's words (the traceback a short Chinese call list), or in LuaJIT's
 *  English with only its quoted keywords as dialect words. Either way a message keeps
 *  its "file:line: " location, and a message a script gives to error() is unchanged.
 *  KEL_ERRORS_ENVIRONMENT (every state's default): English when the environment
 *  variable QMR_ERRORS is "en", else Chinese. */
#define KEL_ERRORS_ENVIRONMENT 0
#define KEL_ERRORS_CHINESE 1
#define KEL_ERRORS_ENGLISH 2
KEL_API void Kel_seterrors(lua_State* L, int language);

/** Pushes a message handler for Kel_pcall that adds a traceback to the error. */
KEL_API void Kel_pushtraceback(lua_State* L);

KEL_API const char* Kel_tolstring(lua_State* L, int index, size_t* length);
KEL_API int Kel_gettop(lua_State* L);
KEL_API void Kel_settop(lua_State* L, int index);
KEL_API int Kel_type(lua_State* L, int index);
KEL_API void Kel_getglobal(lua_State* L, const char* name);
KEL_API void Kel_setglobal(lua_State* L, const char* name);
KEL_API void Kel_pushstring(lua_State* L, const char* text);
KEL_API void Kel_pushcfunction(lua_State* L, lua_CFunction function);

/** Receives one output line (UTF-8, without its line break) and its kind. */
typedef void (*Kel_Output)(void* userdata, const char* text, size_t length, int kind);

/** Output kinds: a progress or print line, and the first line of an error that
 *  stopped the game (its traceback follows as KEL_OUTPUT_DEBUG lines). */
#define KEL_OUTPUT_DEBUG 0
#define KEL_OUTPUT_RUNTIME_ERROR 4

/** Sends print and the engine's messages of state L to output, one call a line.
 *  A NULL output restores the default: each line tagged ("[调试信息] -> text",
 *  "[运行错误] -> text") on standard output, flushed line by line. */
KEL_API void Kel_setoutput(lua_State* L, Kel_Output output, void* userdata);

/** Writes text through the output of L (the default output when L is NULL): a
 *  line for each line break, the first of kind `kind`, the rest KEL_OUTPUT_DEBUG. */
KEL_API void Kel_write(lua_State* L, const char* text, int kind);

/** Loads and runs a dialect script file with a traceback handler. A syntax or
 *  runtime error goes to the output as a runtime-error line with its traceback;
 *  returns 0 when the script ran to its end, non-zero after such an error. */
KEL_API int Kel_runfile(lua_State* L, const char* path);

/** Kel_runfile for a script held in memory; chunkname as for Kel_loadbuffer. */
KEL_API int Kel_runbuffer(lua_State* L, const char* bytes, size_t length, const char* chunkname);

/** Marks the code loaded under chunkname (as given to Kel_loadbuffer, Kel_runbuffer, or "@"
 *  and the path for a file) as a support library's: an error raised in its functions, or by
 *  the engine for a call they make, names the line of the game's script that called them,
 *  and a wrong argument names the library's command ("图片:显示") rather than the engine's.
 *  Mark before running the code. */
KEL_API void Kel_marklibrary(lua_State* L, const char* chunkname);

/** Calls the global function `name` without arguments, as Kel_runfile runs a
 *  script. Returns 0 when it ran or when no such function is defined, non-zero
 *  after an error (reported to the output). */
KEL_API int Kel_callglobal(lua_State* L, const char* name);

/** Makes require find scripts in folder: package.path becomes "folder/?.lua",
 *  followed only by LuaJIT's own module folder (for jit.v, jit.dump, ...). */
KEL_API void Kel_setpath(lua_State* L, const char* folder);

/** Makes require(name) load the dialect script at path, whatever package.path says
 *  (package.preload[name]); the script gets name as its argument, as require gives it. */
KEL_API void Kel_preload(lua_State* L, const char* name, const char* path);

/** Kel_preload for a script held in memory: require(name) loads the length bytes at
 *  bytes (copied into L) as a dialect chunk named chunkname (as for Kel_loadbuffer) and
 *  runs it with name as its argument; require keeps its value as for any module. */
KEL_API void Kel_preloadbuffer(lua_State* L, const char* name, const char* bytes, size_t length,
                               const char* chunkname);

/** Names the game L runs, for the runtime's saves and files: `name` is the project's name (a
 *  debug run) or the published game's; its saves go to $XDG_DATA_HOME/quillmoor/<name>/ (the
 *  name made safe as one folder name). `folder` holds the game's own files (the project
 *  folder, the published game's folder). Either may be NULL to keep what was set; until set
 *  the name is "未命名游戏" and the folder the current one. */
KEL_API void Kel_setgame(lua_State* L, const char* name, const char* folder);

/** Sets the global table `arg` as the stand-alone interpreter does: argv[script]
 *  becomes arg[0], the arguments after it arg[1], arg[2], ..., those before it
 *  (the interpreter) the negative indices. */
KEL_API void Kel_setargs(lua_State* L, int argc, const char* const* argv, int script);

/** Watches the game of L from a thread of its own; call it from the thread that runs L, after
 *  Kel_openlibs and Kel_setoutput. While a game window is open and no new frame has begun for
 *  `seconds` (a frame's code that never ends, or a long wait inside one), the place the game's
 *  code has reached and its call list go to the output once, as debug lines
 *  ("游戏已有 5 秒没有画出新的一帧，正在执行 file:line", then "调用经过："); again only after
 *  another frame has begun. The report is made by a hook set only when it is due, so LuaJIT's
 *  compiler stays on; compiled code checks one flag a line (LuaJIT's profiler in line mode,
 *  its own timer idle), so that a compiled endless loop reports too. A seconds of 0 watches
 *  for Kel_stopandreport only. One state a process can be watched; Kel_close ends the watch.
 *  Returns 0, or -1 when the watch cannot start. */
KEL_API int Kel_watch(lua_State* L, double seconds);
/** The seconds without a new frame after which the runners report where a game is. */
#define KEL_SLOW_FRAME_SECONDS 5

/** Ends the watched game of L where it stands: the next time its code runs, the place it has
 *  reached and its call list go to the output ("游戏停止时正在执行 file:line"), and the
 *  process ends at once with exit status KEL_STOPPED_STATUS. Code that does not run on (a wait inside a C
 *  function) reports nothing: whoever asked ends the process after a moment. Nothing when L
 *  is not watched. Safe from a signal handler and from any thread. */
#define KEL_STOPPED_STATUS 124
KEL_API void Kel_stopandreport(lua_State* L);

/** Reloads the dialect script at path (read as Kel_loadfile reads it) into the running game
 *  of L; call it on the game's thread between two frames. The script's top level runs against
 *  a recording of the game's globals, and only when it ran to its end are its results applied:
 *  the functions it defines (globals, fields of tables such as 玩家.移动 or 类:方法, the fields
 *  of the table a module returns, which replace those of package.loaded under the script's
 *  require names) replace the game's, and each upvalue a new function shares by name with the
 *  old one keeps the game's value. The game's data stays: its tables (their identity, metatable
 *  and fields), the values of its globals; only globals and string-keyed fields the game lacks
 *  are added. Calls of the game's and the engine's functions at the top level are not repeated
 *  (they give an empty stand-in); require gives the module the game holds. A function running
 *  at the moment finishes with its old body. Output: one debug line, "已更新 Game.lua（3 个函数）"
 *  (the path relative to the game's folder, see Kel_setgame, and the functions replaced or
 *  added); returns 0. A file that cannot be read or compiled, or a top level that raises an
 *  error, changes nothing: its message goes to the output as a debug line and the result is
 *  non-zero. */
KEL_API int Kel_reload(lua_State* L, const char* path);

/** The debugger. One state a process can be debugged; the functions below that name no thread
 *  are called from the thread that runs L. A game without breakpoints and not asked to pause
 *  runs with no hook and LuaJIT's compiler on; a breakpoint makes only the functions of its
 *  script run interpreted. Paths are project-relative ("Game.lua", "子目录/工具.lua"), as
 *  the scripts lie below the folder given to Kel_setgame; a support library's code (see
 *  Kel_marklibrary) is never stopped in. */

/** How a game runs on after a stop. */
#define KEL_DEBUG_CONTINUE 0
#define KEL_DEBUG_STEP_OVER 1
#define KEL_DEBUG_STEP_INTO 2
#define KEL_DEBUG_STEP_OUT 3

/** Why a game stopped. */
#define KEL_STOP_BREAKPOINT 0
#define KEL_STOP_STEP 1
#define KEL_STOP_PAUSE 2
#define KEL_STOP_ERROR 3

/** Called on the game's thread where the game stopped (path and line of the game's own code;
 *  message: the error's, for KEL_STOP_ERROR, else ""). While it runs, the inspection functions
 *  below see that stop; it returns how the game runs on (KEL_DEBUG_*). After an error's stop
 *  the error is reported and the game ends as without a debugger. */
typedef int (*Kel_Stopped)(void* userdata, lua_State* L, int reason, const char* path, int line,
                           const char* message);
/** Called on the game's thread at the next frame boundary after Kel_debugserve. */
typedef void (*Kel_Serve)(void* userdata, lua_State* L);

/** Starts debugging L: call after the support libraries ran and before the game's scripts do;
 *  the global names defined now are the engine's and the libraries' own (Kel_debugvariables
 *  leaves them out). The project scripts loaded from now on get a check at the start of each
 *  function (on the same line: no line moves), which tells the debugger when a function of a
 *  script with a breakpoint starts (a script loaded before has none: its breakpoints stop only
 *  while lines are watched for another reason, a step or a pause). Returns 0, or -1 when
 *  another state is debugged already. */
KEL_API int Kel_debugstart(lua_State* L, Kel_Stopped stopped, Kel_Serve serve, void* userdata);

/** Sets the breakpoint at path:line (replacing one there): enabled or not, stopping at its
 *  hitcount-th hit and after (0: every hit), only when condition (a dialect expression in the
 *  frame, NULL or "": none) holds. A condition that fails counts as false, and its error goes
 *  to the output once as a debug line. */
KEL_API void Kel_debugbreak(lua_State* L, const char* path, int line, int enabled, int hitcount,
                            const char* condition);

/** Removes the breakpoint at path:line; line 0 removes those of path, a NULL path every one. */
KEL_API void Kel_debugunbreak(lua_State* L, const char* path, int line);

/** Stops the running game at its next line of game code. Safe from any thread. */
KEL_API void Kel_debugpause(lua_State* L);

/** Has the Kel_Serve of Kel_debugstart called at the next frame boundary. Safe from any thread. */
KEL_API void Kel_debugserve(lua_State* L);

/** Receives one frame of the stopped game's call stack: index 0 is where it stopped. */
typedef void (*Kel_Frame)(void* userdata, int index, const char* path, int line, const char* function);

/** The call stack of the stop (the game's own frames only), one call a frame. Returns the
 *  number of frames; 0 when the game is not stopped. */
KEL_API int Kel_debugframes(lua_State* L, Kel_Frame frame, void* userdata);

/** Receives one variable: its name, its value as a short text, a reference (non-zero) for a
 *  table to be opened with KEL_SCOPE_TABLE. A call with `more` > 0 is the "更多…" marker:
 *  the rest of the list starts at offset `more`. */
typedef void (*Kel_Variable)(void* userdata, const char* name, const char* value, int ref, int more);

#define KEL_SCOPE_LOCALS 0
#define KEL_SCOPE_UPVALUES 1
#define KEL_SCOPE_GLOBALS 2
#define KEL_SCOPE_TABLE 3
/** The variables of `scope`: the locals or upvalues of the stopped game's frame `frame`, the
 *  game's own globals (stopped or not), or the entries of table `ref` (a reference given since
 *  the game last ran on from a stop), at most 200 from `offset`, then the marker. Returns 0,
 *  or -1 when there is no such frame or table. */
KEL_API int Kel_debugvariables(lua_State* L, int scope, int frame, int ref, int offset, Kel_Variable variable,
                               void* userdata);

/** Receives a text of `length` bytes. */
typedef void (*Kel_Text)(void* userdata, const char* text, size_t length);

/** Evaluates dialect code, an expression or a statement, in the stopped game's frame `frame`
 *  (its locals and upvalues readable and assignable, then the globals), or with frame -1
 *  between two frames (globals only). `result` gets the values as texts joined by ", ", or
 *  the error message. Returns 0, non-zero after an error. */
KEL_API int Kel_debugevaluate(lua_State* L, int frame, const char* code, Kel_Text result, void* userdata);

/** Translates dialect source (UTF-8) to Lua text; the result lives until the next
 *  call on the same thread. For tools that show what the engine runs. */
KEL_API const char* Kel_translate(const char* source, size_t length, size_t* resultLength);

#ifdef __cplusplus
}
#endif

#endif /* KEL_H */
