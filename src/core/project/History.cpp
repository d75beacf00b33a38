// Splitting the history value, and which folders it can hold.
#include "project/History.h"

#include <algorithm>

namespace qmr {

std::vector<std::string> splitHistory(std::string_view value) {
    std::vector<std::string> entries;
    std::size_t start = 0;
    while (entries.size() < 3 && start < value.size()) {
        std::size_t end = value.find('$', start);
        if (end == std::string_view::npos) {
            entries.emplace_back(value.substr(start));  // the last part, not ended by "$"
            break;
        }
        entries.emplace_back(value.substr(start, end - start));
        start = end + 1;
    }
    return entries;
}

bool fitsHistory(std::string_view folder) {
    return std::none_of(folder.begin(), folder.end(), [](char c) {
        return c == '$' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    });
}

}  // namespace qmr
