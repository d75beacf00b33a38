// Program entry: the command line when arguments are given, else the windows.
#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "app/Program.h"
#include "app/TerminationSignals.h"
#include "cli/CommandLine.h"
#include "kit/DialogService.h"
#include "platform/Memory.h"
#include "settings/AppState.h"

namespace {

/// True when Qt can reach a display (or was told which platform to use).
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
    qmr::AppState state(qmr::executableFolder());

    if (qmr::cli::wantsCommandLine(argc, argv)) {
        std::vector<std::string> args(argv + 1, argv + argc);
        return qmr::cli::runCommandLine(state, args, std::cout, std::cerr);
    }
    if (!displayAvailable()) {
        std::cerr << "quillmoor: no display (DISPLAY and WAYLAND_DISPLAY are unset); "
                     "the command line still works, see quillmoor --help\n";
        return 1;
    }

    // A project given from outside; relative paths are the caller's, so they are
    // made absolute now (the program never depends on its working folder).
    std::string project = qmr::cli::projectArgument(argc, argv);
    if (!project.empty()) {
        project = std::filesystem::absolute(project).lexically_normal().string();
        while (project.size() > 1 && project.back() == '/') project.pop_back();
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmoor"));
    // The program ends when the workstation or the toolbox says so, not when a
    // window happens to be the last (the new-project window replaces the workstation).
    QApplication::setQuitOnLastWindowClosed(false);
    // The standard dialogs speak the program's language; without the translations
    // installed they stay in English.
    qmr::installQtTranslations();
    qmr::QtDialogService dialogs;

    // A missing engine library, or one of the wrong version, ends the program here.
    if (!qmr::runEngineCheck(state, dialogs)) return 1;

    // Ended from outside (a logout, kill): the windows go as when they are closed.
    qmr::quitOnTerminationSignals(app);
    qmr::Program program(state, dialogs);
    if (!project.empty()) {
        program.StartUpWithProject(project);
    } else {
        program.StartUp();
    }
    if (!program.hasWindows()) return 0;
    return app.exec();
}
