// Debug runs of the workstation.
#include "run/DebugRun.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSyntaxHighlighter>
#include <QTimer>
#include <QUrl>

#include "app/ProgramConfig.h"
#include "project/OpenProject.h"
#include "script/SharedPatterns.h"
#include "run/EngineBridge.h"
#include "run/RunPanes.h"
#include "editor/EditorControl.h"
#include "editor/Pages.h"
#include "kit/DialogService.h"
#include "kit/Kit.h"
#include "kit/Panels.h"
#include "publish/GamePublish.h"
#include "run/LibraryCompiler.h"
#include "run/OutputLocation.h"
#include "publish/ProjectBuild.h"
#include "run/ProjectCheck.h"
#include "run/RunnerFile.h"
#include "run/RunnerLaunch.h"

namespace qmr {

namespace {

/// Draws the pane's error lines in red.
class OutputHighlighter : public QSyntaxHighlighter {
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

protected:
    void highlightBlock(const QString& text) override {
        // Only a line that starts with "[" can carry a tag.
        if (text.isEmpty() || text[0] != QLatin1Char('[')) return;
        if (isErrorLine(text.left(16).toStdString())) setFormat(0, int(text.size()), QColor(200, 0, 0));
    }
};

}  // namespace

DebugRun::DebugRun(ProgramConfig& config, OpenProject& openProject, SharedPatterns& patterns,
                   EngineBridge& engineBridge, DialogService& dialogs, Pages& pages, const RunPanes& panes)
    : config_(config), openProject_(openProject), patterns_(patterns), engineBridge_(engineBridge),
      dialogs_(dialogs),
      pages_(pages),
      panes_(panes),
      check_(engineBridge, patterns.RequirePattern,
             [this](const std::string& text, int kind) { WriteOutput(text, kind); }),
      debugger_(openProject, pages, panes, [this](const std::string& text, int kind) { WriteOutput(text, kind); }) {
    runnerImage = runnerProgram(config_.ProgramFolder);
}

DebugRun::~DebugRun() { DeleteRunnerFile(); }

QPlainTextEdit* DebugRun::pane() const {
    QPlainTextEdit* pane = panes_.outputPane();
    if (!pane) return nullptr;
    const QObjectList& owned = pane->document()->children();
    if (std::none_of(owned.begin(), owned.end(), [](QObject* o) { return dynamic_cast<OutputHighlighter*>(o) != nullptr; }))
        new OutputHighlighter(pane->document());
    return pane;
}

void DebugRun::appendLines(QPlainTextEdit* pane, const QString& text) {
    // The project's paths show relative to it; a line's tooltip gives the whole path.
    const QStringList parts = text.split(QLatin1Char('\n'));
    QString lines;
    lines.reserve(text.size());
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0) lines += QLatin1Char('\n');
        lines += QString::fromStdString(shownOutputLine(parts[i].toStdString(), openProject_.project.folder));
    }
    if (firstErrorBlock_ < 0) {
        static const QString runtimeTag = QString::fromStdString(outputLine("", kOutputRuntimeError));
        const qsizetype at = lines.indexOf(runtimeTag);
        if (at >= 0 && (at == 0 || lines[at - 1] == QLatin1Char('\n')))
            firstErrorBlock_ = pane->document()->blockCount() - 1 + int(lines.left(at).count(QLatin1Char('\n')));
    }
    pane->moveCursor(QTextCursor::End);
    pane->insertPlainText(lines);
    pane->moveCursor(QTextCursor::End);
}

void DebugRun::WriteOutput(const std::string& text, int kind) {
    QPlainTextEdit* pane = this->pane();
    if (!pane) return;
    appendLines(pane, QString::fromStdString(outputLine(text, kind)) + QLatin1Char('\n'));
    pane->verticalScrollBar()->setValue(pane->verticalScrollBar()->maximum());
}

void DebugRun::StartDebug() {
    if (!openProject_.project.isOpen()) {
        kit::KitMessageBox(dialogs_, panes_.owner(), "尚未发现任何可以调试的工程。", kBoxOk, config_.MessageTitle,
                           kIconError);
        return;
    }
    if (running_ && debugger_.stopped()) {
        debugger_.Continue();
        return;
    }
    // A second runner would be forgotten by the first run's watch.
    if (running_) return;
    ProjectCheck(openProject_.project.type == ProjectType::Game ? CheckMode::Run : CheckMode::Report);
}

