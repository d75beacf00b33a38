// INI reading and in-place writing that keeps every other line byte for byte.
#include "platform/Ini.h"

#include <unistd.h>

#include <cerrno>
#include <optional>
#include <vector>

#include "shared/Codec.h"
#include "shared/Files.h"

namespace qmr {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    return true;
}

/// One physical line of the file, without its line break.
struct Line {
    std::size_t begin = 0;  // offset of the first byte
    std::size_t end = 0;    // offset past the last byte before the line break
    std::size_t next = 0;   // offset of the following line
};

std::vector<Line> splitLines(std::string_view text) {
    std::vector<Line> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t nl = text.find('\n', pos);
        Line line;
        line.begin = pos;
        if (nl == std::string_view::npos) {
            line.end = line.next = text.size();
        } else {
            line.end = (nl > pos && text[nl - 1] == '\r') ? nl - 1 : nl;
            line.next = nl + 1;
        }
        lines.push_back(line);
        pos = line.next;
    }
    return lines;
}

/// The section name of a "[name]" line, or nullopt for any other line.
std::optional<std::string_view> sectionName(std::string_view line) {
    line = trim(line);
    if (line.empty() || line.front() != '[') return std::nullopt;
    std::size_t close = line.find(']');
    std::string_view name = close == std::string_view::npos ? line.substr(1)
                                                            : line.substr(1, close - 1);
    return trim(name);
}

/// Splits "key = value" into trimmed key and value; a line without "=" is all key.
std::pair<std::string_view, std::string_view> keyAndValue(std::string_view line) {
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return {trim(line), {}};
    return {trim(line.substr(0, eq)), trim(line.substr(eq + 1))};
}

/// Where a key lives in the file, or where a new one would go.
struct Location {
    bool sectionFound = false;
    std::optional<std::size_t> keyLine;   // index of the key's line
    std::size_t insertAt = 0;             // byte offset for a new key in the section
    bool insertNeedsBreak = false;        // the section's last line has no line break
};

Location locate(std::string_view text, const std::vector<Line>& lines, std::string_view section,
                std::string_view key) {
    Location where;
    bool inSection = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = text.substr(lines[i].begin, lines[i].end - lines[i].begin);
        if (auto name = sectionName(line)) {
            if (inSection) break;  // the first matching section has ended
            if (!where.sectionFound && sameName(*name, section)) {
                inSection = where.sectionFound = true;
                where.insertAt = lines[i].next;
                where.insertNeedsBreak = lines[i].next == lines[i].end;
            }
            continue;
        }
        if (!inSection) continue;
        if (!trim(line).empty()) {
            // New keys go after the section's last non-blank line.
            where.insertAt = lines[i].next;
            where.insertNeedsBreak = lines[i].next == lines[i].end;
            if (sameName(keyAndValue(line).first, key)) {
                where.keyLine = i;
                return where;
            }
        }
    }
    return where;
}

std::string_view lineBreakOf(std::string_view text) {
    std::size_t nl = text.find('\n');
    if (nl == std::string_view::npos) return "\r\n";
    return (nl > 0 && text[nl - 1] == '\r') ? "\r\n" : "\n";
}

/// The file's text in UTF-8 with the encoding to write it back in; a missing file is
/// empty GBK. Nullopt (with the reason in `error`) when the file is there but cannot be
/// read: writing it then would lose every other line.
std::optional<DecodedText> loadIni(const std::string& path, std::string* error = nullptr) {
    auto bytes = readFileBytes(path, error);
    if (bytes) return decodeText(*bytes);
    if (::access(path.c_str(), F_OK) != 0 && errno == ENOENT) return DecodedText{};
    return std::nullopt;
}

}  // namespace

std::string readIni(const std::string& path, std::string_view section, std::string_view key) {
    DecodedText file = loadIni(path).value_or(DecodedText{});
    const std::string& text = file.text;
    auto lines = splitLines(text);
    Location where = locate(text, lines, trim(section), trim(key));
    if (!where.keyLine) return {};
    const Line& line = lines[*where.keyLine];
    std::string_view value = keyAndValue(std::string_view(text).substr(line.begin, line.end - line.begin)).second;
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    // The limit counts bytes of the file's own encoding, as a fixed buffer would;
    // a character cut in half at the limit is dropped.
    std::string stored = encodeText(value, file.encoding);
    if (stored.size() <= kIniValueLimit) return std::string(value);
    stored.resize(kIniValueLimit);
    for (int drop = 0; drop < 3; ++drop) {
        bool exact = false;
        std::string cut = decodeAs(stored, file.encoding, &exact);
        if (exact) return cut;
        stored.pop_back();
    }
    return decodeAs(stored, file.encoding);
}

bool writeIni(const std::string& path, std::string_view section, std::string_view key,
              std::string_view value, std::string* error) {
    std::optional<DecodedText> loaded = loadIni(path, error);
    if (!loaded) return false;
    DecodedText& file = *loaded;
    std::string& text = file.text;
    const std::string_view br = lineBreakOf(text);
    const std::string_view sec = trim(section), k = trim(key);
    auto lines = splitLines(text);
    Location where = locate(text, lines, sec, k);
    std::string entry = std::string(k) + "=" + std::string(value);
    if (where.keyLine) {
        const Line& line = lines[*where.keyLine];
        text.replace(line.begin, line.end - line.begin, entry);
    } else if (where.sectionFound) {
        std::string insert = where.insertNeedsBreak ? std::string(br) : std::string();
        insert += entry + std::string(br);
        text.insert(where.insertAt, insert);
    } else {
        if (!text.empty() && text.back() != '\n') text += br;
        text += "[" + std::string(sec) + "]" + std::string(br) + entry + std::string(br);
    }
    return writeFileAtomic(path, encodeText(text, file.encoding), error);
}

bool removeIniKey(const std::string& path, std::string_view section, std::string_view key) {
    std::optional<DecodedText> loaded = loadIni(path);
    if (!loaded) return false;
    DecodedText& file = *loaded;
    auto lines = splitLines(file.text);
    Location where = locate(file.text, lines, trim(section), trim(key));
    if (!where.keyLine) return true;
    const Line& line = lines[*where.keyLine];
    file.text.erase(line.begin, line.next - line.begin);
    return writeFileAtomic(path, encodeText(file.text, file.encoding));
}

}  // namespace qmr
