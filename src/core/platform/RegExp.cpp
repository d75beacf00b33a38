// VBScript RegExp rules over PCRE2 (UTF mode, ASCII classes, LF line breaks).
#define PCRE2_CODE_UNIT_WIDTH 8
#include "platform/RegExp.h"

#include <pcre2.h>

#include <algorithm>
#include <mutex>

#include "shared/Codec.h"

namespace qmr {

// Valid UTF-8 texts run on the JIT-compiled code. Texts with invalid bytes run on
// a second compilation with PCRE2_MATCH_INVALID_UTF and no JIT: PCRE2 10.42's JIT
// mismatches "\S" against non-ASCII characters in that mode.
struct RegExp::Compiled {
    // The pattern compiled with the caller's flags, then JIT-compiled; owned here and freed by the
    // destructor.
    pcre2_code* code = nullptr;
    // Null until `tolerantCode` first runs, and stays null if that compilation fails, in which
    // case `forEachMatch` reports no matches for invalid texts.
    pcre2_code* tolerant = nullptr;
    // Makes the lazy compilation happen once, even when several threads match through the same
    // const RegExp.
    std::once_flag tolerantOnce;
    /// The code to run over `text`: the JIT-compiled one for valid UTF-8, else the tolerant one.
    pcre2_code* codeFor(const std::string& pattern, const RegexOptions& options, std::string_view text);
    /// The tolerant code, compiled on first use.
    pcre2_code* tolerantCode(const std::string& pattern, const RegexOptions& options);
    ~Compiled() {
        if (code) pcre2_code_free(code);
        if (tolerant) pcre2_code_free(tolerant);
    }
};

namespace {

// Creates and frees its own compile context on every call; returns null on failure with
// `errorCode` and `errorOffset` filled in by PCRE2.
pcre2_code* compilePattern(const std::string& pattern, uint32_t flags, int* errorCode,
                           PCRE2_SIZE* errorOffset) {
    pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
    // Line breaks are line feeds only: "." stops at "\n" and nowhere else.
    pcre2_set_newline(context, PCRE2_NEWLINE_LF);
    // "\R" matches only CR, LF or CR LF.
    pcre2_set_bsr(context, PCRE2_BSR_ANYCRLF);
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                     flags, errorCode, errorOffset, context);
    pcre2_compile_context_free(context);
    return code;
}

// UTF mode is always on. Only case and multiline become compile flags; `global` is applied per
// match in `forEachMatch`.
uint32_t compileFlags(const RegexOptions& options) {
    uint32_t flags = PCRE2_UTF;
    if (options.ignoreCase) flags |= PCRE2_CASELESS;
    if (options.multiline) flags |= PCRE2_MULTILINE;
    return flags;
}

}  // namespace

// Indices are 1-based. Out-of-range indices give "" instead of failing, so value(0) is "".
std::string MatchSet::value(std::size_t i) const {
    if (i < 1 || i > matches_.size()) return {};
    return matches_[i - 1].value;
}

// Both indices are 1-based. A group that took no part in the match reads as "", because `execute`
// leaves its slot empty.
std::string MatchSet::subMatch(std::size_t i, std::size_t j) const {
    if (i < 1 || i > matches_.size()) return {};
    const auto& subs = matches_[i - 1].subMatches;
    if (j < 1 || j > subs.size()) return {};
    return subs[j - 1];
}

// The group count for any in-range match, and 0 otherwise.
std::size_t MatchSet::subMatchCount(std::size_t i) const {
    if (i < 1 || i > matches_.size()) return 0;
    return matches_[i - 1].subMatches.size();
}

// Scans the whole text for UTF-8 validity on every call.
pcre2_code* RegExp::Compiled::codeFor(const std::string& pattern, const RegexOptions& options,
                                      std::string_view text) {
    return isValidUtf8(text) ? code : tolerantCode(pattern, options);
}

pcre2_code* RegExp::Compiled::tolerantCode(const std::string& pattern, const RegexOptions& options) {
    // Compile errors are ignored here; the constructor has already reported any error in the
    // pattern itself.
    std::call_once(tolerantOnce, [&] {
        int errorCode = 0;
        PCRE2_SIZE errorOffset = 0;
        tolerant = compilePattern(pattern, compileFlags(options) | PCRE2_MATCH_INVALID_UTF,
                                  &errorCode, &errorOffset);
    });
    return tolerant;
}

// With no compiled code, ok() is false, matchers return nothing and `replace` returns the text
// unchanged.
RegExp::RegExp() : error_("no pattern") {}

RegExp::RegExp(std::string_view pattern, RegexOptions options)
    : pattern_(pattern), options_(options) {
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code* code = compilePattern(pattern_, compileFlags(options), &errorCode, &errorOffset);
    // `error_` holds PCRE2's message plus the offset, in bytes, where compilation stopped.
    if (!code) {
        PCRE2_UCHAR message[256];
        pcre2_get_error_message(errorCode, message, sizeof message);
        error_ = std::string(reinterpret_cast<char*>(message)) + " (at offset " +
                 std::to_string(errorOffset) + ")";
        return;
    }
    // JIT is only a speed-up; without it the interpreter serves.
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    // `compiled_` is set only on success, so ok() reflects whether the pattern compiled.
    compiled_ = std::make_unique<Compiled>();
    compiled_->code = code;
}

