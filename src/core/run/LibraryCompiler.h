// The library compiler once its check has passed: a text into a ".qlb" file at the place the user names.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "run/ProjectCheck.h"

namespace qmr {

/// The save dialog of the library compiler: its title, filter and default extension.
inline constexpr std::string_view kLibrarySaveTitle = "请选择欲保存的位置。";
inline constexpr std::string_view kLibrarySaveFilter = "QMR标准 支持库(*.qlb)|*.qlb|";
inline constexpr std::string_view kLibraryExtension = ".qlb";

/// Writes "编译器打开...开始处理编码...", makes the library bytes of `text` (UTF-8; an
/// empty text gives an empty file), then asks `choosePath` for the place, its time not
/// counted. A path: the bytes replace any file there (a failed write leaves it whole),
/// then "编译成功..输出地址:" + path and "共耗时:" + seconds + " 秒". An empty path:
/// "编译失败..用户放弃...". Every line is of kind `kOutputCompile`. Returns true when the
/// file was written. A text GBK cannot hold, one too long for a library, or a failed
/// write is reported as "编译失败.." with the reason (and the path), and nothing is
/// written.
bool compileLibraryText(std::string_view text, const std::function<std::string()>& choosePath,
                        const OutputSink& out);

}  // namespace qmr
