// The check, then the publish or the library.
#include "publish/ProjectBuild.h"

#include "run/LibraryCompiler.h"
#include "shared/OutputLine.h"

namespace qmr {

// Runs the check in Quiet mode, so this one line is the only report of a failed check, and Publish
// is not called, leaving the output folder untouched.
PublishResult checkAndPublish(const ProjectChecker& check, const PublishRequest& request,
                              const SharedPatterns& patterns, const OutputSink& out,
                              const std::function<void()>& pump) {
    if (!check(CheckMode::Quiet)) {
        out("编译失败，错误请见输出信息...", kOutputCompile);
        return PublishResult::Failed;
    }
    return Publish(request, patterns, out, pump);
}

// Report mode lets the check write its own findings, which the failure line points to;
// `libraryText` is asked for only after a passed check.
bool checkAndCompileLibrary(const ProjectChecker& check, const std::function<std::optional<std::string>()>& libraryText,
                            const std::function<std::string()>& choosePath, const OutputSink& out) {
    if (!check(CheckMode::Report)) {
        out("编译失败..请查看[调试信息]", kOutputCompile);
        return false;
    }
    const std::optional<std::string> text = libraryText();
    return text && compileLibraryText(*text, choosePath, out);
}

}  // namespace qmr
