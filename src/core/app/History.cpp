// Splitting the history value.
#include "app/History.h"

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

}  // namespace qmr