RegExp::~RegExp() = default;
// A moved-from RegExp has a null `compiled_` and reports !ok().
RegExp::RegExp(RegExp&&) noexcept = default;
RegExp& RegExp::operator=(RegExp&&) noexcept = default;

bool RegExp::ok() const { return compiled_ != nullptr; }

namespace {

/// Length of the UTF-8 character starting at `pos` (1 for a stray byte).
std::size_t charLength(std::string_view text, std::size_t pos) {
    auto c = static_cast<unsigned char>(text[pos]);
    // The expected length comes from the lead byte, but only continuation bytes actually present
    // are counted. For example, 0xE4 followed by 'a' gives 1, and a stray continuation byte also
    // gives 1.
    std::size_t len = c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    std::size_t n = 1;
    while (n < len && pos + n < text.size() &&
           (static_cast<unsigned char>(text[pos + n]) & 0xC0) == 0x80)
        ++n;
    return n;
}


/// Runs the pattern over `text`, calling `onMatch(ovector)` for each match.
template <typename OnMatch>
void forEachMatch(pcre2_code* code, std::string_view text, bool global, OnMatch onMatch,
                  std::size_t limit = SIZE_MAX) {
    // A null code (failed compilation) yields no matches.
    if (!code) return;
    // Sized from the pattern, so the ovector holds one offset pair for the whole match and one for
    // each group.
    pcre2_match_data* data = pcre2_match_data_create_from_pattern(code, nullptr);
    const auto* subject = reinterpret_cast<PCRE2_SPTR>(text.data());
    std::size_t start = 0;
    // Uses "<=" so an empty match can still be found at the very end of the text.
    while (start <= text.size()) {
        // The text was checked once before the loop; don't let PCRE2 check it per call.
        int rc = pcre2_match(code, subject, text.size(), start, PCRE2_NO_UTF_CHECK, data, nullptr);
        if (rc <= 0) break;  // no match, or a match-time error such as a resource limit
        PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data);
        onMatch(ov);
        // `limit` counts matches only in global mode. Non-global searches stop after the first
        // match.
        if (!global || --limit == 0) break;
        std::size_t end = ov[1];
        if (end > ov[0]) {
            start = end;
        } else {
            // An empty match: go on one character further, as VBScript does.
            if (end >= text.size()) break;
            // Stepping a whole character keeps `start` on a character boundary, as
            // PCRE2_NO_UTF_CHECK requires. For example, "x*" over "ab" matches empty at 0, 1 and
            // 2.
            start = end + charLength(text, end);
        }
    }
    pcre2_match_data_free(data);
}

}  // namespace

// Utf8::Valid means the caller vouches for the text, so the validity scan is skipped and the JIT
// code is used directly.
pcre2_code* RegExp::codeFor(std::string_view text, Utf8 utf8) const {
    if (!compiled_) return nullptr;
    return utf8 == Utf8::Valid ? compiled_->code : compiled_->codeFor(pattern_, options_, text);
}

// Returns (byte offset, byte length) pairs, one per match.
std::vector<std::pair<std::size_t, std::size_t>> RegExp::spans(std::string_view text, std::size_t limit,
                                                               Utf8 utf8) const {
    std::vector<std::pair<std::size_t, std::size_t>> out;
    if (limit == 0) return out;
    forEachMatch(codeFor(text, utf8), text, options_.global,
                 [&](PCRE2_SIZE* ov) { out.emplace_back(ov[0], ov[1] - ov[0]); }, limit);
    return out;
}

std::vector<std::pair<std::size_t, std::size_t>> RegExp::groupSpans(std::string_view text, std::size_t group,
                                                                    std::size_t limit, Utf8 utf8) const {
    std::vector<std::pair<std::size_t, std::size_t>> out;
    if (limit == 0 || !compiled_) return out;
    // Capped at 256 so that a huge limit does not allocate up front.
    out.reserve(std::min<std::size_t>(limit, 256));
    uint32_t groups = 0;
    // Counted on the main code; the tolerant code comes from the same pattern.
    pcre2_pattern_info(compiled_->code, PCRE2_INFO_CAPTURECOUNT, &groups);
    forEachMatch(codeFor(text, utf8), text, options_.global, [&](PCRE2_SIZE* ov) {
        // Group 0, a group past the count, or an unset group gives (npos, 0). This keeps one entry
        // per match, in step with `spans`.
        if (group < 1 || group > groups || ov[2 * group] == PCRE2_UNSET) out.emplace_back(std::string_view::npos, 0);
        else out.emplace_back(ov[2 * group], ov[2 * group + 1] - ov[2 * group]);
    }, limit);
    return out;
}

