// Program entry: the command line when arguments are given, else the windows,
// whose library is loaded only then.
#include <dlfcn.h>

#include <cstdlib>
#include <iostream>

#include "app/WindowsLibrary.h"
#include "app/AppState.h"
#include "cli/CommandLine.h"
#include "platform/Memory.h"

namespace {

/// True when the windows can reach a display (or were told which platform to use).
bool displayAvailable() {
    auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM");
}

}  // namespace

int main(int argc, char** argv) {
    qmr::tuneAllocator();
    if (qmr::cli::wantsCommandLine(argc, argv)) {
        qmr::AppState state(qmr::executableFolder());
        std::vector<std::string> args(argv + 1, argv + argc);
        return qmr::cli::runCommandLine(state, args, std::cout, std::cerr);
    }
    if (!displayAvailable()) {
        std::cerr << "quillmoor: no display (DISPLAY and WAYLAND_DISPLAY are unset); "
                     "the command line still works, see quillmoor --help\n";
        return 1;
    }
    const std::string library = qmr::executableFolder() + QMR_WINDOWS_LIBRARY;
    void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto windows = handle ? reinterpret_cast<WindowsMain>(::dlsym(handle, QMR_WINDOWS_ENTRY)) : nullptr;
    if (!windows) {
        std::cerr << "quillmoor: the windows cannot be loaded: " << ::dlerror()
                  << "\n(the command line still works, see quillmoor --help)\n";
        return 1;
    }
    return windows(argc, argv);
}
