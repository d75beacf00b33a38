// Writing the reference page: dialect keywords, library header, classes, methods, constants.
#include "LibraryReference.h"

#include <charconv>
#include <cstdio>
#include <ostream>

#include "GuidePage.h"

#include "dialect/Dialect.h"
#include "library/LibraryFile.h"
#include "library/LibraryText.h"
#include "shared/Codec.h"
#include "shared/DialectKeywords.h"
#include "shared/Files.h"
#include "shared/Colour.h"
#include "script/SharedPatterns.h"

namespace qmr {
namespace {

/// A short example for each Lua keyword that a dialect word stands for.
struct KeywordExample {
    // lua is matched against DialectKeyword::lua; example is shown escaped inside <code>.
    std::string_view lua, example;
};
// The lookup in appendKeywords does not stop at the first hit, so a later entry with the same Lua
// word would win. A keyword with no entry gets an empty example cell.
constexpr KeywordExample kKeywordExamples[] = {
    {"and", "如果 x > 0 且 y > 0 则 打印(\"第一象限\") 结束"},
    {"break", "循环首 i = 1, 10 执行 如果 i > 3 则 停止 结束 结束"},
    {"else", "如果 分数 >= 60 则 打印(\"及格\") 否则 打印(\"重考\") 结束"},
    {"elseif", "如果 a > b 则 返回 a 再如果 a < b 则 返回 b 结束"},
    {"end", "函数 加一(n) 返回 n + 1 结束"},
    {"false", "局部 暂停 = 假"},
    {"for", "循环首 i = 1, 10 执行 打印(i) 结束"},
    {"if", "如果 生命 <= 0 则 结束游戏() 结束"},
    {"in", "循环首 名, 值 in pairs(表) 执行 打印(名, 值) 结束"},
    {"local", "局部 速度 = 5"},
    {"nil", "如果 目标 == 空 则 返回 结束"},
    {"not", "如果 not 暂停 则 移动() 结束"},
    {"or", "局部 名字 = 名字 或 \"无名\""},
    {"repeat", "重复 n = n + 1 直到 n >= 3"},
    {"return", "函数 面积(宽, 高) 返回 宽 * 高 结束"},
    {"then", "如果 按下 则 跳起() 结束"},
    {"true", "局部 存活 = 真"},
    {"until", "重复 n = n * 2 直到 n > 100"},
    {"while", "判断首 生命 > 0 执行 生命 = 生命 - 1 结束"},
    {"do", "执行 局部 临时 = 1 结束"},
    {"function", "函数 问好(名字) 打印(\"你好，\" .. 名字) 结束"},
};

// Shown beside its own translation from kel::translateDialect, so this text must stay valid
// dialect.
constexpr std::string_view kWholeExample =
    "局部 分数表 = { 88, 95, 59 }\n"
    "\n"
    "函数 等级(分数)\n"
    "    如果 分数 >= 90 则\n"
    "        返回 \"优\"\n"
    "    再如果 分数 >= 60 则\n"
    "        返回 \"良\"\n"
    "    否则\n"
    "        返回 \"差\"\n"
    "    结束\n"
    "结束\n"
    "\n"
    "函数 入口()\n"
    "    循环首 i, 分数 in ipairs(分数表) 执行\n"
    "        打印(\"第\" .. i .. \"位：\" .. 等级(分数))\n"
    "    结束\n"
    "结束";

// Placed verbatim inside <style>. The classes (.pair, .command, .type, .optional, .constant,
// .value, .topic, .swatch) are the ones the HTML below emits.
constexpr std::string_view kStyle = R"(
  body { font-family: "WenQuanYi Micro Hei", "Noto Sans CJK SC", sans-serif; max-width: 60em; margin: 2em auto;
         padding: 0 1em; color: #1f2a37; line-height: 1.6; background: #f5f7f8; }
  h1 { color: #1f3b57; border-bottom: 3px solid #2a8c82; padding-bottom: .3em; }
  h2 { color: #2a8c82; margin-top: 2em; border-bottom: 1px solid #c9d3d8; }
  h3 { color: #1f3b57; margin-top: 1.6em; }
  nav ul { columns: 2; }
  table { border-collapse: collapse; margin: .6em 0; background: #fff; }
  td, th { border: 1px solid #c9d3d8; padding: .25em .6em; text-align: left; vertical-align: top; }
  th { background: #e2ebee; }
  code, pre { font-family: "Noto Sans Mono CJK SC", "WenQuanYi Micro Hei Mono", monospace;
              background: #e8eef0; border-radius: 4px; padding: .1em .3em; }
  pre { padding: .8em 1em; overflow-x: auto; margin: 0; }
  .pair { display: flex; gap: 1em; flex-wrap: wrap; }
  .pair > div { flex: 1; min-width: 28em; }
  .command { background: #fff; border: 1px solid #c9d3d8; border-left: 4px solid #2a8c82;
             border-radius: 4px; padding: .5em 1em; margin: .8em 0; }
  .command h4 { margin: .2em 0 .4em; font-size: 1.05em; }
  .command p { margin: .3em 0; }
  .type { color: #2a6c9c; }
  .optional { color: #a0522d; }
  .constants { margin: .5em 0; }
  .constant { display: inline-block; width: 18em; padding: .15em .3em; margin: 0 .3em .3em 0; background: #fff;
              border: 1px solid #dbe3e6; border-radius: 4px; white-space: nowrap; overflow: hidden;
              text-overflow: ellipsis; vertical-align: top; }
  .value { color: #5a6b78; font-size: .9em; }
  .topic { color: #5a6b78; }
  .swatch { display: inline-block; width: 1.6em; height: 1.1em; border: 1px solid #555;
            vertical-align: middle; }
)";

std::string escape(std::string_view text) { return escapeHtml(text); }

/// A remark as HTML: escaped, each backslash-n pair a line break.
std::string remarkHtml(std::string_view remark) { return replaceAll(escape(remark), "\\n", "<br>"); }

// Only s, i, b and t in either case; 'n' is not a type letter and is handled as "none" by the
// callers.
bool isTypeLetter(char c) {
    switch (c) {
    case 's': case 'S': case 'i': case 'I': case 'b': case 'B': case 't': case 'T': return true;
    default: return false;
    }
}

std::string trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return std::string(text);
}

/// The workstation's display text of one type letter, without its trailing space.
std::string typeLabel(std::string (*display)(std::string_view), char letter) {
    // The view points at the local copy of letter, so it is valid only during the call to display.
    return trimmed(display(std::string_view(&letter, 1)));
}

// The signature brackets optional parameters. With no parameters, the label the workstation gives
// 'n' replaces the table. A guide link follows only when guideTopicOf finds a topic for this group
// and command name.
std::string commandHtml(const LibraryCommand& c, std::string_view group) {
    const auto parameters = referenceParameters(c.parameters);
    std::string signature = escape(c.name) + "(";
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        if (i) signature += ", ";
        const std::string name = escape(parameters[i].name);
        signature += parameters[i].optional ? "<span class=\"optional\">[" + name + "]</span>" : name;
    }
    signature += ")";

    std::string html = "<div class=\"command\">\n<h4><code>" + signature + "</code></h4>\n";
    if (!c.remark.empty()) html += "<p>" + remarkHtml(c.remark) + "</p>\n";
    if (parameters.empty()) {
        html += "<p>参数：" + escape(typeLabel(treeParameterText, 'n')) + "</p>\n";
    } else {
        html += "<table>\n<tr><th>参数</th><th>类型</th><th>可空</th></tr>\n";
        for (const ReferenceParameter& p : parameters)
            html += "<tr><td>" + escape(p.name) + "</td><td class=\"type\">" + escape(p.type) + "</td><td>" +
                    (p.optional ? "<span class=\"optional\">可空</span>" : "") + "</td></tr>\n";
        html += "</table>\n";
    }
    html += "<p>返回值：" + escape(referenceReturn(c.returns)) + "</p>\n";
    // Ungrouped commands pass an empty group, which no topic rule carries, so they never get a
    // link.
    if (const GuideTopic* topic = guideTopicOf(group, c.name))
        html += "<p class=\"topic\">入门讲解：<a href=\"" + std::string(topic->file) + "\">" +
                std::string(topic->title) + "</a></p>\n";
    html += "</div>\n";
    return html;
}

/// Each group once, at the place it first opens.
std::vector<const LibraryGroup*> distinctGroups(const std::vector<LibraryGroup>& groups) {
    std::vector<const LibraryGroup*> out;
    for (const LibraryGroup& g : groups) {
        bool seen = false;
        for (const LibraryGroup* o : out) seen = seen || (o->name == g.name && o->kind == g.kind);
        if (!seen) out.push_back(&g);
    }
    return out;
}

// Alpha becomes a 0..1 fraction with three decimals: alpha 128 gives 0.502.
std::string colourCss(std::uint32_t argb) {
    const ColourParts p = colourParts(static_cast<int>(argb));
    char text[48];
    std::snprintf(text, sizeof text, "rgba(%d, %d, %d, %.3f)", p.red, p.green, p.blue, p.alpha / 255.0);
    return text;
}

// Same a, r, g, b order as the four-part form colourOfValue accepts, so the shown text reads back
// as the same colour.
std::string componentsText(std::uint32_t argb) {
    const ColourParts p = colourParts(static_cast<int>(argb));
    char text[40];
    std::snprintf(text, sizeof text, "%d, %d, %d, %d", p.alpha, p.red, p.green, p.blue);
    return text;
}

/// The value of constant `i` ("" for a library built without values).
std::string valueOf(const LibraryFile& library, std::size_t i) {
    // Guards the index because constantValues may be shorter than constants.
    return i < library.constantValues.size() ? library.constantValues[i] : std::string();
}

/// A group of constants is a group of colours when its name (or, without a prefix,
/// each constant's name) speaks of colour ("色") and every value reads as one.
bool isColourGroup(const LibraryFile& library, const ConstantGroup& group) {
    // Every member must both name colour and parse as a colour, or the group is plain. An empty
    // group is never a colour group.
    for (std::size_t i : group.members) {
        const std::string& name = group.prefix.empty() ? library.constants[i] : group.prefix;
        if (name.find("色") == std::string::npos || !colourOfValue(valueOf(library, i))) return false;
    }
    return !group.members.empty();
}

void appendKeywords(std::string& html) {
    html += "<h2 id=\"keywords\">方言关键字</h2>\n"
            "<p>脚本是 Lua 5.1（LuaJIT），保留字另有中文写法；英文写法同样有效，普通 Lua 代码可以直接运行。"
            "关键字只在作为完整名字时生效（<code>如果a</code> 是一个名字），字符串和注释中的文字不受影响。</p>\n"
            "<table>\n<tr><th>方言</th><th>Lua</th><th>示例</th></tr>\n";
    for (std::size_t row = 0; row < keywords_detail::kRows; ++row) {
        const DialectKeyword& k = kDialectKeywords[row];
        // Skips rows with no Lua word and rows for which keywords_detail::isFirstRow is false.
        if (k.lua.empty() || !keywords_detail::isFirstRow(row)) continue;
        std::string_view example;
        for (const KeywordExample& e : kKeywordExamples)
            if (e.lua == k.lua) example = e.example;
        html += "<tr><td><code>" + escape(k.word) + "</code></td><td><code>" + escape(k.lua) + "</code></td><td>" +
                (example.empty() ? std::string() : "<code>" + escape(example) + "</code>") + "</td></tr>\n";
    }
    html += "</table>\n<h3>完整的例子</h3>\n<p>左边是方言，右边是引擎运行它时看到的 Lua：</p>\n"
            "<div class=\"pair\">\n<div><pre>" + escape(kWholeExample) + "</pre></div>\n<div><pre>" +
            escape(kel::translateDialect(kWholeExample)) + "</pre></div>\n</div>\n";
}

}  // namespace

// "s名字, ○i次数" gives 名字 with the s type label, then 次数 with the i label, marked optional.
std::vector<ReferenceParameter> referenceParameters(std::string_view parameters) {
    std::vector<ReferenceParameter> out;
    const std::string list = trimmed(parameters);
    // An empty list or a lone "n" means no parameters, not a parameter named n.
    if (list.empty() || list == "n" || list == "N") return out;
    for (std::string_view piece : splitPieces(list, ',')) {
        ReferenceParameter p;
        std::string text = trimmed(piece);
        // "○" is removed wherever it stands in the piece, not only at its start.
        if (text.find("○") != std::string::npos) {
            p.optional = true;
            text = trimmed(replaceAll(text, "○", ""));
        }
        // size() counts bytes and must exceed 1, so a lone letter such as "s" stays the name
        // instead of becoming a type.
        if (text.size() > 1 && isTypeLetter(text[0])) {
            p.type = typeLabel(treeParameterText, text[0]);
            text = trimmed(std::string_view(text).substr(1));
        }
        p.name = text;
        out.push_back(std::move(p));
    }
    return out;
}

// "i 分数" gives the i return label, a space, then "分数". Text that does not start with a type letter
// is returned trimmed but otherwise unchanged.
std::string referenceReturn(std::string_view returns) {
    const std::string text = trimmed(returns);
    if (text.empty() || text == "n" || text == "N") return typeLabel(treeReturnText, 'n');
    if (text.size() > 1 && isTypeLetter(text[0]))
        return typeLabel(treeReturnText, text[0]) + " " + trimmed(std::string_view(text).substr(1));
    return text;
}

// Tries three forms in order: four comma parts, then "0x" hex, then decimal.
std::optional<std::uint32_t> colourOfValue(std::string_view value) {
    const std::string text = trimmed(value);
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (text.empty()) return std::nullopt;
    if (text.find(',') != std::string::npos) {
        std::uint32_t argb = 0;
        const auto parts = splitPieces(text, ',');
        // Exactly four parts, each folded in high byte first: "255,255,0,0" gives 0xFFFF0000.
        if (parts.size() != 4) return std::nullopt;
        for (std::string_view part : parts) {
            const std::string c = trimmed(part);
            unsigned component = 0;
            const auto [end, error] = std::from_chars(c.data(), c.data() + c.size(), component);
            // Each part must be a whole 0..255 decimal with nothing after it; a sign or any extra
            // text fails.
            if (error != std::errc() || end != c.data() + c.size() || c.empty() || component > 255)
                return std::nullopt;
            argb = (argb << 8) | component;
        }
        return argb;
    }
    // A bare "0x" is too short for this branch and then fails the decimal parse at 'x'.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        std::uint32_t argb = 0;
        // The number must fit 32 bits, or from_chars reports out of range and the result is
        // nullopt.
        const auto [end, error] = std::from_chars(first + 2, last, argb, 16);
        if (error != std::errc() || end != last) return std::nullopt;
        return argb;
    }
    long long number = 0;
    const auto [end, error] = std::from_chars(first, last, number);
    // Accepts the signed and the unsigned 32-bit range; a negative value wraps on the cast, so
    // -16777216 gives 0xFF000000.
    if (error != std::errc() || end != last || number < -2147483648LL || number > 4294967295LL)
        return std::nullopt;
    return static_cast<std::uint32_t>(number);
}

// "颜色_红", "颜色_蓝", "最大值" give group "颜色" with {0, 1}, then group "" with {2}. A name starting with
// '_' also falls in the empty-prefix group.
std::vector<ConstantGroup> constantGroups(const LibraryFile& library) {
    std::vector<ConstantGroup> groups;
    for (std::size_t i = 0; i < library.constants.size(); ++i) {
        const std::string& name = library.constants[i];
        const std::size_t cut = name.find('_');
        // cut == 0 sends a leading underscore to the empty prefix instead of making an empty-named
        // group of its own.
        const std::string prefix = cut == std::string::npos || cut == 0 ? std::string() : name.substr(0, cut);
        ConstantGroup* group = nullptr;
        for (ConstantGroup& g : groups)
            if (g.prefix == prefix) group = &g;
        if (!group) group = &groups.emplace_back(ConstantGroup{prefix, {}});
        group->members.push_back(i);
    }
    return groups;
}

// The title falls back to 支持库 when the library has no name. Commands of kind "0" or "1" appear
// only under their class or method group; any other kind goes under 其他命令.
std::string libraryReferenceHtml(const LibraryFile& library) {
    const std::string title = library.name.empty() ? std::string("支持库") : library.name;
    const auto classes = distinctGroups(library.classGroups);
    const auto methods = distinctGroups(library.methodGroups);
    const auto constants = constantGroups(library);
    std::vector<const LibraryCommand*> ungrouped;
    for (const LibraryCommand& c : library.commands)
        if (c.kind != "0" && c.kind != "1") ungrouped.push_back(&c);

    std::string html = "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
                       escape(title) + " 参考手册</title>\n<style>" + std::string(kStyle) +
                       "</style>\n</head>\n<body>\n<h1>" + escape(title) + " 参考手册</h1>\n"
                       "<p>本页在构建程序时由支持库的声明生成，与随程序提供的支持库一致。"
                       "第一次写游戏，先看<a href=\"guide.html\">墨羽入门</a>；命令下面的“入门讲解”通向讲解它的一页。</p>\n";

    html += "<nav>\n<h2>目录</h2>\n<ul>\n<li><a href=\"#keywords\">方言关键字</a></li>\n"
            "<li><a href=\"#library\">库信息</a></li>\n";
    // Anchors are numbered by position in the distinct lists, matching the ids written for the
    // headings further down.
    for (std::size_t i = 0; i < classes.size(); ++i)
        html += "<li><a href=\"#class-" + std::to_string(i) + "\">类 " + escape(classes[i]->name) + "</a></li>\n";
    for (std::size_t i = 0; i < methods.size(); ++i)
        html += "<li><a href=\"#methods-" + std::to_string(i) + "\">" + escape(methods[i]->name) + "</a></li>\n";
    if (!ungrouped.empty()) html += "<li><a href=\"#other\">其他命令</a></li>\n";
    if (!constants.empty()) html += "<li><a href=\"#constants\">公开常量</a></li>\n";
    html += "</ul>\n</nav>\n";

    appendKeywords(html);

    html += "<h2 id=\"library\">库信息</h2>\n<table>\n<tr><th>名称</th><td>" + escape(library.name) +
            "</td></tr>\n<tr><th>版本</th><td>" + escape(library.version) + "</td></tr>\n<tr><th>备注</th><td>" +
            remarkHtml(library.remark) + "</td></tr>\n</table>\n";

    if (!classes.empty()) html += "<h2 id=\"classes\">数据类型</h2>\n";
    for (std::size_t i = 0; i < classes.size(); ++i) {
        html += "<h3 id=\"class-" + std::to_string(i) + "\">类 " + escape(classes[i]->name) + "</h3>\n";
        // Each command gets its group's name so commandHtml can find the guide page for it.
        for (const LibraryCommand* c : library.commandsOf(*classes[i])) html += commandHtml(*c, classes[i]->name);
    }
    if (!methods.empty()) html += "<h2 id=\"method-groups\">方法</h2>\n";
    for (std::size_t i = 0; i < methods.size(); ++i) {
        html += "<h3 id=\"methods-" + std::to_string(i) + "\">" + escape(methods[i]->name) + "</h3>\n";
        for (const LibraryCommand* c : library.commandsOf(*methods[i])) html += commandHtml(*c, methods[i]->name);
    }
    if (!ungrouped.empty()) {
        html += "<h2 id=\"other\">其他命令</h2>\n";
        for (const LibraryCommand* c : ungrouped) html += commandHtml(*c, {});
    }

    if (!constants.empty()) html += "<h2 id=\"constants\">公开常量</h2>\n";
    for (const ConstantGroup& group : constants) {
        const bool colours = isColourGroup(library, group);
        // The heading shows the shared prefix with "_…", or 其他常量 for names without one.
        html += "<h3>" + (group.prefix.empty() ? std::string("其他常量") : escape(group.prefix) + "_…") + "</h3>\n";
        html += "<div class=\"constants\">\n";
        for (std::size_t i : group.members) {
            const std::string value = valueOf(library, i);
            html += "<div class=\"constant\">";
            if (colours) {
                // colours is true only when isColourGroup parsed every member's value, so the
                // optional holds a value here.
                const std::uint32_t argb = *colourOfValue(value);
                html += "<span class=\"swatch\" style=\"background: " + colourCss(argb) + "\"></span> ";
            }
            html += "<code>" + escape(library.constants[i]) + "</code> <span class=\"value\">" + escape(value);
            if (colours) html += "（" + componentsText(*colourOfValue(value)) + "）";
            html += "</span></div>\n";
        }
        html += "</div>\n";
    }
    html += "</body>\n</html>\n";
    return html;
}

// The patterns are compiled before ParseLibrary uses them. Only a read or write failure returns
// false; the parse result is rendered as it is.
bool writeLibraryReference(const std::string& source, const std::string& output, std::ostream& err) {
    std::string reason;
    const auto bytes = readFileBytes(source, &reason);
    if (!bytes) {
        err << "qmr-docgen: cannot read " << source << ": " << reason << "\n";
        return false;
    }
    SharedPatterns patterns;
    patterns.compile();
    const LibraryFile library = ParseLibrary(source, decodeText(*bytes).text, patterns, Utf8::Valid);
    if (!writeFileAtomic(output, libraryReferenceHtml(library), &reason)) {
        err << "qmr-docgen: cannot write " << output << ": " << reason << "\n";
        return false;
    }
    return true;
}

}  // namespace qmr
