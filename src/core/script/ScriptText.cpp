// Script text helpers.
#include "script/ScriptText.h"

namespace qmr {

std::string cleanPunctuation(std::string_view text) {
    static constexpr std::pair<std::string_view, std::string_view> rules[] = {
        {"＋", "+"}, {"－", "-"}, {"＝", "="}, {"“", "\""}, {"”", "\""}, {"（", "("}, {"）", ")"}};
    std::string out(text);
    for (const auto& [from, to] : rules) {
        std::string next;
        next.reserve(out.size());
        std::size_t start = 0;
        for (std::size_t at = out.find(from); at != std::string::npos; at = out.find(from, start)) {
            next.append(out, start, at - start);
            next.append(to);
            start = at + from.size();
        }
        next.append(out, start, std::string::npos);
        out = std::move(next);
    }
    return out;
}

std::string_view trimSpaces(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

std::string fileNameOf(std::string_view path) {
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace qmr
