// F7 and `quillmoor publish` after their check: a game published, a library compiled, one
// sequence and one set of failure lines for the command line and the workstation.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "publish/GamePublish.h"
#include "run/ProjectRun.h"

namespace qmr {

/// The check before a build, in the caller's way (the workstation clears its pane first).
using ProjectChecker = std::function<bool(CheckMode)>;

/// Checks the game quietly; a failed check writes "编译失败，错误请见输出信息..." and gives
/// Failed with nothing published. Else publishes it as `qmr::Publish` does and gives its result.
PublishResult checkAndPublish(const ProjectChecker& check, const PublishRequest& request,
                              const SharedPatterns& patterns, const OutputSink& out,
                              const std::function<void()>& pump = {});

/// Checks the library project with its end line; a failed check writes
/// "编译失败..请查看[调试信息]" and gives false. Else `libraryText` gives the text to compile
/// (nullopt: none could be had, the caller has said why; false) and `compileLibraryText`
/// writes it where `choosePath` says. True when the library was written.
bool checkAndCompileLibrary(const ProjectChecker& check, const std::function<std::optional<std::string>()>& libraryText,
                            const std::function<std::string()>& choosePath, const OutputSink& out);

}  // namespace qmr
