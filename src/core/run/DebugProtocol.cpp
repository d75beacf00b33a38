// Encoding and decoding the debug channel's messages.
#include "run/DebugProtocol.h"

#include <array>
#include <charconv>
#include <utility>

namespace qmr {
namespace {

/// Each request kind and the word that names it on the channel.
constexpr std::array<std::pair<DebugRequest::Kind, const char*>, 12> kRequestWords{{
    {DebugRequest::Kind::Break, "break"},
    {DebugRequest::Kind::Unbreak, "unbreak"},
    {DebugRequest::Kind::Go, "go"},
    {DebugRequest::Kind::Continue, "continue"},
    {DebugRequest::Kind::StepOver, "next"},
    {DebugRequest::Kind::StepInto, "step"},
    {DebugRequest::Kind::StepOut, "out"},
    {DebugRequest::Kind::Pause, "pause"},
    {DebugRequest::Kind::Stack, "stack"},
    {DebugRequest::Kind::Variables, "vars"},
    {DebugRequest::Kind::Evaluate, "eval"},
    {DebugRequest::Kind::Reload, "reload"},
}};

// Each event kind and the word that names it; encodeEvent writes the word as the first field and
// decodeEvent accepts only these words there.
constexpr std::array<std::pair<DebugEvent::Kind, const char*>, 6> kEventWords{{
    {DebugEvent::Kind::Stopped, "stopped"},
    {DebugEvent::Kind::Running, "running"},
    {DebugEvent::Kind::Frame, "frame"},
    {DebugEvent::Kind::Variable, "var"},
    {DebugEvent::Kind::Result, "result"},
    {DebugEvent::Kind::Done, "done"},
}};

// The word for each stop reason, carried as the third field of a Stopped event.
constexpr std::array<std::pair<StopReason, const char*>, 4> kReasonWords{{
    {StopReason::Breakpoint, "breakpoint"},
    {StopReason::Step, "step"},
    {StopReason::Pause, "pause"},
    {StopReason::Error, "error"},
}};

// The word for each variable scope, carried as the third field of a Variables request.
constexpr std::array<std::pair<VariableScope, const char*>, 4> kScopeWords{{
    {VariableScope::Locals, "locals"},
    {VariableScope::Upvalues, "upvalues"},
    {VariableScope::Globals, "globals"},
    {VariableScope::Table, "table"},
}};

// Linear search; a value missing from the table gives "", and since no table word is empty,
// valueOf never turns that field back into a kind.
template <class T, std::size_t N>
const char* wordOf(const std::array<std::pair<T, const char*>, N>& words, T value) {
    for (const auto& [v, word] : words)
        if (v == value) return word;
    return "";
}

// Exact, case-sensitive match; on false `value` is left as it was.
template <class T, std::size_t N>
bool valueOf(const std::array<std::pair<T, const char*>, N>& words, const std::string& word, T& value) {
    for (const auto& [v, w] : words)
        if (word == w) {
            value = v;
            return true;
        }
    return false;
}

// The whole text must be a decimal int: from_chars accepts a leading '-' (so "-1" gives -1) but
// not '+' or spaces, "12x" fails because `end` stops before the x, and an out-of-range number
// fails with result_out_of_range.
bool number(const std::string& text, int& value) {
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// Escaping keeps raw line feeds out of every field, so the single "\n" added here is the only line
// break in a message.
std::string line(const std::vector<std::string>& fields) { return joinFields(fields) + "\n"; }

}  // namespace

// Example: the text a<TAB>b becomes the four characters a, backslash, t, b; the reserve is only a
// lower bound, as escapes add a byte each.
std::string escapeField(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '\t') out += "\\t";
        else if (c == '\n') out += "\\n";
        else if (c == '\\') out += "\\\\";
        else out += c;
    }
    return out;
}

std::string unescapeField(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        const char c = field[i];
        const char next = i + 1 < field.size() ? field[i + 1] : '\0';
        // Pairs are consumed left to right: backslash, backslash, n decodes to a backslash
        // followed by n, not a line feed. A trailing backslash sees '\0' as next and is kept.
        if (c == '\\' && (next == 't' || next == 'n' || next == '\\')) {
            out += next == 't' ? '\t' : next == 'n' ? '\n' : '\\';
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

// Splits on raw tabs before unescaping, so escaped tabs stay inside their field; n tabs give n+1
// fields, an empty line gives one empty field and a trailing tab a final empty field.
std::vector<std::string> splitFields(std::string_view line) {
    std::vector<std::string> fields;
    for (std::size_t from = 0;;) {
        const std::size_t tab = line.find('\t', from);
        // For the last field `tab` is npos, which substr takes as "to the end".
        fields.push_back(unescapeField(line.substr(from, tab == std::string_view::npos ? tab : tab - from)));
        if (tab == std::string_view::npos) return fields;
        from = tab + 1;
    }
}

// The inverse of splitFields; an empty vector gives "", which splits back into one empty field,
// not none.
std::string joinFields(const std::vector<std::string>& fields) {
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) out += '\t';
        out += escapeField(fields[i]);
    }
    return out;
}

std::string encodeRequest(const DebugRequest& r) {
    using K = DebugRequest::Kind;
    std::vector<std::string> f{wordOf(kRequestWords, r.kind), std::to_string(r.id)};
    switch (r.kind) {
        case K::Break:
            f.insert(f.end(), {r.breakpoint.path, std::to_string(r.breakpoint.line), r.breakpoint.enabled ? "1" : "0",
                               std::to_string(r.breakpoint.hitCount), r.breakpoint.condition});
            break;
        case K::Unbreak: f.insert(f.end(), {r.breakpoint.path, std::to_string(r.breakpoint.line)}); break;
        case K::Variables:
            f.insert(f.end(), {wordOf(kScopeWords, r.scope), std::to_string(r.frame), std::to_string(r.ref),
                               std::to_string(r.offset)});
            break;
        case K::Evaluate: f.insert(f.end(), {std::to_string(r.frame), r.code}); break;
        case K::Reload: f.push_back(r.path); break;
        default: break;
    }
    return line(f);
}

