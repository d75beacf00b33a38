// From F5 to the first line of a game's output in the pane, against starting the
// runner directly with the same arguments and reading its first line.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QProcess>

#include <filesystem>

#include "app/Program.h"
#include "kit/DialogService.h"
#include "shared/Codec.h"
#include "shared/Files.h"
#include "BenchApplication.h"

#ifndef QMR_PROGRAM_DIR_FOR_BENCH
// When this is empty, the built files are looked up relative to the current directory.
#define QMR_PROGRAM_DIR_FOR_BENCH ""
#endif

namespace {

// Widgets need the one offscreen QApplication to exist before they are made.
QApplication& app() { return qmr::bench::application(); }

/// A program folder beside the built one, with a game that prints at once.
struct Setup {
    std::string folder;
    Setup() {
        namespace fs = std::filesystem;
        folder = fs::temp_directory_path().string() + "/qmr-bench-run/";
        // A fixed folder, cleared each time Setup is built.
        fs::remove_all(folder);
        fs::create_directories(folder + "lib");
        const fs::path built(QMR_PROGRAM_DIR_FOR_BENCH);
        // The engine library, the runner and the core library are copied from the build; copy_file
        // throws if any of them is missing.
        for (const char* f : {"libkel.so", "qmr-runner", "lib/core.qlb"}) fs::copy_file(built / f, folder + f);
        fs::create_directories(folder + "game");
        // The project and script files are written in GBK; the project names main.lua as its entry
        // file and core.qlb as its dependency.
        qmr::writeFileAtomic(folder + "game/Project.qmp",
                             qmr::utf8ToGbk("[配置]\r\n工程名称=g\r\n工程类型=1\r\n入口文件=main.lua\r\n依赖库=core.qlb$\r\n"));
        // The text the script prints is what both benchmarks wait for.
        qmr::writeFileAtomic(folder + "game/main.lua", qmr::utf8ToGbk("函数 入口()\n  打印(\"第一行\")\n结束\n"));
    }
};

const Setup& setup() {
    // A static, so both benchmarks share one folder, made once.
    static Setup s;
    return s;
}

void fromF5ToFirstLine(benchmark::State& state) {
    app();
    qmr::kit::setEffectsEnabled(false);
    qmr::AppState appState(setup().folder);
    qmr::ScriptedDialogService dialogs;
    qmr::runEngineCheck(appState.ProgramFolder, appState, dialogs);
    qmr::Program program(appState, dialogs);
    program.EndProgram = [] {};
    program.StartUp();
    program.workstation()->setLiveWindowFlag(false);
    program.projects().OpenProject(setup().folder + "game");
    QPlainTextEdit* pane = program.workstation()->outputPane();
    for (auto _ : state) {
        // The clock runs from the StartDebug command until the pane shows the printed line,
        // polling events in 5 ms waits.
        program.commands()[qmr::CommandId::StartDebug]();
        while (!pane->toPlainText().contains(QStringLiteral("第一行"))) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        // Waiting for the run to end happens with timing paused, so each iteration starts with no
        // game running.
        state.PauseTiming();
        while (program.debugRun().running()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        state.ResumeTiming();
    }
}
BENCHMARK(fromF5ToFirstLine)->Unit(benchmark::kMillisecond)->UseRealTime();

void runnerStartedDirectly(benchmark::State& state) {
    app();
    const QString folder = QString::fromStdString(setup().folder);
    const QStringList args = {folder + "game/main.lua", QStringLiteral("stdout"), folder + "lib/core.qlb|",
                              folder + "game", QString()};
    for (auto _ : state) {
        QProcess process;
        // The loop below polls in 5 ms waits until a whole line can be read.
        process.start(folder + "qmr-runner", args);
        while (!process.canReadLine()) process.waitForReadyRead(5);
        state.PauseTiming();
        // Waiting for the runner to exit is left out of the timing.
        process.waitForFinished();
        state.ResumeTiming();
    }
}
BENCHMARK(runnerStartedDirectly)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
