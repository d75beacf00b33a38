// The completion lists and the lines they are made of.
#include "script/CompletionLists.h"

#include "platform/Pinyin.h"
#include "shared/DialectKeywords.h"

namespace qmr {

const std::string& keywordTable() {
    // Built once, on the first call. Rows without an abbreviation are skipped, and CR LF goes only
    // between rows, so the last row has no line end.
    static const std::string table = [] {
        std::string text;
        for (const DialectKeyword& keyword : kDialectKeywords) {
            if (keyword.abbreviation.empty()) continue;
            if (!text.empty()) text += "\r\n";
            text += std::string(keyword.abbreviation) + "★" + std::string(keyword.word);
        }
        return text;
    }();
    return table;
}

std::string completionLine(std::string_view word) {
    return PinyinInitials(word) + "★" + std::string(word) + "\r\n";
}

const std::string& CompletionLists::list(int number) const {
    static const std::string none;
    // Any number outside 1..size, 0 and negatives included, gives a reference to one static empty
    // string, so the reference stays valid.
    return number >= 1 && number <= static_cast<int>(lists.size()) ? lists[static_cast<std::size_t>(number - 1)]
                                                                    : none;
}

int CompletionLists::numberOfType(std::string_view name) const {
    for (std::size_t i = 0; i < typeNames.size(); ++i)
        if (!name.empty() && typeNames[i] == name) return static_cast<int>(i + 1);
    return 0;
}

}  // namespace qmr