std::optional<DebugRequest> decodeRequest(std::string_view text) {
    using K = DebugRequest::Kind;
    const std::vector<std::string> f = splitFields(text);
    DebugRequest r;
    // The kind word and a numeric id are checked before any kind-specific field is read.
    if (f.size() < 2 || !valueOf(kRequestWords, f[0], r.kind) || !number(f[1], r.id)) return std::nullopt;
    // `need` demands an exact field count, so a line with extra trailing fields is rejected as
    // well as one with too few.
    const auto need = [&](std::size_t count) { return f.size() == 2 + count; };
    switch (r.kind) {
        case K::Break: {
            int hits = 0;
            // `enabled` must be exactly "0" or "1" and the hit count not negative; the path and
            // the condition are free text.
            if (!need(5) || !number(f[3], r.breakpoint.line) || (f[4] != "0" && f[4] != "1") || !number(f[5], hits) ||
                hits < 0)
                return std::nullopt;
            r.breakpoint.path = f[2];
            r.breakpoint.enabled = f[4] == "1";
            r.breakpoint.hitCount = hits;
            r.breakpoint.condition = f[6];
            return r;
        }
        case K::Unbreak:
            if (!need(2) || !number(f[3], r.breakpoint.line)) return std::nullopt;
            r.breakpoint.path = f[2];
            return r;
        case K::Variables:
            if (!need(4) || !valueOf(kScopeWords, f[2], r.scope) || !number(f[3], r.frame) || !number(f[4], r.ref) ||
                !number(f[5], r.offset))
                return std::nullopt;
            return r;
        case K::Evaluate:
            if (!need(2) || !number(f[2], r.frame)) return std::nullopt;
            r.code = f[3];
            return r;
        case K::Reload:
            if (!need(1)) return std::nullopt;
            r.path = f[2];
            return r;
        // Go, Continue, the three steps, Pause and Stack carry no fields beyond kind and id.
        default: return need(0) ? std::optional(r) : std::nullopt;
    }
}

// Mirrors encodeRequest; Running and Done carry only kind and id.
std::string encodeEvent(const DebugEvent& e) {
    using K = DebugEvent::Kind;
    std::vector<std::string> f{wordOf(kEventWords, e.kind), std::to_string(e.id)};
    switch (e.kind) {
        case K::Stopped:
            f.insert(f.end(), {wordOf(kReasonWords, e.reason), e.path, std::to_string(e.line), e.text});
            break;
        case K::Frame: f.insert(f.end(), {std::to_string(e.index), e.path, std::to_string(e.line), e.name}); break;
        case K::Variable:
            f.insert(f.end(), {e.name, e.text, std::to_string(e.ref), std::to_string(e.more)});
            break;
        case K::Result: f.insert(f.end(), {e.ok ? "1" : "0", e.text}); break;
        default: break;
    }
    return line(f);
}

std::optional<DebugEvent> decodeEvent(std::string_view text) {
    using K = DebugEvent::Kind;
    const std::vector<std::string> f = splitFields(text);
    DebugEvent e;
    if (f.size() < 2 || !valueOf(kEventWords, f[0], e.kind) || !number(f[1], e.id)) return std::nullopt;
    const auto need = [&](std::size_t count) { return f.size() == 2 + count; };
    switch (e.kind) {
        case K::Stopped:
            if (!need(4) || !valueOf(kReasonWords, f[2], e.reason) || !number(f[4], e.line)) return std::nullopt;
            e.path = f[3];
            e.text = f[5];
            return e;
        case K::Frame:
            if (!need(4) || !number(f[2], e.index) || !number(f[4], e.line)) return std::nullopt;
            e.path = f[3];
            e.name = f[5];
            return e;
        case K::Variable:
            // Name and text are free text; only `ref` and `more` must parse as numbers, with no
            // sign check.
            if (!need(4) || !number(f[4], e.ref) || !number(f[5], e.more)) return std::nullopt;
            e.name = f[2];
            e.text = f[3];
            return e;
        case K::Result:
            if (!need(2) || (f[2] != "0" && f[2] != "1")) return std::nullopt;
            e.ok = f[2] == "1";
            e.text = f[3];
            return e;
        default: return need(0) ? std::optional(e) : std::nullopt;
    }
}

std::optional<DebugBreakpoint> parseBreakpointPlace(std::string_view text) {
    DebugBreakpoint b;
    if (const std::size_t space = text.find(' '); space != std::string_view::npos) {
        b.condition = std::string(text.substr(space + 1));
        text = text.substr(0, space);
        // "Game.lua:12 " leaves an empty condition and a condition of spaces only; both are
        // rejected.
        if (b.condition.find_first_not_of(' ') == std::string::npos) return std::nullopt;
    }
    if (const std::size_t hash = text.rfind('#'); hash != std::string_view::npos) {
        // "#", "#0" and "#-2" are rejected: a hit count given here starts at 1.
        if (!number(std::string(text.substr(hash + 1)), b.hitCount) || b.hitCount < 1) return std::nullopt;
        text = text.substr(0, hash);
    }
    const std::size_t colon = text.rfind(':');
    // A colon at position 0 means an empty path.
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    if (!number(std::string(text.substr(colon + 1)), b.line) || b.line < 1) return std::nullopt;
    b.path = std::string(text.substr(0, colon));
    return b;
}

}  // namespace qmr