void DebugRun::PublishCommand() {
    if (!openProject_.project.isOpen()) {
        kit::KitMessageBox(dialogs_, panes_.owner(), "尚未发现任何可以编译的工程。", kBoxOk, config_.MessageTitle,
                           kIconError);
        return;
    }
    if (running_) return;
    if (openProject_.project.type == ProjectType::Library) {
        CompileLibrary();
    } else if (openProject_.project.type == ProjectType::Game) {
        Publish();
    }
}

void DebugRun::Publish() {
    // The packer's wait lets F7 through again; one publish at a time writes the folder.
    if (publishing_) return;
    publishing_ = true;
    // The entries are made before the packer's wait, so a library unloaded meanwhile
    // is not read any more.
    const PublishRequest request{config_.ProgramFolder, openProject_.project.folder, openProject_.project.name,
                                 openProject_.project.entryPath, &openProject_.LoadedLibraries};
    const PublishResult result = checkAndPublish(
        [this](CheckMode mode) { return ProjectCheck(mode); }, request, patterns_,
        [this](const std::string& text, int kind) { WriteOutput(text, kind); },
        [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 20); });
    publishing_ = false;
    if (result == PublishResult::PackerMissing) {
        kit::KitMessageBox(dialogs_, panes_.owner(), std::string(kPackerMissingText) + kPackerName, kBoxOk,
                           config_.MessageTitle, kIconError);
        return;
    }
    if (result != PublishResult::Done || config_.settings.openOutputFolder != "1") return;
    const std::string folder = publishFolderOf(request.projectFolder);
    if (dialogs_.openUrl(QUrl::fromLocalFile(QString::fromStdString(folder)).toString().toStdString())) return;
    kit::KitMessageBox(dialogs_, panes_.owner(), "桌面无法打开目录：\r\n" + folder, kBoxOk, config_.MessageTitle,
                       kIconError);
}

void DebugRun::CompileLibrary() {
    // Only the page in front of the user becomes the library, not what it requires.
    auto pageText = [this]() -> std::optional<std::string> {
        return pages_.currentEditor() ? pages_.currentEditor()->text().toStdString() : std::string();
    };
    auto choosePath = [this] {
        const FileRequest request{panes_.owner(), true, std::string(kLibrarySaveTitle),
                                  std::string(kLibrarySaveFilter), config_.ProgramFolder + "lib", {}};
        return FileDialog(dialogs_, request, std::string(kLibraryExtension));
    };
    checkAndCompileLibrary([this](CheckMode mode) { return ProjectCheck(mode); }, pageText, choosePath,
                           [this](const std::string& line, int kind) { WriteOutput(line, kind); });
}

