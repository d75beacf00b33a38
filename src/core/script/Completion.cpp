// Auto-completion: variable scan, completion word and completion items.
#include "script/Completion.h"

#include <algorithm>

#include "platform/Pinyin.h"
#include "shared/Codec.h"
#include "script/CompletionLists.h"

namespace qmr {

// Only the first index of a name goes into first_, yet every call appends an entry: after add("a",
// 3) and add("a", 5), find("a") gives list 3 and entries() holds both.
void VariableMap::add(std::string name, int list) {
    first_.try_emplace(name, entries_.size());
    entries_.push_back({std::move(name), list});
}

const VariableMap::Entry* VariableMap::find(std::string_view name) const {
    // The map is keyed by std::string, so the view is copied for the lookup. The returned pointer
    // points into entries_, and a later add may move it when the vector grows.
    const auto it = first_.find(std::string(name));
    return it == first_.end() ? nullptr : &entries_[it->second];
}

void VariableMap::clear() {
    // Both are emptied together, since first_ holds indexes into entries_.
    entries_.clear();
    first_.clear();
}

void CompletionState::clear() {
    variables.clear();
    VariableLines.clear();
    currentWord.clear();
    // Makes the next plainText call rebuild its text, which also marks the spelling index for
    // rebuilding.
    plainMade_ = false;
}

void CompletionState::prependLines(std::string_view lines) {
    // With nothing to add, the cached plain text stays as it is.
    if (lines.empty()) return;
    VariableLines.insert(0, lines);
    plainMade_ = false;
}

std::string_view CompletionState::plainText(const CompletionLists& lists, bool* validUtf8) {
    // Lists are only ever added (a new global list each time), and the variable
    // lines only change through this object: their count and G tell when to remake.
    if (!plainMade_ || plainG_ != lists.G || plainListCount_ != lists.lists.size()) {
        // list(G) gives "" when G names no list, so the text is then only the variable lines.
        plain_ = lists.list(lists.G) + VariableLines;
        // Checked once per rebuild, so each search can tell the matcher the text is valid UTF-8.
        plainValid_ = isValidUtf8(plain_);
        plainG_ = lists.G;
        plainListCount_ = lists.lists.size();
        plainMade_ = true;
        // The spelling index holds views into plain_, so it must be rebuilt after plain_ is.
        spellingsMade_ = false;
    }
    if (validUtf8) *validUtf8 = plainValid_;
    return plain_;
}

const SpellingIndex& CompletionState::plainSpellings(const CompletionLists& lists) {
    // Called first so that a changed plain text clears spellingsMade_ before it is tested.
    const std::string_view text = plainText(lists, nullptr);
    if (!spellingsMade_) {
        spellings_ = SpellingIndex(text);
        spellingsMade_ = true;
    }
    return spellings_;
}

SpellingIndex::SpellingIndex(std::string_view listText) {
    static constexpr std::string_view kStar = "★";
    std::size_t start = 0;
    // Lines are split at LF and numbered from 0, lines without a star included, so the numbers
    // follow the text's order. A final LF adds no empty line.
    for (std::size_t line = 0; start < listText.size(); ++line) {
        std::size_t end = listText.find('\n', start);
        if (end == std::string_view::npos) end = listText.size();
        std::string_view text = listText.substr(start, end - start);
        start = end + 1;
        // The word is what follows the line's last star, as the list's pattern takes it.
        const std::size_t star = text.rfind(kStar);
        if (star == std::string_view::npos) continue;
        std::string_view word = text.substr(star + kStar.size());
        // A CR LF line keeps its CR after the split at LF.
        if (word.ends_with('\r')) word.remove_suffix(1);
        std::string spelling = PinyinSpelling(word);
        // A word whose spelling comes out empty is left out, but its line still counts.
        if (!spelling.empty()) entries_.push_back({std::move(spelling), word, line});
    }
    // Sorting by spelling lets find reach all matching entries with one lower_bound. The order
    // among equal spellings is settled in find.
    std::sort(entries_.begin(), entries_.end(),
              [](const Entry& a, const Entry& b) { return a.spelling < b.spelling; });
}

std::vector<std::string_view> SpellingIndex::find(std::string_view letters) const {
    std::vector<std::string_view> words;
    if (letters.size() < 2) return words;
    std::string key;
    for (const char c : letters) {
        // ASCII letters are lowered; any other character, a digit included, gives nothing.
        if (c >= 'A' && c <= 'Z') key.push_back(static_cast<char>(c - 'A' + 'a'));
        else if (c >= 'a' && c <= 'z') key.push_back(c);
        else return words;
    }
    // In the sorted entries, all spellings that start with key follow one another from the first
    // spelling not less than key.
    auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                               [](const Entry& e, const std::string& k) { return e.spelling < k; });
    std::vector<const Entry*> found;
    for (; it != entries_.end() && it->spelling.starts_with(key); ++it) found.push_back(&*it);
    // The latest line comes first, as ShowCompletionList puts the last match first. Each line
    // gives at most one entry, so the order is fixed.
    std::sort(found.begin(), found.end(), [](const Entry* a, const Entry* b) { return a->line > b->line; });
    // The words are views into the text given to the constructor, not into this index, so they
    // outlive the index.
    for (const Entry* e : found) words.push_back(e->word);
    return words;
}

