// The program's folders and its settings file.
#include "app/ProgramConfig.h"

#include <unistd.h>

#include <cstdlib>

#include "shared/Codec.h"
#include "shared/Files.h"
#include "platform/Ini.h"
#include "run/RunnerFile.h"

namespace qmr {

ProgramConfig::ProgramConfig(std::string programFolder) : ProgramFolder(std::move(programFolder)) {
    // An empty folder becomes "/", so configPath then gives "/Config.ini".
    if (ProgramFolder.empty() || ProgramFolder.back() != '/') ProgramFolder += '/';
}

std::string ProgramConfig::readConfig(std::string_view key) const {
    return readIni(configPath(), kConfigSection, key);
}

bool ProgramConfig::writeConfig(std::string_view key, std::string_view value, std::string* error) const {
    return writeIni(configPath(), kConfigSection, key, value, error);
}

std::string executableFolder() {
    std::string buffer(4096, '\0');
    // readlink writes no terminator, so the buffer is cut to the returned length; a failure or an
    // empty result falls back to "./".
    ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0) return "./";
    buffer.resize(static_cast<size_t>(n));
    return folderOf(buffer);
}

std::string documentsFolderFor(const std::string& home, const std::string& configHome) {
    // An empty XDG_CONFIG_HOME falls back to "~/.config" under home.
    const std::string configDir = configHome.empty() ? home + "/.config" : configHome;
    if (auto bytes = readFileBytes(configDir + "/user-dirs.dirs")) {
        std::string text = decodeText(*bytes).text;
        std::size_t pos = 0;
        while (pos < text.size()) {
            std::size_t end = text.find('\n', pos);
            if (end == std::string::npos) end = text.size();
            std::string_view line(text.data() + pos, end - pos);
            // Only the first XDG_DOCUMENTS_DIR line is used. Leading blanks are skipped, and a
            // trailing "\r" or space is trimmed, so files with CRLF line endings still match.
            pos = end + 1;
            while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
            constexpr std::string_view key = "XDG_DOCUMENTS_DIR=";
            if (!line.starts_with(key)) continue;
            line.remove_prefix(key.size());
            while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
            if (line.size() >= 2 && line.front() == '"' && line.back() == '"')
                line = line.substr(1, line.size() - 2);
            std::string value(line);
            // With home "/home/a", "$HOME/Docs" becomes "/home/a/Docs"; other variables are not
            // expanded and then fail the absolute-path check.
            if (value.starts_with("$HOME")) value = home + value.substr(5);
            // An empty or relative value cannot be used; fall back to the usual place.
            if (value.empty() || !value.starts_with("/")) break;
            while (value.size() > 1 && value.back() == '/') value.pop_back();
            // Trailing slashes are dropped, but a lone "/" is kept: "/home/a/Docs//" gives
            // "/home/a/Docs".
            return value;
        }
    }
    // Used when the file is missing, has no entry, or its first entry is empty or relative; an
    // unset HOME gives "/Documents".
    return home + "/Documents";
}

std::string userDocumentsFolder() {
    const char* home = std::getenv("HOME");
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    return documentsFolderFor(home ? home : "", configHome ? configHome : "");
}

}  // namespace qmr