MatchSet RegExp::execute(std::string_view text, std::size_t limit, Utf8 utf8) const {
    pcre2_code* code = codeFor(text, utf8);
    if (!code) return MatchSet();
    std::vector<RegexMatch> matches;
    uint32_t groups = 0;
    pcre2_pattern_info(compiled_->code, PCRE2_INFO_CAPTURECOUNT, &groups);
    // A zero limit gives an empty set, as a pattern that failed to compile does.
    if (limit == 0) return MatchSet();
    forEachMatch(code, text, options_.global, [&](PCRE2_SIZE* ov) {
        RegexMatch m;
        m.index = ov[0];
        m.value.assign(text.substr(ov[0], ov[1] - ov[0]));
        // Sized to the group count up front so sub-match indices line up; unset groups stay "".
        m.subMatches.resize(groups);
        for (uint32_t g = 1; g <= groups; ++g) {
            if (ov[2 * g] == PCRE2_UNSET) continue;
            m.subMatches[g - 1].assign(text.substr(ov[2 * g], ov[2 * g + 1] - ov[2 * g]));
        }
        matches.push_back(std::move(m));
    }, limit);
    return MatchSet(std::move(matches));
}

// Ignores `global` and stops at the first match. There is no Utf8 parameter, so validity is always
// checked.
bool RegExp::test(std::string_view text) const {
    bool found = false;
    if (!compiled_) return false;
    forEachMatch(compiled_->codeFor(pattern_, options_, text), text, false,
                 [&](PCRE2_SIZE*) { found = true; });
    return found;
}

namespace {

/// Appends to `out` what `replacement` makes of the match whose offsets are `ov`.
void appendExpansion(std::string& out, std::string_view text, const PCRE2_SIZE* ov, uint32_t groups,
                     std::string_view replacement) {
    // Handles "$$", "$&" (the match), "$`" (text before it), "$'" (text after it) and "$n"/"$nn".
    // For example, with 3 groups "$12" gives group 1 followed by a literal "2", while with 12
    // groups it gives group 12.
    const std::size_t begin = ov[0], end = ov[1];
    auto group = [&](uint32_t g) -> std::string_view {
        if (ov[2 * g] == PCRE2_UNSET) return {};
        return text.substr(ov[2 * g], ov[2 * g + 1] - ov[2 * g]);
    };
    for (std::size_t i = 0; i < replacement.size(); ++i) {
        char c = replacement[i];
        // A '$' at the end of the replacement is copied as is.
        if (c != '$' || i + 1 >= replacement.size()) {
            out.push_back(c);
            continue;
        }
        char next = replacement[i + 1];
        if (next == '$') {
            out.push_back('$');
            ++i;
        } else if (next == '&') {
            out.append(text.substr(begin, end - begin));
            ++i;
        } else if (next == '`') {
            out.append(text.substr(0, begin));
            ++i;
        } else if (next == '\'') {
            out.append(text.substr(end));
            ++i;
        } else if (next >= '0' && next <= '9') {
            // Two digits when they name an existing group, else one digit;
            // "$n" for a group that does not exist stays as written.
            uint32_t one = static_cast<uint32_t>(next - '0');
            if (i + 2 < replacement.size() && replacement[i + 2] >= '0' && replacement[i + 2] <= '9') {
                uint32_t two = one * 10 + static_cast<uint32_t>(replacement[i + 2] - '0');
                if (two >= 1 && two <= groups) {
                    out.append(group(two));
                    i += 2;
                    continue;
                }
            }
            if (one >= 1 && one <= groups) {
                out.append(group(one));
                ++i;
            } else {
                // For "$0", or a group past the count, only the '$' is emitted here; the digit is
                // copied on the next pass.
                out.push_back('$');
            }
        } else {
            // Any other character after '$' is copied on the next pass, so "$x" stays "$x".
            out.push_back('$');
        }
    }
}

}  // namespace

// `copied` marks the end of the last match, and text between matches is copied verbatim. In
// non-global mode only the first match is replaced. No limit applies.
std::string RegExp::replace(std::string_view text, std::string_view replacement) const {
    if (!compiled_) return std::string(text);
    uint32_t groups = 0;
    pcre2_pattern_info(compiled_->code, PCRE2_INFO_CAPTURECOUNT, &groups);
    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0;
    forEachMatch(compiled_->codeFor(pattern_, options_, text), text, options_.global, [&](PCRE2_SIZE* ov) {
        out.append(text.substr(copied, ov[0] - copied));
        appendExpansion(out, text, ov, groups, replacement);
        copied = ov[1];
    });
    out.append(text.substr(copied));
    return out;
}

// Gives each match's offset, length and expanded replacement without building the new text, so the
// caller can apply the edits itself.
std::vector<RegexReplacement> RegExp::replacements(std::string_view text, std::string_view replacement,
                                                   Utf8 utf8) const {
    std::vector<RegexReplacement> out;
    if (!compiled_) return out;
    uint32_t groups = 0;
    pcre2_pattern_info(compiled_->code, PCRE2_INFO_CAPTURECOUNT, &groups);
    forEachMatch(codeFor(text, utf8), text, options_.global, [&](PCRE2_SIZE* ov) {
        RegexReplacement r{ov[0], ov[1] - ov[0], {}};
        appendExpansion(r.text, text, ov, groups, replacement);
        out.push_back(std::move(r));
    });
    return out;
}

}  // namespace qmr