namespace {

/// Appends the `spelled` words that `items` does not hold yet.
void appendNew(std::vector<std::string_view>& items, const std::vector<std::string_view>& spelled) {
    // A word is added only when it is in neither the items offered before nor those appended here,
    // so a word spelled twice appears once.
    const std::size_t offered = items.size();
    for (const std::string_view word : spelled)
        if (std::find(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(offered), word) ==
                items.begin() + static_cast<std::ptrdiff_t>(offered) &&
            std::find(items.begin() + static_cast<std::ptrdiff_t>(offered), items.end(), word) == items.end())
            items.push_back(word);
}

}  // namespace

// Examples: "a=b=c" gives ["a", "b"], "a==b" gives ["a", ""], "a=" gives ["a"], and "=x" gives
// ["", "x"].
std::vector<std::string_view> splitAtEquals(std::string_view line) {
    const std::size_t first = line.find('=');
    if (first == std::string_view::npos) return {};
    std::vector<std::string_view> parts{line.substr(0, first)};
    const std::size_t second = line.find('=', first + 1);
    if (second != std::string_view::npos) parts.push_back(line.substr(first + 1, second - first - 1));
    else if (first + 1 < line.size()) parts.push_back(line.substr(first + 1));
    return parts;
}

namespace {

/// `text` split at `separator`, an empty last piece dropped.
std::vector<std::string_view> splitDroppingEmptyLast(std::string_view text, char separator) {
    // Examples: "a,b," gives ["a", "b"], "a,,b" keeps the empty middle piece, and "" gives
    // nothing.
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            pieces.push_back(text.substr(start));
            break;
        }
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    // The loop always pushes at least one piece, so back() has an element.
    if (pieces.back().empty()) pieces.pop_back();
    return pieces;
}

/// `text` up to (not including) the first `c`, or all of it.
std::string_view before(std::string_view text, char c) {
    // find gives npos when c is absent, and min turns that into the whole size.
    return text.substr(0, std::min(text.size(), text.find(c)));
}

/// The line of `text` holding `position`, with its line end (CR LF, LF or CR, as the editor ends lines).
std::string_view lineAt(std::string_view text, std::size_t position) {
    // The search for the previous break starts one byte before position, so a break at position
    // itself ends this line. In "x=1\r\ny=2", position 6 finds the LF at 4, so start is 5 and the
    // line is "y=2". Position 1 finds no break and gets "x=1\r\n".
    const std::size_t previous = text.find_last_of("\r\n", position == 0 ? std::string_view::npos : position - 1);
    const std::size_t start = position == 0 || previous == std::string_view::npos ? 0 : previous + 1;
    std::size_t end = text.find_first_of("\r\n", position);
    if (end == std::string_view::npos) end = text.size();
    else if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') end += 2;
    else end += 1;
    return text.substr(start, end - start);
}

}  // namespace

void ScanVariables(std::string_view text, const CompletionLists& lists, CompletionState& state) {
    // Each line goes in front of the lines before it: gathered in order, put in front at once.
    std::vector<std::string> lines;
    for (std::size_t at = text.find('='); at != std::string_view::npos; at = text.find('=', at + 1)) {
        const std::string_view line = lineAt(text, at);
        bool skipped = false;
        // A line is skipped when any of these words appears anywhere in it.
        for (std::string_view word : {"局部", "循环首", "判断首", "self"}) skipped |= line.find(word) != std::string_view::npos;
        if (skipped) continue;
        const std::vector<std::string_view> parts = splitAtEquals(line);
        if (parts.size() != 2) continue;
        const std::vector<std::string_view> names = splitDroppingEmptyLast(parts[0], ',');
        // Values are cut at the first '(' so that commas inside call arguments are not counted.
        // For "a,b=Foo.x,Bar:y\r\n" the values are "Foo.x" and "Bar:y\r\n". For "a,b=f(1,2)" there
        // are two names but one value, so the line is skipped.
        const std::vector<std::string_view> values = splitDroppingEmptyLast(before(parts[1], '('), ',');
        if (names.size() != values.size()) continue;
        for (std::size_t i = 0; i < names.size(); ++i) {
            const std::string_view value = values[i];
            // Any '.' decides, so "A:b.c" gives the type "A:b". With neither '.' nor ':', the
            // whole value, line end included, is the type name.
            const std::string_view type =
                value.find('.') != std::string_view::npos ? before(value, '.') : before(value, ':');
            // The name is registered even when no type matches, with list 0.
            state.variables.add(std::string(names[i]), lists.numberOfType(type));
            lines.push_back(PinyinInitials(names[i]) + "★" + std::string(names[i]) + "\r\n");
        }
    }
    std::string front;
    // Reversed so that the last scanned line comes first, keeping VariableLines latest first.
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) front += *line;
    state.prependLines(front);
}

