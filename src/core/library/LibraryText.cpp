// Display texts of library commands.
#include "library/LibraryText.h"

#include "library/LibraryFile.h"
#include "script/ScriptText.h"

namespace qmr {
namespace {

struct Rule {
    std::string_view from, to;
};

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Each rule runs over the output of the one before it, so the order of a rules table decides what
// later rules see.
template <std::size_t N>
std::string applyRules(std::string_view text, const Rule (&rules)[N], bool ignoreCase) {
    std::string out(text);
    for (const Rule& r : rules) out = replaceAll(out, r.from, r.to, ignoreCase);
    return out;
}

}  // namespace

// Scans left to right and tries a match at each position. On a hit it appends `to` and jumps past
// the match, so matches never overlap and inserted text is never searched again: "aaa" with from
// "aa" gives `to` followed by "a". An empty `from` returns the text unchanged.
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to,
                       bool ignoreCase) {
    if (from.empty()) return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        // A match is impossible once fewer than `from.size()` bytes remain, so the tail is copied
        // byte by byte.
        bool hit = i + from.size() <= text.size();
        for (std::size_t k = 0; hit && k < from.size(); ++k)
            hit = ignoreCase ? lower(text[i + k]) == lower(from[k]) : text[i + k] == from[k];
        if (hit) {
            out.append(to);
            i += from.size();
        } else {
            out.push_back(text[i++]);
        }
    }
    return out;
}

std::string treeParameterText(std::string_view parameters) {
    static constexpr Rule rules[] = {{"n", "[无参数] "}, {"s", "[文本型] "}, {"i", "[数值型] "},
                                     {"b", "[逻辑型] "}, {"t", "[数组型] "}, {"○", " [可空]"}};
    // With ignoreCase true, "S" and "s" both become "[文本型] ", and so does any matching letter
    // inside a parameter name.
    return applyRules(parameters, rules, true);
}

std::string treeReturnText(std::string_view returns) {
    static constexpr Rule rules[] = {{"s", "[文本型] "}, {"i", "[数值型] "}, {"b", "[逻辑型] "},
                                     {"n", "[无返回值] "}, {"t", "[数组型] "}};
    return applyRules(returns, rules, true);
}

std::string commandHelpText(const LibraryCommand& c) {
    return "命令名：" + c.name + "\r\n参  数：" + treeParameterText(c.parameters) + "\r\n返回值：" +
           treeReturnText(c.returns) + "\r\n备  注：" + c.remark + "\r\n";
}

std::string viewerParameterText(std::string_view parameters) {
    static constexpr Rule rules[] = {{"n", "[无参数]"},   {"s", "[文本型] "}, {"i", "[数值型] "},
                                     {"b", "[逻辑型] "}, {"t", "[数组型] "}, {"○", " [可空] "},
                                     {",", "\r\n"}};
    // The line breaks are added before the rules run, and the "," rule turns each separator into
    // another break. With case kept, "s x,i y" gives "\r\n[文本型]  x\r\n[数值型]  y\r\n".
    return applyRules("\r\n" + std::string(parameters) + "\r\n", rules, false);
}

std::string viewerReturnText(std::string_view returns) {
    static constexpr Rule rules[] = {{"s", "[文本型]"}, {"i", "[数值型]"}, {"b", "[逻辑型]"},
                                     {"n", "[无返回值]"}, {"t", "[数组型] "}};
    return applyRules(returns, rules, false);
}

std::string viewerCommandText(const LibraryCommand& c) {
    return "命令名：" + c.name + "\r\n\r\n参  数：" + viewerParameterText(c.parameters) +
           "\r\n返回值：" + viewerReturnText(c.returns) + "\r\n\r\n备  注：" + c.remark + "\r\n";
}

std::string viewerInfoText(const LibraryFile& library) {
    return "库名：" + library.name + "\r\n版本：" + library.version + "\r\n备注：\r\n" +
           remarkText(library.remark) + "\r\n";
}

// The item limit named in the notice is `kMaxGroupItems`, the same bound the parser uses to decide
// `groupsShownOnce`.
std::string groupsShownOnceText(const LibraryFile& library) {
    return "支持库 " + fileNameOf(library.path) + " 的分组被其他分组的命令反复隔开，全部展开将超过 " +
           std::to_string(kMaxGroupItems) + " 项，每个分组只显示一次";
}

// Only the two characters backslash and lower-case n are replaced. A real line break already in
// the remark stays as it is.
std::string remarkText(std::string_view remark) { return replaceAll(remark, "\\n", "\r\n"); }

}  // namespace qmr
