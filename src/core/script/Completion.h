// Auto-completion while typing: the variable scan, the word before the caret, and the
// items a completion list offers.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/RegExp.h"

namespace qmr {

struct CompletionLists;

/// Variable names in the order they were registered, each with the number of the
/// completion list of its members (0: none). Lookup by exact name; the first entry
/// with a name wins.
class VariableMap {
public:
    struct Entry {
        std::string name;
        int list = 0;
    };
    void add(std::string name, int list);
    /// The entry first registered under `name`, or nullptr.
    const Entry* find(std::string_view name) const;
    const std::vector<Entry>& entries() const { return entries_; }
    void clear();

private:
    std::vector<Entry> entries_;
    std::unordered_map<std::string, std::size_t> first_;
};

/// The words of a list text (lines "abbreviation★word") by their whole pinyin, to
/// find the words whose reading starts with letters typed in full.
class SpellingIndex {
public:
    SpellingIndex() = default;
    explicit SpellingIndex(std::string_view listText);
    /// The words whose whole pinyin (`PinyinSpelling`) starts with `letters` (two or
    /// more ASCII letters, case ignored), the last line's first; none for other `letters`.
    /// The words are views into the list text.
    std::vector<std::string_view> find(std::string_view letters) const;

private:
    struct Entry {
        std::string spelling;
        std::string_view word;
        std::size_t line;
    };
    std::vector<Entry> entries_;  ///< sorted by spelling
};

/// What completion knows besides the libraries' lists, for the open project.
struct CompletionState {
    VariableMap variables;
    /// Lines "abbreviation★name" CR LF of the scanned variables, the latest first.
    std::string VariableLines;
    /// The word the last completion list was shown for.
    std::string currentWord;

    /// Empties everything (a project is opened).
    void clear();
    /// Puts `lines` in front of `VariableLines`.
    void prependLines(std::string_view lines);
    /// The text plain completion searches: the global list followed by `VariableLines`,
    /// made once and kept while neither changes.
    std::string_view plainText(const CompletionLists& lists, bool* validUtf8);
    /// The spelling index of `plainText`, made when first asked for after it changed.
    const SpellingIndex& plainSpellings(const CompletionLists& lists);

private:
    SpellingIndex spellings_;
    bool spellingsMade_ = false;
    std::string plain_;
    bool plainValid_ = false;
    bool plainMade_ = false;
    int plainG_ = 0;
    std::size_t plainListCount_ = 0;
};

/// Splits a line at "=" into at most two parts: the text before the first "=", and
/// the text up to the second "=" (it may be empty) or, without a second one, the
/// rest of the line, which counts only when not empty. Nothing without an "=".
std::vector<std::string_view> splitAtEquals(std::string_view line);

/// The scan of a script's text when a project is opened: every "=" of `text` (a line
/// with two is visited twice) whose line holds none of "局部", "循环首", "判断首",
/// "self" and splits into as many names as values registers each name, with the
/// member list of the type its value starts with, and puts its line in front of
/// `VariableLines`. Names and values keep their spaces.
void ScanVariables(std::string_view text, const CompletionLists& lists, CompletionState& state);

/// A typed character: when the caret line (with its line end) splits at "=" into two
/// parts, the first not yet registered, and the second up to its first "." names a
/// type, the first part is registered with that type's list. True when it was.
bool RegisterLineVariable(std::string_view line, const CompletionLists& lists, CompletionState& state);

/// The word at the end of `line` (a line without its line end): the characters after
/// the last delimiter (“ + - tab * / > < ( ) { } = , ; space % & # ! ” CR LF).
std::string_view completionWord(std::string_view line);

/// The items of a completion list for `prefix` over `listText`: sub-match 1 of each
/// match of "\b" + prefix + ".*★(.*)\s" (case ignored; the prefix keeps its pattern
/// meaning), the last match first, each without the carriage return that ends its
/// line. None when nothing matches or the pattern does not compile. `validUtf8`
/// promises that `listText` is valid UTF-8. The items are views into `listText`.
std::vector<std::string_view> ShowCompletionList(std::string_view prefix, std::string_view listText,
                                            bool validUtf8 = false);

/// A typed character: the items to offer for the word at the end of `line`, the caret
/// line from its start to the caret, or nothing (no list, or the list shown stays).
/// "name:part" offers the members of name's type for "part"; any other word offers
/// the global list followed by the variables, while a library is loaded. After those
/// items come the words whose whole pinyin starts with the typed letters and that are
/// not offered already ("ruguo" offers 如果). Sets the current word. The items are views into the list texts of `lists` and `state`,
/// valid until either changes.
std::optional<std::vector<std::string_view>> OfferCompletion(std::string_view line, const CompletionLists& lists,
                                                        CompletionState& state);

}  // namespace qmr
