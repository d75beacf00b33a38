// Debug runs: the check, the runner started as its own process, its lines in the
// output pane "输出调试", and the end of the run; and F7, which builds on the same check.
#pragma once

#include <QObject>
#include <QPointer>
#include <QProcess>

#include <functional>
#include <string>
#include <vector>

#include "run/Debugger.h"
#include "run/ProjectRun.h"

class QPlainTextEdit;

namespace qmr {

struct ProgramConfig;
struct OpenProject;
struct SharedPatterns;
class EngineBridge;
class DialogService;
class RunPanes;
class Pages;

class DebugRun : public QObject {
    Q_OBJECT
public:
    /// The run shows itself in `panes`.
    DebugRun(ProgramConfig& config, OpenProject& openProject, SharedPatterns& patterns,
             EngineBridge& engineBridge, DialogService& dialogs, Pages& pages, const RunPanes& panes);
    ~DebugRun() override;

    /// Appends a tagged line at the end of "输出调试", keeping the view at the end.
    void WriteOutput(const std::string& text, int kind);
    /// Saves, checks the entry file and the scripts it requires; in run mode starts the runner.
    bool ProjectCheck(CheckMode mode);
    /// F5: a run of a game project under the debugger, a report for any other; while the game
    /// stands at a line it continues it; nothing else while a run is going on.
    void StartDebug();
    /// The run's debugger: the stop, the stepping commands, the panes and the console.
    Debugger& debugger() { return debugger_; }
    /// A project script was saved (`path` absolute): a running game reloads it when
    /// "保存时更新运行中的游戏" is on.
    void scriptSaved(const std::string& path);
    /// F7: with no project a message; a game project goes to `Publish`, a library
    /// project to `CompileLibrary`; other types nothing.
    void PublishCommand();
    /// Checks the game quietly, then publishes it into the project's folder "编译"
    /// (see `qmr::Publish`); the window keeps handling events while the packer runs.
    /// A missing packer is a message box; with "打开目录" set to "1" the folder is opened.
    void Publish();
    bool publishing() const { return publishing_; }
    /// Checks the project, then compiles the current page into a ".qlb" file at the
    /// place the save dialog gives; a failed check or write is reported in the pane.
    void CompileLibrary();
    /// F6: has the runner say where the game stands and end (ending it after
    /// `kStopGraceMilliseconds` when it cannot), and deletes its file; the end line follows
    /// when the run has ended.
    void StopRun();
    /// Deletes the runner file (the workstation is going away).
    void DeleteRunnerFile();

    bool running() const { return running_; }
    const std::string& runnerFile() const { return runnerFile_; }
    const QStringList& lastArguments() const { return arguments_; }
    /// The runner program copied for each run (its own folder's "qmr-runner" by default).
    std::string runnerImage;

private:
    void endRun();
    void readLines();
    /// The workstation's output pane, drawing error lines in red; nullptr without a workstation.
    QPlainTextEdit* pane() const;
    /// Appends complete lines (each ending in "\n"), the project's paths in them relative to
    /// it (`shownOutputLine`), and notes the first error line.
    void appendLines(QPlainTextEdit* pane, const QString& lines);

    ProgramConfig& config_;
    OpenProject& openProject_;
    SharedPatterns& patterns_;
    EngineBridge& engineBridge_;
    DialogService& dialogs_;
    Pages& pages_;
    const RunPanes& panes_;
    QPointer<QProcess> process_;
    std::string runnerFile_;
    QStringList arguments_;
    QByteArray pending_;
    ProjectRun check_;  ///< the check, and the run's start time
    bool running_ = false;
    bool stopped_ = false;
    bool publishing_ = false;  ///< the user stopped the run: its end by a signal is no news
    /// The block of the run's first error line, or -1.
    int firstErrorBlock_ = -1;
    Debugger debugger_;
};

}  // namespace qmr
