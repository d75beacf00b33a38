// Building and reading the runner's command line.
#include "run/RunnerArguments.h"

namespace qmr {

std::vector<std::string> RunnerArguments::toList() const {
    // The five fixed fields come first, in the positions that `parse` reads them from; game
    // arguments follow.
    std::vector<std::string> list{entry, channel, joinPaths(libraries), projectFolder, joinPaths(required)};
    list.insert(list.end(), gameArguments.begin(), gameArguments.end());
    return list;
}

std::optional<RunnerArguments> RunnerArguments::parse(const std::vector<std::string>& arguments) {
    // Exactly five arguments is valid and gives no game arguments.
    if (arguments.size() < 5) return std::nullopt;
    RunnerArguments parsed;
    parsed.entry = arguments[0];
    parsed.channel = arguments[1];
    parsed.libraries = splitPaths(arguments[2]);
    parsed.projectFolder = arguments[3];
    parsed.required = splitPaths(arguments[4]);
    parsed.gameArguments.assign(arguments.begin() + 5, arguments.end());
    return parsed;
}

std::string RunnerArguments::usage(const std::string& program) {
    return "usage: " + program + " ENTRY CHANNEL LIBRARIES PROJECT_FOLDER REQUIRES [GAME_ARGUMENT ...]";
}

std::optional<long> parseWholeNumber(std::string_view text, long least, long most) {
    // At most 18 digits keeps the value below 10^18, so `value * 10 + digit` cannot overflow a
    // 64-bit long before the range check. "007" reads as 7; "", "+5", "-1" and " 5" give nullopt.
    if (text.empty() || text.size() > 18) return std::nullopt;
    long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < least || value > most) return std::nullopt;
    return value;
}

std::string joinPaths(const std::vector<std::string>& paths) {
    std::string field;
    // {"/a", "/b"} gives "/a|/b|"; an empty list gives "".
    for (const std::string& p : paths) field += p + "|";
    return field;
}

std::vector<std::string> splitPaths(const std::string& field) {
    std::vector<std::string> paths;
    std::size_t start = 0;
    while (start < field.size()) {
        std::size_t end = field.find('|', start);
        if (end == std::string::npos) end = field.size();
        // "/a||/b|" gives "/a" and "/b": the empty part between the two bars is skipped.
        if (end > start) paths.push_back(field.substr(start, end - start));
        start = end + 1;
    }
    return paths;
}

}  // namespace qmr
