// Regular expressions with the rules of the VBScript RegExp object, on PCRE2.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct pcre2_real_code_8;

namespace qmr {

/// Whether a text is known to be valid UTF-8.
enum class Utf8 { Unchecked, Valid };

/// The properties of a VBScript RegExp object besides its pattern.
struct RegexOptions {
    bool ignoreCase = false;
    bool multiline = false;  ///< "^" and "$" also match at line feeds
    bool global = true;      ///< find every match, not only the first
};

/// One match: its byte offset in the text, its text and the texts of its groups.
struct RegexMatch {
    std::size_t index = 0;
    std::string value;
    std::vector<std::string> subMatches;  ///< "" for a group that took no part
};

/// One match and the text `RegExp::replace` puts in its place.
struct RegexReplacement {
    std::size_t index = 0;
    std::size_t length = 0;
    std::string text;
};

/// The matches of one run, read as the VBScript collection is: counted from 1.
class MatchSet {
public:
    MatchSet() = default;
    explicit MatchSet(std::vector<RegexMatch> matches) : matches_(std::move(matches)) {}

    /// Number of matches.
    std::size_t count() const { return matches_.size(); }
    /// Text of match i (from 1); "" when there is no such match.
    std::string value(std::size_t i) const;
    /// Text of sub-match j (from 1) of match i (from 1); "" when either is out of range
    /// or the group took no part.
    std::string subMatch(std::size_t i, std::size_t j) const;
    /// Number of groups of match i (from 1).
    std::size_t subMatchCount(std::size_t i) const;
    const std::vector<RegexMatch>& matches() const { return matches_; }

private:
    std::vector<RegexMatch> matches_;
};

/// A compiled pattern. A pattern that does not compile gives an object whose
/// `ok()` is false and whose `error()` says why; running it finds nothing and
/// replacing returns the text unchanged.
///
/// The rules: "." matches anything but "\n"; "\b", "\w", "\s", "\d" are ASCII;
/// lazy quantifiers; patterns and texts are UTF-8 (invalid bytes in a text are
/// tolerated and never matched by "."); after an empty match the search goes on
/// one character further, as the VBScript object does.
class RegExp {
public:
    RegExp();
    RegExp(std::string_view pattern, RegexOptions options);
    ~RegExp();
    RegExp(RegExp&&) noexcept;
    RegExp& operator=(RegExp&&) noexcept;
    RegExp(const RegExp&) = delete;
    RegExp& operator=(const RegExp&) = delete;

    bool ok() const;
    const std::string& error() const { return error_; }
    const std::string& pattern() const { return pattern_; }
    const RegexOptions& options() const { return options_; }

    /// All matches in `text` (only the first unless the options are global), at
    /// most `limit` of them. With `Utf8::Valid` the caller promises that `text` is
    /// valid UTF-8 (as `isValidUtf8` finds), which saves checking it again.
    MatchSet execute(std::string_view text, std::size_t limit = SIZE_MAX,
                     Utf8 utf8 = Utf8::Unchecked) const;
    /// Where the matches are, without copying their texts: offset and length of each.
    std::vector<std::pair<std::size_t, std::size_t>> spans(std::string_view text,
                                                           std::size_t limit = SIZE_MAX,
                                                           Utf8 utf8 = Utf8::Unchecked) const;
    /// Where sub-match `group` (from 1) of each match lies, without copying texts: its
    /// offset and length, or (npos, 0) when the group took no part.
    std::vector<std::pair<std::size_t, std::size_t>> groupSpans(std::string_view text, std::size_t group,
                                                                std::size_t limit = SIZE_MAX,
                                                                Utf8 utf8 = Utf8::Unchecked) const;
    /// True when the pattern matches somewhere in `text`.
    bool test(std::string_view text) const;
    /// Replaces the matches (all, or the first unless global) with `replacement`,
    /// in which "$1".."$99" are groups, "$&" the match, "$`" the text before it,
    /// "$'" the text after it and "$$" a dollar sign; any other "$" stays as it is.
    std::string replace(std::string_view text, std::string_view replacement) const;

    /// Every match `replace` would replace, each with the text it would put there.
    std::vector<RegexReplacement> replacements(std::string_view text, std::string_view replacement,
                                               Utf8 utf8 = Utf8::Unchecked) const;

private:
    ::pcre2_real_code_8* codeFor(std::string_view text, Utf8 utf8) const;
    struct Compiled;
    std::unique_ptr<Compiled> compiled_;
    std::string pattern_;
    RegexOptions options_;
    std::string error_;
};

}  // namespace qmr