bool RegisterLineVariable(std::string_view line, const CompletionLists& lists, CompletionState& state) {
    const std::vector<std::string_view> parts = splitAtEquals(line);
    if (parts.size() != 2 || state.variables.find(parts[0])) return false;
    // Without a '.', the whole second part, line end included, has to be a type name.
    const int list = lists.numberOfType(before(parts[1], '.'));
    // 0 means no type matched, and the name is then not registered.
    if (list <= 0) return false;
    state.variables.add(std::string(parts[0]), list);
    return true;
}

std::string_view completionWord(std::string_view line) {
    static constexpr std::string_view kAsciiDelimiters = "+-\t*/><(){}=,; %&#!\r\n";
    static constexpr std::string_view kOpenQuote = "“";
    static constexpr std::string_view kCloseQuote = "”";
    std::size_t start = 0;
    // Every byte is checked, so the last delimiter wins: in "x = 如果ab" the word is "如果ab". ':' and
    // '.' are not delimiters, so "obj:me" stays whole.
    for (std::size_t i = 0; i < line.size(); ++i) {
        const std::string_view rest = line.substr(i);
        if (kAsciiDelimiters.find(line[i]) != std::string_view::npos) {
            start = i + 1;
        } else if (rest.starts_with(kOpenQuote) || rest.starts_with(kCloseQuote)) {
            // The curly quotes are multibyte in UTF-8, and skipping the rest of the quote keeps
            // its later bytes from being tested. ASCII delimiter bytes never occur inside a
            // multibyte character.
            start = i + kOpenQuote.size();
            i += kOpenQuote.size() - 1;
        }
    }
    return line.substr(start);
}

std::vector<std::string_view> ShowCompletionList(std::string_view prefix, std::string_view listText, bool validUtf8) {
    // The prefix goes into the pattern unescaped, so a prefix such as "(" does not compile and
    // gives no items.
    const RegExp pattern("\\b" + std::string(prefix) + ".*★(.*)\\s",
                         {.ignoreCase = true, .multiline = false, .global = true});
    if (!pattern.ok()) return {};
    const auto spans = pattern.groupSpans(listText, 1, SIZE_MAX, validUtf8 ? Utf8::Valid : Utf8::Unchecked);
    std::vector<std::string_view> items;
    items.reserve(spans.size());
    for (auto span = spans.rbegin(); span != spans.rend(); ++span)
        items.emplace_back(span->first == std::string_view::npos ? std::string_view()
                                                                  : listText.substr(span->first, span->second));
    // The items joined by spaces lose the spaces at the end of the whole list: those
    // of the last item and, when it was nothing but spaces, the item with its space.
    while (!items.empty()) {
        std::string_view& last = items.back();
        while (!last.empty() && last.back() == ' ') last.remove_suffix(1);
        // For example, with items ["ab ", "  "] the last trims to "" and is dropped, then "ab "
        // trims to "ab". A lone item is kept even when it is empty.
        if (!last.empty() || items.size() == 1) break;
        items.pop_back();
    }
    if (items.size() == 1 && items.front().empty()) items.clear();
    for (std::string_view& item : items)
        if (item.ends_with('\r')) item.remove_suffix(1);
    return items;
}

std::optional<std::vector<std::string_view>> OfferCompletion(std::string_view line, const CompletionLists& lists,
                                                        CompletionState& state) {
    if (line.empty()) return std::nullopt;
    const std::string_view word = completionWord(line);
    if (word.empty()) return std::nullopt;
    // Set before the checks below, so the current word changes even when nothing is offered.
    state.currentWord = std::string(word);
    std::vector<std::string_view> items;
    if (const std::size_t colon = word.find(':'); colon != std::string_view::npos) {
        const std::string_view name = word.substr(0, colon);
        const std::string_view member = word.substr(colon + 1);
        if (member.empty()) return std::nullopt;  // "name:" is one part: its empty last part is dropped
        const VariableMap::Entry* entry = state.variables.find(name);
        // An unknown name, or a variable registered without a type, offers nothing.
        if (!entry || entry->list <= 0) return std::nullopt;
        const std::string& list = lists.list(entry->list);
        items = ShowCompletionList(member, list);
        // For member lists the index is built anew on each call. Its words are views into list, so
        // they outlive the temporary index.
        appendNew(items, SpellingIndex(list).find(member));
        // The member part alone becomes the word the list was shown for.
        state.currentWord = std::string(member);
    } else {
        if (lists.G <= 0) return std::nullopt;
        bool valid = false;
        const std::string_view text = state.plainText(lists, &valid);
        items = ShowCompletionList(word, text, valid);
        appendNew(items, state.plainSpellings(lists).find(word));
    }
    // Returning nothing keeps whatever list is already shown.
    if (items.empty()) return std::nullopt;
    return items;
}

}  // namespace qmr
