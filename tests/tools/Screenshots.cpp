// Takes screenshots of the program's windows on a real display (run under Xvfb by
// scripts/screenshots): the workstation at start, the settings and about windows.
#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTimer>

#include <cstdio>

#include "app/AppState.h"
#include "app/Program.h"
#include "kit/DialogService.h"
#include "kit/Kit.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: Screenshots PROGRAM_FOLDER OUTPUT_FOLDER\n");
        return 2;
    }
    QApplication app(argc, argv);
    qmr::kit::setEffectsEnabled(false);
    qmr::AppState state(argv[1]);
    qmr::ScriptedDialogService dialogs;
    // When the engine check fails, the tool exits with 1 before any window is shown.
    if (!qmr::runEngineCheck(state.ProgramFolder, state, dialogs)) return 1;
    qmr::Program program(state, dialogs);
    program.StartUp();
    const QString out = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(out);
    // Each shot first processes pending events so the window shows its latest state. It then saves
    // the widget's own rendering as NAME.png and the whole primary screen, from grabWindow(0), as
    // NAME-screen.png.
    auto shoot = [&](QWidget* window, const QString& name) {
        QApplication::processEvents();
        window->grab().save(out + "/" + name + ".png");
        QGuiApplication::primaryScreen()->grabWindow(0).save(out + "/" + name + "-screen.png");
    };
    // The steps are chained through single-shot timers inside app.exec(): each step opens the next
    // window and waits before grabbing it. exit(0) after the last shot, or exit(1) when there is
    // no workstation, becomes the value app.exec() returns.
    QTimer::singleShot(500, [&] {
        qmr::Workstation* w = program.workstation();
        if (!w) return app.exit(1);
        shoot(w, "workstation");
        // The workstation is shot twice, with and without its project panes, and the panes are
        // hidden again before the settings window opens.
        w->ShowProjectPanes(true);
        shoot(w, "workstation-panes");
        w->ShowProjectPanes(false);
        program.dialogs().SettingsDialog();
        QTimer::singleShot(300, [&] {
            shoot(program.dialogs().settingsWindow(), "settings");
            program.dialogs().AboutWindow();
            QTimer::singleShot(300, [&] {
                shoot(program.dialogs().aboutWindow(), "about");
                program.EndProgram = [] {};
                program.commands()[qmr::CommandId::NewProjectCommand]();
                QTimer::singleShot(300, [&] {
                    shoot(program.wizard(), "new-project");
                    app.exit(0);
                });
            });
        });
    });
    return app.exec();
}
