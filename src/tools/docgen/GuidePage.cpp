// Assembling the guide's pages: navigation bar, example scripts shown as they are, their pictures.
#include "GuidePage.h"

#include <ostream>

#include "shared/Codec.h"
#include "shared/Files.h"

namespace qmr {
namespace {

/// Which page explains a command: a rule on the class (or method group) applies to all its
/// commands; a rule on KEL引擎 names the commands by the start of their names.
struct TopicRule {
    // Compared for exact equality with the group name passed to guideTopicOf.
    std::string_view group;
    std::string_view commandPrefix;  ///< "" for every command of the group
    std::string_view file;
};

// guideTopicOf takes the first rule that matches, so a group's prefix rows must come before its
// row with an empty prefix. For example, a KEL引擎 command starting with 画 reaches
// guide-graphics.html before the final KEL引擎 row sends every other command of that group to
// guide.html.
constexpr TopicRule kTopicRules[] = {
    {"图片", "", "guide-pictures.html"},
    {"动画", "", "guide-pictures.html"},
    {"画布", "", "guide-camera.html"},
    {"音效", "", "guide-sound.html"},
    {"音乐", "", "guide-sound.html"},
    {"声音实例", "", "guide-sound.html"},
    {"事件", "", "guide-keys.html"},
    {"输入框", "", "guide-keys.html"},
    {"随机数生成器", "", "guide-random.html"},
    {"存档", "", "guide-saving.html"},
    {"文件", "", "guide-saving.html"},
    {"基础命令", "打印", "guide.html"},
    {"基础命令", "取颜色", "guide-graphics.html"},
    {"基础命令", "取随机数", "guide-random.html"},
    {"基础命令", "置随机种子", "guide-random.html"},
    {"基础命令", "取噪声", "guide-random.html"},
    {"KEL引擎", "按键", "guide-keys.html"},
    {"KEL引擎", "鼠标", "guide-keys.html"},
    {"KEL引擎", "取输入文字", "guide-keys.html"},
    {"KEL引擎", "手柄", "guide-keys.html"},
    {"KEL引擎", "画", "guide-graphics.html"},
    {"KEL引擎", "填充", "guide-graphics.html"},
    {"KEL引擎", "清屏", "guide-graphics.html"},
    {"KEL引擎", "取像素", "guide-graphics.html"},
    {"KEL引擎", "写字", "guide-graphics.html"},
    {"KEL引擎", "文字", "guide-graphics.html"},
    {"KEL引擎", "置字体", "guide-graphics.html"},
    {"KEL引擎", "置画布", "guide-camera.html"},
    {"KEL引擎", "平移", "guide-camera.html"},
    {"KEL引擎", "缩放", "guide-camera.html"},
    {"KEL引擎", "旋转", "guide-camera.html"},
    {"KEL引擎", "保存变换", "guide-camera.html"},
    {"KEL引擎", "恢复变换", "guide-camera.html"},
    {"KEL引擎", "重置变换", "guide-camera.html"},
    {"KEL引擎", "屏幕到世界", "guide-camera.html"},
    {"KEL引擎", "世界到屏幕", "guide-camera.html"},
    {"KEL引擎", "置裁剪", "guide-camera.html"},
    {"KEL引擎", "取消裁剪", "guide-camera.html"},
    {"KEL引擎", "", "guide.html"},
};

// Linear scan of kGuideTopics by file name; gives nullptr when a rule names a file that is not in
// the topic list.
const GuideTopic* topicOfFile(std::string_view file) {
    for (const GuideTopic& t : kGuideTopics)
        if (t.file == file) return &t;
    return nullptr;
}

/// The example folder a marker names: letters, digits, "_" and "-" in two parts joined by "/".
bool isExampleName(std::string_view name) {
    // Exactly one '/', neither first nor last: "graphics/shapes" passes, while "", "/a", "a/" and
    // "a/b/c" fail.
    const std::size_t slash = name.find('/');
    if (slash == std::string_view::npos || slash == 0 || slash + 1 == name.size()) return false;
    if (name.find('/', slash + 1) != std::string_view::npos) return false;
    // The test runs byte by byte, so any non-ASCII byte (a Chinese folder name in UTF-8, for one)
    // rejects the name.
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '-' || c == '/';
        if (!ok) return false;
    }
    return true;
}

// Strips spaces and tabs at both ends, and a '\r' only at the end, so a line read from CRLF text
// loses its carriage return here.
std::string trimmedLine(std::string_view line) {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.remove_suffix(1);
    return std::string(line);
}

}  // namespace

// Escapes &, <, > and " but leaves single quotes as they are; the reserve is only a first guess,
// since each entity grows the output.
std::string escapeHtml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        // A carriage return anywhere is dropped entirely, so CRLF scripts show no stray characters
        // inside <pre>.
        case '\r': break;
        default: out.push_back(c);
        }
    }
    return out;
}

// The home link to guide.html always comes first, and guide.html appears again among the topics.
// File names and titles come from the constant topic table and are inserted without escaping.
std::string guideNavigationHtml(std::string_view currentFile) {
    std::string html = "<nav class=\"guide\">\n<a class=\"home\" href=\"guide.html\">墨羽入门</a>\n";
    for (const GuideTopic& t : kGuideTopics) {
        const bool current = t.file == currentFile;
        html += "<a href=\"" + std::string(t.file) + "\"" + (current ? " class=\"current\" aria-current=\"page\"" : "") +
                ">" + std::string(t.title) + "</a>\n";
    }
    html += "<a class=\"more\" href=\"index.html\">使用说明</a>\n<a class=\"more\" href=\"reference.html\">参考手册</a>\n"
            "</nav>\n";
    return html;
}

