// The debug runner: runs a project's libraries and scripts on the engine beside it,
// writing the game's output as tagged lines to standard output.
//
//   RUNNER ENTRY CHANNEL LIBRARIES PROJECT_FOLDER REQUIRES
//
// LIBRARIES and REQUIRES are paths each followed by "|" (either may be empty).
// CHANNEL names where the lines go; this runner writes them to standard output.
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>

#include <lua.hpp>

#include <cstdio>
#include <string>
#include <vector>

#include "build/ProjectCheck.h"
#include "kel.h"
#include "library/LibraryFormat.h"

namespace {

void writeLine(const std::string& text, int kind = qmr::kOutputDebug) {
    // One line a write, flushed, so the workstation sees each as it comes.
    std::string line = qmr::outputLine(text, kind) + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

/// A text with line breaks gives one output line for each; the first of them
/// has the tag of `firstKind`.
void writeLines(const std::string& text, int firstKind = qmr::kOutputDebug) {
    std::size_t start = 0;
    int kind = firstKind;
    for (std::size_t nl = text.find('\n'); nl != std::string::npos; nl = text.find('\n', start)) {
        writeLine(text.substr(start, nl - start), kind);
        kind = qmr::kOutputDebug;
        start = nl + 1;
    }
    writeLine(text.substr(start), kind);
}

/// An error that stopped the game: its first line stands out, the traceback follows.
void writeError(const char* message) { writeLines(message ? message : "(error)", qmr::kOutputRuntimeError); }

/// print: its arguments as tostring gives them, separated by tabs, as one line.
int runnerPrint(lua_State* L) {
    const int n = lua_gettop(L);
    std::string text;
    lua_getglobal(L, "tostring");
    for (int i = 1; i <= n; ++i) {
        lua_pushvalue(L, -1);
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        size_t length = 0;
        const char* s = lua_tolstring(L, -1, &length);
        if (i > 1) text += '\t';
        if (s) text.append(s, length);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    writeLines(text);
    return 0;
}

std::vector<std::string> splitPaths(const std::string& field) {
    std::vector<std::string> paths;
    std::size_t start = 0;
    while (start < field.size()) {
        std::size_t end = field.find('|', start);
        if (end == std::string::npos) end = field.size();
        if (end > start) paths.push_back(field.substr(start, end - start));
        start = end + 1;
    }
    return paths;
}

/// Runs the function on top of the stack; false (after reporting) when it failed.
bool run(lua_State* L, int results) {
    const int handler = lua_gettop(L);
    Kel_pushtraceback(L);
    lua_insert(L, handler);
    const int status = Kel_pcall(L, 0, results, handler);
    lua_remove(L, handler);
    if (status == 0) return true;
    writeError(lua_tostring(L, -1));
    lua_pop(L, 1);
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: %s ENTRY CHANNEL LIBRARIES PROJECT_FOLDER REQUIRES\n", argv[0]);
        return 2;
    }
    // The game ends with whoever started it (the workstation, quillmoor run),
    // even when that one is killed and cannot stop it.
    const pid_t parent = ::getppid();
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) return 1;
    const std::string entry = argv[1];
    const std::vector<std::string> libraries = splitPaths(argv[3]);
    const std::string folder = argv[4];
    // A game finds its pictures and data by paths relative to its project.
    if (::chdir(folder.c_str()) != 0) {
        writeLine("工程目录无法进入: " + folder);
        return 1;
    }
    lua_State* L = Kel_newstate();
    if (!L) return 1;
    Kel_openlibs(L);
    lua_pushcfunction(L, runnerPrint);
    lua_setglobal(L, "print");
    // require finds the project's scripts (dialect) by name.
    lua_getglobal(L, "package");
    lua_pushstring(L, (folder + "/?.lua").c_str());
    lua_setfield(L, -2, "path");
    lua_pop(L, 1);

    int code = 0;
    for (const std::string& library : libraries) {
        const std::string text = qmr::ReadLibraryText(library);
        if (Kel_loadbuffer(L, text.data(), text.size(), ("@" + library).c_str()) != 0) {
            writeError(lua_tostring(L, -1));
            lua_pop(L, 1);
            code = 1;
            continue;
        }
        if (!run(L, 0)) code = 1;
    }
    if (Kel_loadfile(L, entry.c_str()) != 0) {
        writeError(lua_tostring(L, -1));
        Kel_close(L);
        return 1;
    }
    if (!run(L, 0)) {
        Kel_close(L);
        return 1;
    }
    lua_getglobal(L, "入口");
    if (lua_isfunction(L, -1)) {
        if (!run(L, 0)) code = 1;
    } else {
        lua_pop(L, 1);
    }
    Kel_close(L);
    return code;
}
