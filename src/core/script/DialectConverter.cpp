// Converting scripts between plain Lua and the dialect in one pass over the scanner's tokens.
#include "script/DialectConverter.h"

#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "shared/DialectKeywords.h"
#include "shared/DialectScanner.h"

namespace qmr {
namespace {

/// One of Lua's keywords and the dialect word written for it (its first row).
struct LuaWord {
    std::string_view lua;
    std::string_view dialect;
};

/// Slot of an ASCII name in the Lua keyword index: its first and last byte and its length.
constexpr std::size_t luaSlotOf(std::string_view word) {
    return (static_cast<unsigned char>(word.front()) + static_cast<unsigned char>(word.back()) +
            word.size() * 8u) & 63u;
}

struct LuaIndex {
    LuaWord slot[64] = {};
    bool apart = true;
    constexpr LuaIndex() {
        for (std::size_t row = 0; row < std::size(kDialectKeywords); ++row) {
            const DialectKeyword& k = kDialectKeywords[row];
            if (k.lua.empty()) continue;
            LuaWord& s = slot[luaSlotOf(k.lua)];
            if (s.lua == k.lua) continue;  // a later row of the same keyword
            if (!s.lua.empty()) apart = false;
            s = {k.lua, k.word};
        }
    }
};
constexpr LuaIndex kLuaIndex;
static_assert(kLuaIndex.apart, "Lua's keywords must take different slots");

/// The dialect word for an ASCII name that is one of Lua's keywords, else "".
inline std::string_view dialectWordOf(std::string_view name) {
    if (name.size() < 2 || name.size() > 8) return {};
    const LuaWord& w = kLuaIndex.slot[luaSlotOf(name)];
    return w.lua == name ? w.dialect : std::string_view();
}

/// 1-based line of byte `pos`, counting CR LF, a lone CR and a lone LF as one break each.
int lineAt(std::string_view text, std::size_t pos) {
    int line = 1;
    for (std::size_t i = 0; i < pos && i < text.size(); ++i) {
        if (text[i] == '\n') ++line;
        else if (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')) ++line;
    }
    return line;
}

/// The closing bracket of a long string or comment of `level` ("]==]").
std::string closingBracket(std::uint32_t level) { return "]" + std::string(level, '=') + "]"; }

/// Names to rename going to the dialect: each colliding name and its new spelling.
using Renames = std::unordered_map<std::string_view, std::string>;

/// The dialect words used as names in `text`, each with a spelling taken by no name of the
/// file, no other new spelling and no keyword.
Renames planRenames(std::string_view text, std::vector<RenamedName>& renamed) {
    std::unordered_set<std::string_view> names;
    std::vector<std::string_view> colliding;
    DialectScanner scanner(text);
    Token token{};
    while (scanner.next(token)) {
        if (token.kind != TokenKind::Name) continue;
        const std::string_view name = text.substr(token.begin, token.end - token.begin);
        if (names.insert(name).second && static_cast<unsigned char>(name[0]) >= 0x80 &&
            !reservedLuaKeyword(name).empty())
            colliding.push_back(name);
    }
    Renames renames;
    std::unordered_set<std::string> taken;
    for (std::string_view name : colliding) {
        std::string to(name);
        do to += '_';
        while (names.count(to) || taken.count(to) || findDialectKeyword(to));
        taken.insert(to);
        renamed.push_back({std::string(name), to});
        renames.emplace(name, std::move(to));
    }
    return renames;
}

/// The conversion pass. With `renames` null it stops at the first name that needs renaming
/// and returns false (the caller plans the renames and runs it again).
bool convertPass(std::string_view s, ConvertDirection direction, const Renames* renames, ConvertResult& result) {
    std::string& out = result.text;
    out.clear();
    out.reserve(s.size() + s.size() / 8);
    DialectScanner scanner(s);
    Token token{};
    std::size_t copied = 0;  // s[copied, token.begin) is still to be copied
    const bool toDialect = direction == ConvertDirection::ToDialect;
    while (scanner.next(token)) {
        if (token.kind == TokenKind::String && scanner.stringCutOff()) {
            result.faultLine = lineAt(s, token.begin);
            result.message = "文本没有结束，缺少后引号";
            return true;
        }
        if (token.kind != TokenKind::Name) continue;
        const std::string_view name = s.substr(token.begin, token.end - token.begin);
        std::string_view to;
        if (static_cast<unsigned char>(name[0]) < 0x80) {
            // Lua's keywords stay keywords in the dialect: going to Lua they are kept.
            if (toDialect) to = dialectWordOf(name);
            if (to.empty() || to == name) continue;
        } else {
            to = reservedLuaKeyword(name);
            if (to.empty()) continue;
            if (toDialect) {
                if (!renames) return false;
                to = renames->at(name);
            }
        }
        out.append(s.data() + copied, token.begin - copied);
        out.append(to);
        copied = token.end;
    }
    const ScanState open = scanner.state();
    if (!open.isCode() && !open.isTextStart()) {
        result.faultLine = lineAt(s, token.begin);
        result.message = open.isQuoted()        ? "文本没有结束，缺少后引号"
                         : open.isLongComment() ? "长注释没有结束，缺少 '" + closingBracket(open.level()) + "'"
                                                : "长文本没有结束，缺少 '" + closingBracket(open.level()) + "'";
        return true;
    }
    out.append(s.data() + copied, s.size() - copied);
    result.ok = true;
    return true;
}

}  // namespace

ConvertResult convertScript(std::string_view text, ConvertDirection direction) {
    ConvertResult result;
    if (!text.empty() && text[0] == '\x1b') {
        result.ok = true;
        result.text = std::string(text);
        return result;
    }
    if (convertPass(text, direction, nullptr, result)) {
        if (!result.ok) result.text.clear();
        return result;
    }
    // Rare: a name is a dialect word. Plan the new spellings over the whole file, then convert again.
    const Renames renames = planRenames(text, result.renamed);
    convertPass(text, direction, &renames, result);
    if (!result.ok) result.text.clear();
    return result;
}

}  // namespace qmr
