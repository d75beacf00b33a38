// The check before a run and the run's timing: one sequence for the command line
// and the workstation.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "run/ProjectCheck.h"
#include "run/RunnerArguments.h"

namespace qmr {

class EngineBridge;
class RegExp;

/// Run: a game is to be started after the check. Report: the check ends with its
/// end line. Quiet: the check alone, for publishing.
enum class CheckMode { Run, Report, Quiet };

/// What a check looks at.
struct CheckRequest {
    std::string projectFolder;  ///< absolute, without a trailing "/"
    std::string entryPath;
    /// Gives the text whose require lines are followed, after the save: the
    /// workstation's current page. Empty: the entry file's own text (the command
    /// line has no page).
    std::function<std::string()> scanText;
    /// Saves the open pages before the check (nothing on the command line); false
    /// when the user cancelled the save, which ends the check.
    std::function<bool()> saveAll;
};

/// One check-and-run at a time, reporting to an output sink.
class ProjectRun {
public:
    /// `engine` must be open for the checks to pass (see `EngineBridge::CheckFile`).
    ProjectRun(EngineBridge& engine, const RegExp& requirePattern, OutputSink out);

    /// Starts the clock, writes "程序调试开始...", saves, checks the entry file with
    /// the engine and follows the require lines of the request's text
    /// (`ScanRequires`). Mode Report then writes the end line. Returns false after
    /// reporting the first problem: a cancelled save as "已取消：页面没有保存", a
    /// syntax error as a kind-2 line, a script that is missing or no readable file as
    /// `scriptRefusal` says it.
    bool ProjectCheck(const CheckRequest& request, CheckMode mode);

    /// The scripts the last check followed, in order.
    const std::vector<std::string>& required() const { return required_; }

    /// The runner's arguments for the last checked project, with `libraries`.
    RunnerArguments runnerArguments(const std::vector<std::string>& libraries) const;

    /// Writes "程序调试结束,共耗时 " + seconds + " 秒", counted from the last check's start.
    void writeEndLine() const;

private:
    EngineBridge& engine_;
    const RegExp& requirePattern_;
    OutputSink out_;
    CheckRequest request_;
    std::vector<std::string> required_;
    std::int64_t start_ = 0;
};

/// The project's support libraries: each name of "依赖库" in the project file of
/// `projectFolder` that is a file of the program's "lib" folder, as its path, in
/// list order. Names without a file there are left out.
std::vector<std::string> projectLibraries(const std::string& programFolder, const std::string& projectFolder);

}  // namespace qmr
