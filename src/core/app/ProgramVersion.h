// The program's version, as the build names it.
#pragma once

#include <string_view>

namespace qmr {

/// What follows a window's own name in its caption.
inline constexpr const char* kProductCaptionSuffix = " - Quillmoor beta 2";

/// The product's name as `--version` and the headless demo print it.
inline constexpr std::string_view kProductName = std::string_view(kProductCaptionSuffix).substr(3);

/// The version of this build ("2.0"), from the project's version in the build files.
const char* programVersion();

/// The about window's copyright notice.
inline constexpr const char* kCopyrightNotice =
    "Copyright © 2026 墨羽 Quillmoor 开发者。保留所有权利。本程序按“原样”提供，不附带任何明示或暗示的担保；"
    "用它制作的游戏及其素材归各自的作者所有。";

}  // namespace qmr
