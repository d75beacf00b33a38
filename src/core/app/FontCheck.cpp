// The warning about missing fonts.
#include "app/FontCheck.h"

namespace qmr {

// Only one warning is returned: having no working font at all takes precedence over missing
// Chinese families, and an empty string means both checks passed.
std::string fontWarning(const FontFacts& facts) {
    if (!facts.drawsLetters)
        return "系统中没有找到任何字体，窗口中的文字都将显示为方框。\r\n"
               "请安装字体（例如 Debian 软件包 fonts-noto-cjk），并检查 fontconfig 的设置"
               "（环境变量 FONTCONFIG_FILE 所指的配置中要有字体目录）。";
    // A zero or negative count both count as no Chinese font.
    if (facts.chineseFamilies <= 0)
        return "系统中没有能显示中文的字体，窗口中的中文都将显示为方框。\r\n"
               "请安装中文字体（例如 Debian 软件包 fonts-noto-cjk 或 fonts-wqy-microhei）。";
    return {};
}

}  // namespace qmr