// substr clamps to the command's length, so a command shorter than a rule's prefix cannot equal
// it; an empty prefix always matches. An empty group matches no rule in kTopicRules, so it always
// gives nullptr.
const GuideTopic* guideTopicOf(std::string_view group, std::string_view command) {
    for (const TopicRule& r : kTopicRules)
        if (r.group == group && command.substr(0, r.commandPrefix.size()) == r.commandPrefix) return topicOfFile(r.file);
    return nullptr;
}

// Every '/' becomes '-'; assembleGuidePage only passes names with a single slash, so "a/b" maps to
// "guide-images/a-b.png".
std::string guideScreenshotFile(std::string_view example) {
    std::string name(example);
    for (char& c : name)
        if (c == '/') c = '-';
    return "guide-images/" + name + ".png";
}

// Works line by line at '\n'. Every emitted line ends in '\n', even a last line that had none in
// the source.
std::optional<std::string> assembleGuidePage(std::string_view page, std::string_view file,
                                             const std::string& examplesDir, std::string& error) {
    std::string out;
    std::size_t lineNumber = 0;
    while (!page.empty()) {
        const std::size_t end = page.find('\n');
        const std::string_view line = page.substr(0, end);
        // With no newline left, the rest is the final line and page becomes empty, ending the
        // loop; a trailing '\n' therefore adds no extra empty line.
        page = end == std::string_view::npos ? std::string_view() : page.substr(end + 1);
        ++lineNumber;
        const std::string text = trimmedLine(line);
        // A line counts as a marker only when its trimmed text is one whole comment: it starts
        // with "<!--", ends with "-->", has at least 7 bytes so the two ends cannot overlap, and
        // holds no second "<!--". Lines with other text around a comment are copied unchanged.
        if (text.rfind("<!--", 0) != 0 || text.size() < 7 || text.compare(text.size() - 3, 3, "-->") != 0 ||
            text.find("<!--", 4) != std::string::npos) {
            out.append(line);
            out += '\n';
            continue;
        }
        // Drops the 4-byte opener and the 3-byte closer, then trims: "<!--例子 a/b-->" gives "例子
        // a/b".
        const std::string marker = trimmedLine(std::string_view(text).substr(4, text.size() - 7));
        const std::size_t space = marker.find(' ');
        // Only a space separates word from argument; a tab stays part of the word, which then
        // matches no marker.
        const std::string word = marker.substr(0, space);
        const std::string argument = space == std::string::npos ? std::string() : trimmedLine(marker.substr(space + 1));
        // Counted from 1 and used only to prefix error messages.
        const std::string where = "第 " + std::to_string(lineNumber) + " 行：";
        if (word == "导航" && argument.empty()) {
            out += guideNavigationHtml(file);
        } else if ((word == "例子" || word == "画面") && isExampleName(argument)) {
            // The picture is referenced by its path only; nothing here checks that the PNG exists.
            if (word == "画面") {
                out += "<figure class=\"screen\"><img src=\"" + guideScreenshotFile(argument) +
                       "\" alt=\"例子 " + argument + " 运行时的画面\"><figcaption>运行时的画面</figcaption></figure>\n";
                continue;
            }
            std::string reason;
            const std::string script = examplesDir + "/" + argument + "/Game.lua";
            const auto bytes = readFileBytes(script, &reason);
            if (!bytes) {
                error = where + "读不到例子的脚本 " + script + "：" + reason;
                return std::nullopt;
            }
            // Trailing newlines are removed so the <pre> block does not end in a blank line.
            std::string code = decodeText(*bytes).text;
            while (!code.empty() && (code.back() == '\n' || code.back() == '\r')) code.pop_back();
            out += "<div class=\"example\"><div class=\"file\">例子工程 " + escapeHtml(argument) +
                   " 的 Game.lua</div>\n<pre>" + escapeHtml(code) + "</pre></div>\n";
        } else if (word == "导航" || word == "例子" || word == "画面") {
            error = where + "标记 <!--" + marker + "--> 的参数不对";
            return std::nullopt;
        } else {
            out.append(line);
            out += '\n';
        }
    }
    return out;
}

bool writeGuidePage(const std::string& source, const std::string& examplesDir, const std::string& output,
                    std::ostream& err) {
    std::string reason;
    const auto bytes = readFileBytes(source, &reason);
    if (!bytes) {
        err << "qmr-docgen: cannot read " << source << ": " << reason << "\n";
        return false;
    }
    // Only the name after the last '/' marks the current page, e.g. "docs/guide-keys.html" gives
    // "guide-keys.html"; a backslash is not treated as a separator.
    const std::size_t slash = output.find_last_of('/');
    const std::string file = slash == std::string::npos ? output : output.substr(slash + 1);
    std::string error;
    const auto page = assembleGuidePage(*bytes, file, examplesDir, error);
    if (!page) {
        err << "qmr-docgen: " << source << ": " << error << "\n";
        return false;
    }
    // Reached only after the page assembled fully, so a bad marker leaves any existing output
    // untouched.
    if (!writeFileAtomic(output, *page, &reason)) {
        err << "qmr-docgen: cannot write " << output << ": " << reason << "\n";
        return false;
    }
    return true;
}

}  // namespace qmr
