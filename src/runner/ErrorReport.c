/* The failure report of a published game: the log beside it and the error window. */
#define _GNU_SOURCE
#include "ErrorReport.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <langinfo.h>
#include <limits.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kel.h"
#include "shared/RunnerEnvironment.h"

/* The error window, drawn by the engine itself so that Chinese text shows with the CJK
 * font it finds (the X fonts a plain message box draws with seldom have it). The globals
 * `标题` and `消息` hold the title and the text; Enter, Escape, Space, the button "确定" or
 * closing the window ends it. */
static const char kErrorWindowScript[] =
    "local kel = require(\"kel\")\n"
    "local size, margin, gap = 16, 24, 6\n"
    "local lineHeight = kel.text.height(size) + gap\n"
    "local width = 640\n"
    "local lines = {}\n"
    "for paragraph in (消息:gsub(\"\\t\", \"    \") .. \"\\n\"):gmatch(\"(.-)\\n\") do\n"
    "  local line = \"\"\n"
    "  for ch in paragraph:gmatch(\"[%z\\1-\\127\\194-\\244][\\128-\\191]*\") do\n"
    "    if line ~= \"\" and kel.text.width(line .. ch, size) > width - 2 * margin then\n"
    "      lines[#lines + 1] = line\n"
    "      line = ch\n"
    "    else\n"
    "      line = line .. ch\n"
    "    end\n"
    "  end\n"
    "  lines[#lines + 1] = line\n"
    "end\n"
    "while #lines > 0 and lines[#lines] == \"\" do lines[#lines] = nil end\n"
    "if #lines > 24 then\n"
    "  for i = #lines, 24, -1 do lines[i] = nil end\n"
    "  lines[24] = \"……（完整内容见 错误日志.txt）\"\n"
    "end\n"
    "local buttonW, buttonH = 96, 30\n"
    "local height = margin * 2 + #lines * lineHeight + buttonH + margin\n"
    "kel.window.open(标题, width, height)\n"
    "local bx, by = width - margin - buttonW, height - margin - buttonH\n"
    "local background = kel.graphics.argb(255, 246, 246, 246)\n"
    "local ink = kel.graphics.argb(255, 40, 40, 40)\n"
    "local accent = kel.graphics.argb(255, 200, 40, 40)\n"
    "local button = kel.graphics.argb(255, 225, 225, 225)\n"
    "function 更新游戏()\n"
    "  local input = kel.input\n"
    "  if input.pressed(13) or input.pressed(27) or input.pressed(32) then return true end\n"
    "  if input.mouseReleased(1) then\n"
    "    local x, y = input.mouse()\n"
    "    if x >= bx and x < bx + buttonW and y >= by and y < by + buttonH then return true end\n"
    "  end\n"
    "end\n"
    "function 显示游戏()\n"
    "  kel.graphics.clear(background)\n"
    "  kel.graphics.rectangle(0, 0, 6, height, accent, true)\n"
    "  for i, line in ipairs(lines) do\n"
    "    kel.text.draw(line, margin, margin + (i - 1) * lineHeight, i == 1 and accent or ink, size)\n"
    "  end\n"
    "  kel.graphics.rectangle(bx, by, buttonW, buttonH, button, true)\n"
    "  kel.graphics.rectangle(bx, by, buttonW, buttonH, ink)\n"
    "  local label = \"确定\"\n"
    "  kel.text.draw(label, bx + (buttonW - kel.text.width(label, size)) / 2,\n"
    "                by + (buttonH - kel.text.height(size)) / 2, ink, size)\n"
    "end\n"
    "kel.run(30)\n";

int qmrWriteErrorLog(const char* folder, const char* text, size_t length) {
    char path[PATH_MAX], temporary[PATH_MAX];
    if (snprintf(path, sizeof path, "%s/%s", folder, QMR_ERROR_LOG_NAME) >= (int)sizeof path ||
        snprintf(temporary, sizeof temporary, "%s/.%s-XXXXXX", folder, QMR_ERROR_LOG_NAME) >= (int)sizeof temporary) {
        errno = ENAMETOOLONG;
        return -1;
    }
    /* A new file of our own: nothing standing at either name is opened or followed. */
    const int fd = mkostemp(temporary, O_CLOEXEC);
    if (fd < 0) return -1;
    const mode_t mask = umask(0);
    umask(mask);
    int failed = fchmod(fd, 0666 & ~mask) != 0;
    while (!failed && length > 0) {
        const ssize_t n = write(fd, text, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) failed = 1;
        else {
            text += n;
            length -= (size_t)n;
        }
    }
    int saved = errno;
    if (close(fd) != 0 && !failed) {
        failed = 1;
        saved = errno;
    }
    if (!failed && rename(temporary, path) != 0) {
        failed = 1;
        saved = errno;
    }
    if (failed) {
        unlink(temporary);
        errno = saved;
        return -1;
    }
    return 0;
}

