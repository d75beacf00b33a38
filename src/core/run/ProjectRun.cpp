// The check-and-run sequence.
#include "run/ProjectRun.h"

#include "platform/Ini.h"
#include "platform/TimeText.h"
#include "project/Project.h"
#include "run/EngineBridge.h"
#include "settings/ProgramSettings.h"
#include "shared/Codec.h"
#include "shared/Files.h"

namespace qmr {

// `engine` and `requirePattern` are kept as references, so both must outlive this object.
ProjectRun::ProjectRun(EngineBridge& engine, const RegExp& requirePattern, OutputSink out)
    : engine_(engine), requirePattern_(requirePattern), out_(std::move(out)) {}

bool ProjectRun::ProjectCheck(const CheckRequest& request, CheckMode mode) {
    // The request is kept so that `runnerArguments` builds from the same paths. `required_` is
    // cleared so that only this check's scripts are listed. The clock starts before the save, so
    // the end line counts the save's time too.
    request_ = request;
    required_.clear();
    start_ = tickCount();
    out_("程序调试开始...", kOutputDebug);
    // An empty `saveAll` (the command line) skips saving.
    if (request.saveAll && !request.saveAll()) {
        out_("已取消：页面没有保存", kOutputDebug);
        return false;
    }
    if (const std::string refusal = scriptRefusal(request.entryPath); !refusal.empty()) {
        out_(refusal, kOutputDebug);
        return false;
    }
    // The entry file is checked before any require is followed, so its own syntax error is
    // reported first.
    if (std::string error = engine_.CheckFile(request.entryPath); !error.empty()) {
        out_(error, kOutputSyntax);
        return false;
    }
    std::string text;
    // The text comes from `scanText` when given, else from the entry file decoded from its bytes;
    // unreadable bytes leave the text empty.
    if (request.scanText) {
        text = request.scanText();
    } else if (const auto bytes = readFileBytes(request.entryPath)) {
        text = decodeText(*bytes).text;
    }
    auto check = [this](const std::string& path) { return engine_.CheckFile(path); };
    if (!ScanRequires(text, request.projectFolder, requirePattern_, check, required_, out_)) return false;
    // Run and Quiet leave the end line to the caller, who may call `writeEndLine` later.
    if (mode == CheckMode::Report) writeEndLine();
    return true;
}

// `channel` keeps its default "stdout" and `gameArguments` stays empty.
RunnerArguments ProjectRun::runnerArguments(const std::vector<std::string>& libraries) const {
    RunnerArguments arguments;
    arguments.entry = request_.entryPath;
    arguments.libraries = libraries;
    arguments.projectFolder = request_.projectFolder;
    arguments.required = required_;
    return arguments;
}

void ProjectRun::writeEndLine() const {
    out_("程序调试结束,共耗时 " + secondsText(tickCount() - start_) + " 秒", kOutputDebug);
}

// The ini value separates names with "$": "a.qlb$b.qlb" gives two names, while empty parts from
// "$$" or a trailing "$" are skipped. `programFolder` must end with "/", since "lib/" is appended
// to it directly.
std::vector<std::string> projectLibraries(const std::string& programFolder, const std::string& projectFolder) {
    const std::string list = readIni(projectFilePath(projectFolder), kConfigSection, project_key::Libraries);
    std::vector<std::string> paths;
    std::size_t from = 0;
    while (from < list.size()) {
        std::size_t end = list.find('$', from);
        if (end == std::string::npos) end = list.size();
        const std::string name = list.substr(from, end - from);
        from = end + 1;
        if (!name.empty() && isRegularFile(programFolder + "lib/" + name)) paths.push_back(programFolder + "lib/" + name);
    }
    return paths;
}

}  // namespace qmr
