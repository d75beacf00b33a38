// The windows' entry point, in the library the program loads when a window is to open.
#include <QApplication>

#include <filesystem>
#include <type_traits>

#include "app/AppState.h"
#include "app/Program.h"
#include "app/TerminationSignals.h"
#include "app/WindowsLibrary.h"
#include "kit/DialogService.h"
#include "project/ProjectArgument.h"

extern "C" __attribute__((visibility("default"))) int qmr_windows_main(int argc, char** argv) {
    static_assert(std::is_same_v<decltype(&qmr_windows_main), WindowsMain>);
    qmr::AppState state(qmr::executableFolder());

    // A project given from outside; relative paths are the caller's, so they are
    // made absolute now (the program never depends on its working folder).
    std::string project = qmr::projectArgument(argc, argv);
    if (!project.empty()) {
        project = std::filesystem::absolute(project).lexically_normal().string();
        while (project.size() > 1 && project.back() == '/') project.pop_back();
    }

    // The product speaks Chinese whatever the desktop's language.
    qmr::useChineseLocale();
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
    if (!qmr::runEngineCheck(state.ProgramFolder, state, dialogs)) return 1;
    // Without fonts every text would be a box, and nothing would say why.
    qmr::checkFonts(dialogs, qmr::probeFonts());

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