bool DebugRun::ProjectCheck(CheckMode mode) {
    QPlainTextEdit* output = panes_.outputPane();
    if (!output) return false;
    output->clear();
    firstErrorBlock_ = -1;
    panes_.bottomTab()->setCurrentIndex(1);
    // The workstation follows the requires of the page in front of the user, as saved.
    auto pageText = [this] {
        return pages_.currentEditor() ? pages_.currentEditor()->text().toStdString() : std::string();
    };
    const CheckRequest request{openProject_.project.folder, openProject_.project.entryPath, pageText,
                               [this] { return pages_.SaveAllPages(); }};
    const bool englishErrors = isOn(config_.settings.englishErrors);
    engineBridge_.setEnglishErrors(englishErrors);
    if (!check_.ProjectCheck(request, mode)) return false;
    if (mode != CheckMode::Run) return true;
    // The libraries the workstation has loaded, in load order: one the user chose
    // from another folder runs from there.
    std::vector<std::string> libraries;
    for (const LibraryFile& library : openProject_.LoadedLibraries) libraries.push_back(library.path);
    // The runner starts through a file of its own, which the run's end removes; a program
    // folder the user cannot write (a system-wide install) gives it a place in the user's
    // runtime folder instead.
    std::string unwritten;
    runnerFile_ = placeRunnerFile(config_.ProgramFolder, runnerImage, unwritten);
    if (runnerFile_.empty()) {
        WriteOutput("调试器无法写出: " + unwritten, kOutputDebug);
        return false;
    }
    // Every run goes through the debugger's channel: without breakpoints it costs the game nothing.
    // The game waits for the debugger even then, so that an error in its first lines stops it too.
    std::string noChannel;
    if (!debugger_.prepare(noChannel)) {
        WriteOutput(noChannel, kOutputDebug);
        ::unlink(runnerFile_.c_str());
        return false;
    }
    // The game's messages read as the check's do.
    const RunnerLaunch launch = runnerLaunch(check_.runnerArguments(libraries),
                                             {config_.ProgramFolder, runnerFile_, std::nullopt, englishErrors,
                                              debugger_.socketPath(), true},
                                             currentEnvironment());
    arguments_.clear();
    for (const std::string& argument : launch.arguments) arguments_ << QString::fromStdString(argument);
    QStringList environment;
    for (const std::string& entry : launch.environment) environment << QString::fromStdString(entry);
    process_ = new QProcess(this);
    process_->setProcessChannelMode(QProcess::MergedChannels);
    process_->setEnvironment(environment);
    stopped_ = false;
    connect(process_, &QProcess::readyReadStandardOutput, this, &DebugRun::readLines);
    connect(process_, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
        readLines();
        // On a crash QProcess gives the signal's number as the exit code.
        if (status == QProcess::CrashExit && !stopped_ && running_) {
            if (!pending_.isEmpty()) {
                pending_ += '\n';
                readLines();
            }
            WriteOutput(signalEndText(exitCode), kOutputCompile);
        }
        endRun();
    });
    connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) endRun();
    });
    running_ = true;
    panes_.setRunning(true);
    process_->start(QString::fromStdString(launch.program), arguments_);
    debugger_.start([process = process_] { return process && process->state() != QProcess::NotRunning; },
                    [this] { StopRun(); });
    return true;
}

void DebugRun::readLines() {
    if (!process_) return;
    pending_ += process_->readAllStandardOutput();
    const int lastBreak = pending_.lastIndexOf('\n');
    if (lastBreak < 0) return;
    // All complete lines of this turn go in at once; a long output stays cheap.
    QString lines = QString::fromUtf8(pending_.left(lastBreak + 1));
    pending_.remove(0, lastBreak + 1);
    lines.remove(QLatin1Char('\r'));
    if (QPlainTextEdit* pane = this->pane()) appendLines(pane, lines);
}

void DebugRun::endRun() {
    if (!running_) return;
    running_ = false;
    debugger_.end();
    panes_.setRunning(false);
    if (!pending_.isEmpty()) {
        pending_ += '\n';
        readLines();
    }
    if (!runnerFile_.empty()) ::unlink(runnerFile_.c_str());
    check_.writeEndLine();
    // The pane is a few lines high: after a failed run the error itself is what
    // the user needs to see, not the end of its traceback.
    if (firstErrorBlock_ >= 0)
        if (QPlainTextEdit* pane = this->pane()) pane->verticalScrollBar()->setValue(firstErrorBlock_);
}

void DebugRun::scriptSaved(const std::string& path) {
    if (running_ && isOn(config_.settings.reloadOnSave)) debugger_.reload(path);
}

void DebugRun::StopRun() {
    stopped_ = true;
    if (process_ && process_->state() != QProcess::NotRunning) {
        // The runner first writes where the game stands and ends (SIGUSR1, see
        // Kel_stopandreport); one waiting inside a C function cannot, and is ended a moment later.
        ::kill(static_cast<pid_t>(process_->processId()), SIGUSR1);
        QTimer::singleShot(kStopGraceMilliseconds, process_.data(), [process = process_] {
            if (process && process->state() != QProcess::NotRunning) process->kill();
        });
    }
    if (!runnerFile_.empty()) ::unlink(runnerFile_.c_str());
}

void DebugRun::DeleteRunnerFile() {
    if (process_ && process_->state() != QProcess::NotRunning) {
        process_->kill();
        process_->waitForFinished(1000);
    }
    if (!runnerFile_.empty()) ::unlink(runnerFile_.c_str());
}

}  // namespace qmr