int qmrDisplayAvailable(void) {
    const char* driver = getenv("SDL_VIDEODRIVER");
    if (driver && (strcmp(driver, "dummy") == 0 || strcmp(driver, "offscreen") == 0)) return 0;
    const char* x11 = getenv("DISPLAY");
    const char* wayland = getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

static void ignoreOutput(void* userdata, const char* text, size_t length, int kind) {
    (void)userdata, (void)text, (void)length, (void)kind;
}

/* The window the engine of the game in `folder` draws; 1 when it ran. */
static int showEngineWindow(const char* folder, const char* title, const char* message) {
    char path[PATH_MAX];
    if (snprintf(path, sizeof path, "%s/" QMR_LIBRARY_FOLDER "/libkel.so", folder) >= (int)sizeof path) return 0;
    void* engine = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!engine) return 0;
    lua_State* (*newState)(void) = (lua_State * (*)(void)) dlsym(engine, "Kel_newstate");
    void (*setOutput)(lua_State*, Kel_Output, void*) =
        (void (*)(lua_State*, Kel_Output, void*))dlsym(engine, "Kel_setoutput");
    void (*openLibs)(lua_State*) = (void (*)(lua_State*))dlsym(engine, "Kel_openlibs");
    void (*pushString)(lua_State*, const char*) = (void (*)(lua_State*, const char*))dlsym(engine, "Kel_pushstring");
    void (*setGlobal)(lua_State*, const char*) = (void (*)(lua_State*, const char*))dlsym(engine, "Kel_setglobal");
    int (*runBuffer)(lua_State*, const char*, size_t, const char*) =
        (int (*)(lua_State*, const char*, size_t, const char*))dlsym(engine, "Kel_runbuffer");
    void (*closeState)(lua_State*) = (void (*)(lua_State*))dlsym(engine, "Kel_close");
    int shown = 0;
    lua_State* L = newState && setOutput && openLibs && pushString && setGlobal && runBuffer && closeState
                       ? newState()
                       : NULL;
    if (L) {
        setOutput(L, ignoreOutput, NULL);
        openLibs(L);
        pushString(L, title);
        setGlobal(L, "标题");
        pushString(L, message);
        setGlobal(L, "消息");
        shown = runBuffer(L, kErrorWindowScript, sizeof kErrorWindowScript - 1, "=错误窗口") == 0;
        closeState(L);
    }
    dlclose(engine);
    return shown;
}

/* SDL's own message box, for when the engine cannot draw a window; 1 when it was shown. */
static int showPlainMessage(const char* title, const char* message) {
    void* sdl = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!sdl) return 0;
    /* The box draws with the X font set of the character type in use, and the text is UTF-8. */
    if (!setlocale(LC_CTYPE, "") || strcmp(nl_langinfo(CODESET), "UTF-8") != 0) setlocale(LC_CTYPE, "C.UTF-8");
    enum { kMessageBoxError = 0x10 }; /* SDL_MESSAGEBOX_ERROR */
    int (*show)(unsigned, const char*, const char*, void*) =
        (int (*)(unsigned, const char*, const char*, void*))dlsym(sdl, "SDL_ShowSimpleMessageBox");
    const int shown = show && show(kMessageBoxError, title, message, NULL) == 0;
    dlclose(sdl);
    return shown;
}

int qmrShowErrorWindow(const char* folder, const char* title, const char* message) {
    if (!qmrDisplayAvailable()) return 0;
    /* The game's frame limit is for the game, not for the time the player reads the error. */
    unsetenv(QMR_FRAMES_VARIABLE);
    return showEngineWindow(folder, title, message) || showPlainMessage(title, message);
}
