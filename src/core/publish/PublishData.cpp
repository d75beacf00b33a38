// Packed-decimal numbers, publish entries, script packing and the payload reader.
#include "publish/PublishData.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "library/LibraryFile.h"
#include "library/LibraryFormat.h"
#include "platform/RegExp.h"
#include "publish/Checksum.h"
#include "platform/LittleEndian.h"
#include "publish/ResourceBlock.h"
#include "shared/Codec.h"
#include "shared/DialectScanner.h"
#include "shared/Files.h"
#include "script/SharedPatterns.h"

namespace qmr {

namespace {

// Every number in the published data takes four packed-decimal bytes, two digits a byte, so it
// holds up to eight decimal digits; the checksum beside them is four little-endian bytes.
constexpr std::size_t kNumberBytes = 4;
constexpr std::size_t kChecksumBytes = 4;
constexpr std::string_view kDamaged = "发布数据已损坏：";

void setError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// The search goes on after each replacement, so a replaced stretch is never matched again and
// matches do not overlap: removing "\n\n" from "\n\n\n" leaves "\n".
std::string replaceAll(std::string_view text, std::string_view what, std::string_view with) {
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = text.find(what, from);
        if (at == std::string_view::npos) break;
        out.append(text.substr(from, at - from));
        out.append(with);
        from = at + what.size();
    }
    out.append(text.substr(from));
    return out;
}

bool hasBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

/// Where a stretch between tokens lies.
enum class GapAt { Start, Middle, End };

/// Rebuilds `text` with each stretch between tokens (blanks and line breaks) replaced by
/// what `gap`(stretch, where, the next token's first byte or 0) makes of it, the tokens
/// themselves kept byte for byte.
template <typename Gap>
std::string rewriteGaps(std::string_view text, Gap gap) {
    std::string out;
    out.reserve(text.size());
    DialectScanner scanner(text);
    Token token{};
    std::size_t last = 0;
    // Each gap runs from the previous token's end to this token's start; it is a Start gap only
    // while no token has ended yet, so a text opening with a token gives an empty Start gap.
    while (scanner.next(token)) {
        out += gap(text.substr(last, token.begin - last), last == 0 ? GapAt::Start : GapAt::Middle,
                   text[token.begin]);
        out.append(text.substr(token.begin, token.end - token.begin));
        last = token.end;
    }
    // The stretch after the last token goes through `gap` as End, with next byte 0. When there is
    // no token, that stretch is the whole text.
    out += gap(text.substr(last), GapAt::End, '\0');
    return out;
}

/// True for "require", blanks, "(", blanks and a quoted name: a call whose closing
/// parenthesis the require pattern leaves behind.
bool isParenthesizedRequire(std::string_view match) {
    // The pattern ignores case, so the match starts with "require" in any case.
    std::size_t at = match.find_first_not_of(" \t", 7);
    // After the seven letters and their blanks there must be "(", then a quote after its blanks,
    // and the match must end on a quote: `require ( "a"` counts, `require(a` does not.
    if (at == std::string_view::npos || match[at] != '(') return false;
    at = match.find_first_not_of(" \t", at + 1);
    return at != std::string_view::npos && match[at] == '"' && match.back() == '"';
}

/// True for a byte that may continue a name: ASCII letters, digits, "_", and the bytes
/// of other characters (the dialect's names may be Chinese).
bool isNameByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    // Setting bit 0x20 makes an ASCII capital lower case, so one range covers both cases; digits
    // and "_" are tested on the byte itself.
    const auto letter = static_cast<unsigned char>(byte | 0x20);
    return byte >= 0x80 || byte == '_' || (byte >= '0' && byte <= '9') || (letter >= 'a' && letter <= 'z');
}

/// True when the require at `at` of `text` gives a value: the text before it on its line,
/// without blanks at its end, ends with an operator or a word after which an expression
/// follows. Such a require cannot go without breaking the line.
bool isValueUse(std::string_view text, std::size_t at) {
    // `begin` is just after the last line break before `at`, or 0 when the require is on the first
    // line.
    std::size_t begin = 0;
    if (at > 0) {
        const std::size_t lineBreak = text.find_last_of("\r\n", at - 1);
        if (lineBreak != std::string_view::npos) begin = lineBreak + 1;
    }
    std::string_view before = text.substr(begin, at - begin);
    while (!before.empty() && (before.back() == ' ' || before.back() == '\t')) before.remove_suffix(1);
    if (before.empty()) return false;
    // Example: `local x = require "a"` leaves "local x =" before the require. That ends with "=",
    // so the require gives a value and stays in the text.
    for (const std::string_view sign : {"=", "(", ",", "{", "[", ".."})
        if (before.ends_with(sign)) return true;
    for (const std::string_view word : {"返回", "return", "且", "and", "或", "or", "not"}) {
        if (!before.ends_with(word)) continue;
        // A word counts only when no name byte comes right before it, so "return" at the end of
        // "myreturn" is not taken. Bytes of Chinese characters are name bytes, so "返回" right after
        // another Chinese character is passed over too.
        const std::size_t start = before.size() - word.size();
        if (start == 0 || !isNameByte(before[start - 1])) return true;
    }
    return false;
}

/// `text` with each occurrence of `removal` removed, except where it gives a value.
std::string removeStatementUses(std::string_view text, std::string_view removal) {
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    // Each search goes on after the whole occurrence. One that gives a value leaves `from` where
    // it was, so its text is copied along with what follows it.
    for (std::size_t at = text.find(removal); at != std::string_view::npos;
         at = text.find(removal, at + removal.size())) {
        if (isValueUse(text, at)) continue;
        out.append(text.substr(from, at - from));
        from = at + removal.size();
    }
    out.append(text.substr(from));
    return out;
}

}  // namespace

// Fills the bytes from the last, each taking the two lowest remaining digits with the tens in the
// high half: 1234 gives 00 00 12 34.
std::optional<std::string> packedDecimal(std::uint64_t value) {
    if (value >= kPackedDecimalLimit) return std::nullopt;
    std::string bytes(kNumberBytes, '\0');
    for (std::size_t i = kNumberBytes; i-- > 0;) {
        const unsigned low = static_cast<unsigned>(value % 10);
        value /= 10;
        const unsigned high = static_cast<unsigned>(value % 10);
        value /= 10;
        bytes[i] = static_cast<char>(high << 4 | low);
    }
    return bytes;
}

std::string packedDecimalTooLargeText(std::uint64_t value) {
    return "数值 " + std::to_string(value) + " 超出八位十进制数的范围（最大 99999999）";
}

// The inverse of packedDecimal, high byte first: 00 00 12 34 gives 1234. A size other than four,
// or any half-byte above 9, gives nullopt.
std::optional<std::uint32_t> readPackedDecimal(std::string_view bytes) {
    if (bytes.size() != kNumberBytes) return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : bytes) {
        const unsigned byte = static_cast<unsigned char>(c);
        const unsigned high = byte >> 4, low = byte & 15;
        if (high > 9 || low > 9) return std::nullopt;
        value = value * 100 + high * 10 + low;
    }
    return value;
}

bool PackedData::addText(std::string_view text, std::string* error) {
    // Every check comes before `bytes_` and `count_` change, so a refused text leaves the data as
    // it was.
    if (count_ + 1 >= kPackedDecimalLimit) {
        setError(error, "条目过多：" + packedDecimalTooLargeText(count_ + std::uint64_t{1}));
        return false;
    }
    std::string entry;
    // An empty text is stored as a length of 0 with no bytes; readPublishedTexts gives it back as
    // an empty string without unscrambling.
    if (!text.empty()) {
        // PackEntry refuses what it could not read back; that is too long for an entry too.
        const std::string scrambled = Scramble(text, kPublishKey);
        entry = PackEntry(scrambled);
        if (entry.empty()) {
            setError(error, "条目过长：" + packedDecimalTooLargeText(scrambled.size()));
            return false;
        }
    }
    const auto length = packedDecimal(entry.size());
    if (!length) {
        setError(error, "条目过长：" + packedDecimalTooLargeText(entry.size()));
        return false;
    }
    bytes_ += *length;
    bytes_ += entry;
    ++count_;
    return true;
}

std::optional<std::string> PackedData::appendedData(std::string_view runner, std::string* error) const {
    // The runner's size is where the entries start once they are appended to it. It is stored
    // after them, with the entry count, as the tail.
    const auto n = packedDecimal(runner.size());
    const auto count = packedDecimal(count_);
    if (!n || !count) {
        setError(error, "运行程序过大：" + packedDecimalTooLargeText(runner.size()));
        return std::nullopt;
    }
    const std::string tail = *n + *count;
    std::string appended = bytes_;
    // The checksum goes over the runner, then the entries, then the tail, each crc32Of call given
    // the previous result. readPublishedTexts takes it over everything before the checksum, then
    // the tail.
    le::put32(appended, crc32Of(tail, crc32Of(bytes_, crc32Of(runner))));
    return appended + tail;
}

std::string thinLibraryCode(std::string_view code) {
    // Each stretch shrinks to one newline when it held a break, else to one space, and the
    // stretches at the ends go entirely: "a  =\n\n  1\n" becomes "a =\n1".
    return rewriteGaps(code, [](std::string_view gap, GapAt at, char next) -> std::string {
        // Only a "#" that does not start the text may keep blanks before it: at the very
        // start it would be read as a first line to skip.
        if (gap.empty() || at == GapAt::End || (at == GapAt::Start && next != '#')) return "";
        return hasBreak(gap) ? "\n" : " ";
    });
}

bool addLibraryEntries(const std::vector<LibraryFile>& libraries, PackedData& data, std::string* error) {
    for (const LibraryFile& library : libraries)
        if (!data.addText(thinLibraryCode(library.code), error)) return false;
    return true;
}

std::string packedScriptText(std::string_view text, const SharedPatterns& patterns, const std::string& projectFolder,
                             std::vector<std::string>* requiredPaths, std::vector<ValueRequire>* valueRequires) {
    // Comments go first, so the gap thinning and the require pattern work on the text without
    // them.
    std::string packed = removeComments(text, patterns.CommentPattern);
    // Doubled breaks go only between tokens (a long string keeps its text), and never so
    // that two tokens of different lines meet on one.
    packed = rewriteGaps(packed, [](std::string_view gap, GapAt, char) {
        // Dropping the pairs leaves one "\n" of "\n\n\n" but none of "\n\n", so a break is put
        // back when the gap had one and lost all.
        std::string thinned = replaceAll(replaceAll(gap, "\r\r", ""), "\n\n", "");
        if (hasBreak(gap) && !hasBreak(thinned)) thinned += '\n';
        return thinned;
    });
    // The pattern runs on the thinned text, so each match.index is a position in `packed`, which
    // is where isValueUse and the removals look.
    const MatchSet requireLines = patterns.RequirePattern.execute(packed);
    std::vector<std::string> removals;
    for (const RegexMatch& match : requireLines.matches()) {
        const std::string name = match.subMatches.empty() ? std::string() : match.subMatches[0];
        const std::string path = requiredScriptPath(projectFolder, name);
        // The engine gives its own modules to `require` at run time, as the check lets them pass.
        if (isEngineModule(name) && !isRegularFile(path)) continue;
        if (requiredPaths) requiredPaths->push_back(path);
        // A require that gives a value stays in the text and is remembered with its name and path
        // for scriptNames.
        if (isValueUse(packed, match.index)) {
            if (valueRequires) valueRequires->push_back({name, path});
            continue;
        }
        if (match.value.empty()) continue;
        // "require("a")" loses its closing parenthesis with it: left alone it breaks the line.
        std::string removal = match.value;
        std::size_t after = match.index + match.value.size();
        while (after < packed.size() && (packed[after] == ' ' || packed[after] == '\t')) ++after;
        if (after < packed.size() && packed[after] == ')' && isParenthesizedRequire(match.value))
            removal = packed.substr(match.index, after + 1 - match.index);
        removals.push_back(std::move(removal));
    }
    // Each removal is taken out at every statement occurrence in the whole text, not only where it
    // matched, so a repeated removal finds nothing more.
    for (const std::string& removal : removals) packed = removeStatementUses(packed, removal);
    return packed;
}

std::string shownScriptPath(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

ScriptPacker::ScriptPacker(std::string projectFolder, const SharedPatterns& patterns, PackedData& data,
                           OutputSink out)
    : projectFolder_(std::move(projectFolder)), patterns_(patterns), data_(data), out_(std::move(out)) {}

bool ScriptPacker::PackScript(const std::string& path, std::string* error) {
    // The path is recorded before its requires are followed, so a script required again, or one
    // requiring itself, is not packed twice.
    packed_.push_back(path);
    // Entry numbers count from 1: with two entries already added, this script's number is 3.
    entries_.push_back(data_.count() + 1);
    if (out_) out_(shownScriptPath(path), kOutputWorking);
    const auto bytes = readFileBytes(path);
    const std::string text = bytes ? decodeText(*bytes).text : std::string();
    std::vector<std::string> required;
    if (!data_.addText(packedScriptText(text, patterns_, projectFolder_, &required, &valueRequires_), error))
        return false;
    // Required scripts are packed depth first, in the order they are found.
    for (const std::string& next : required) {
        if (std::find(packed_.begin(), packed_.end(), next) != packed_.end()) continue;
        if (!PackScript(next, error)) return false;
    }
    return true;
}

ScriptNames ScriptPacker::scriptNames() const {
    ScriptNames names;
    // Example: `x = require "a"`, with the path of "a" packed as entry 3, gives 3 → "a". Each name
    // is kept once per entry, and a path never packed is passed over.
    for (const ValueRequire& use : valueRequires_) {
        const auto packed = std::find(packed_.begin(), packed_.end(), use.path);
        if (packed == packed_.end()) continue;
        std::vector<std::string>& list = names[entries_[static_cast<std::size_t>(packed - packed_.begin())]];
        if (std::find(list.begin(), list.end(), use.name) == list.end()) list.push_back(use.name);
    }
    return names;
}

ScriptNames ScriptPacker::scriptFiles() const {
    ScriptNames files;
    const std::string inside = shownScriptPath(projectFolder_) + "/";
    for (std::size_t i = 0; i < packed_.size(); ++i) {
        std::string path = shownScriptPath(packed_[i]);
        if (path.starts_with(inside)) path.erase(0, inside.size());
        files[entries_[i]] = {path};
    }
    return files;
}

std::string scriptNamesText(const ScriptNames& names) {
    std::string text;
    for (const auto& [entry, list] : names)
        for (const std::string& name : list) text += std::to_string(entry) + "\t" + name + "\n";
    return text;
}

ScriptNames readScriptNamesText(std::string_view text) {
    ScriptNames names;
    while (!text.empty()) {
        // A last line without "\n" runs to the end of the text, and the prefix removed never
        // passes that end.
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        const std::size_t tab = line.find('\t');
        // Skips lines with no tab, nothing before or after it, or more than eight characters
        // before it. Eight digits reach at most 99999999, which fits 32 bits.
        if (tab == 0 || tab == std::string_view::npos || tab + 1 == line.size() || tab > 8) continue;
        std::uint32_t entry = 0;
        bool digits = true;
        for (const char c : line.substr(0, tab)) {
            if (c < '0' || c > '9') digits = false;
            else entry = entry * 10 + static_cast<std::uint32_t>(c - '0');
        }
        // Entries count from 1, so 0 or a non-digit skips the line; a name repeated under one
        // entry is kept once.
        if (!digits || entry == 0) continue;
        std::vector<std::string>& list = names[entry];
        const std::string name(line.substr(tab + 1));
        if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(name);
    }
    return names;
}

namespace {
/// A raw-data resource named `name`, language neutral, holding `bytes`.
Resource dataResource(std::string_view name, std::string bytes) {
    Resource resource;
    resource.type = kResourceData;
    resource.nameText = std::string(name);
    resource.language = kLanguageNeutral;
    resource.bytes = std::move(bytes);
    return resource;
}
}  // namespace

Resource scriptNamesResource(const ScriptNames& names) {
    return dataResource(kScriptNamesResource, scriptNamesText(names));
}

Resource scriptFilesResource(const ScriptNames& files) {
    return dataResource(kScriptFilesResource, scriptNamesText(files));
}

Resource gameNameResource(const std::string& name) { return dataResource(kGameNameResource, name); }

bool writeScriptNames(const std::string& file, const ScriptNames& names, std::string* error) {
    return updateResources(file, {scriptNamesResource(names)}, error);
}

bool writeScriptFiles(const std::string& file, const ScriptNames& files, std::string* error) {
    return updateResources(file, {scriptFilesResource(files)}, error);
}

bool writeGameName(const std::string& file, const std::string& name, std::string* error) {
    return updateResources(file, {gameNameResource(name)}, error);
}

bool appendPublishData(const std::string& runnerPath, const PackedData& data, std::string* error) {
    std::string reason;
    // The whole runner is read, because the checksum covers it and its size becomes the start
    // number.
    const auto bytes = readFileBytes(runnerPath, &reason);
    if (!bytes) {
        setError(error, "无法读取 " + runnerPath + "：" + reason);
        return false;
    }
    const auto appended = data.appendedData(*bytes, error);
    if (!appended) return false;
    // Only the new bytes are written: the runner before them stays where it lies.
    const int fd = ::open(runnerPath.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    struct stat st {};
    // `failed` holds an errno value, 0 while all goes well; each step below runs only while it is
    // 0.
    int failed = fd < 0 ? errno : 0;
    if (!failed && (::fstat(fd, &st) != 0 || static_cast<std::size_t>(st.st_size) != bytes->size()))
        failed = EAGAIN;  // the file changed since it was read: its N would be wrong
    for (std::size_t done = 0; !failed && done < appended->size();) {
        // A write may take fewer bytes than asked, so the loop goes on from `done`. An interrupted
        // write is retried, and one of 0 bytes counts as EIO.
        const ssize_t n = ::write(fd, appended->data() + done, appended->size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) failed = n < 0 ? errno : EIO;
        else done += static_cast<std::size_t>(n);
    }
    if (!failed && ::fsync(fd) != 0) failed = errno;
    // The file is cut back only when its size was confirmed equal to the bytes read. A partial
    // tail is then removed, and a file that changed is left alone.
    if (failed && fd >= 0 && st.st_size == static_cast<off_t>(bytes->size()))
        (void)::ftruncate(fd, st.st_size);
    if (fd >= 0) ::close(fd);
    if (failed) {
        setError(error, "无法写入 " + runnerPath + "：" + systemErrorText(failed));
        return false;
    }
    return true;
}

std::optional<std::vector<std::string>> readPublishedTexts(std::string_view fileBytes, std::string* error) {
    auto damaged = [error](const std::string& what) {
        setError(error, std::string(kDamaged) + what);
        return std::nullopt;
    };
    if (fileBytes.size() < kChecksumBytes + 2 * kNumberBytes) return damaged("文件太短，没有发布数据。");
    // The file ends with the checksum, the start and the count: `tail` is where the start lies,
    // and `end` is where the checksum lies and the entries stop.
    const std::size_t tail = fileBytes.size() - 2 * kNumberBytes;
    const auto start = readPackedDecimal(fileBytes.substr(tail, kNumberBytes));
    const auto count = readPackedDecimal(fileBytes.substr(tail + kNumberBytes));
    if (!start || !count) return damaged("文件末尾的数据起点或条目数不是有效的数字。");
    const std::size_t end = tail - kChecksumBytes;
    // Takes the checksum over everything before it, then the tail, the same order appendedData
    // uses.
    if (le::get32(fileBytes, end) != crc32Of(fileBytes.substr(tail), crc32Of(fileBytes.substr(0, end))))
        return damaged("校验和不符，文件已被改动或损坏。");
    // A start equal to `end` means no entries, which passes only with a count of 0.
    if (*start > end) {
        return damaged("数据起点 " + std::to_string(*start) + " 超出了文件范围（数据止于 " + std::to_string(end) +
                       "）。");
    }
    std::vector<std::string> texts;
    std::size_t at = *start;
    // Entries lie back to back from the start to the checksum, each a four-byte packed length
    // followed by that many bytes.
    while (at < end) {
        const std::size_t number = texts.size() + 1;
        if (end - at < kNumberBytes) return damaged("第 " + std::to_string(number) + " 项的长度不完整。");
        const auto length = readPackedDecimal(fileBytes.substr(at, kNumberBytes));
        if (!length) return damaged("第 " + std::to_string(number) + " 项的长度不是有效的数字。");
        at += kNumberBytes;
        if (*length > end - at) return damaged("第 " + std::to_string(number) + " 项的长度超出了数据末尾。");
        const std::string_view entry = fileBytes.substr(at, *length);
        at += *length;
        if (entry.empty()) {
            texts.emplace_back();
            continue;
        }
        std::string text = Unscramble(UnpackEntry(entry), kPublishKey);
        // A non-empty entry that unscrambles to nothing counts as damage.
        if (text.empty()) return damaged("第 " + std::to_string(number) + " 项无法解开。");
        texts.push_back(std::move(text));
    }
    if (texts.size() != *count) {
        return damaged("记录的条目数为 " + std::to_string(*count) + "，实际有 " + std::to_string(texts.size()) +
                       " 项。");
    }
    return texts;
}

std::optional<std::vector<std::string>> readPublishedFile(const std::string& path, std::string* error) {
    std::string reason;
    const auto bytes = readFileBytes(path, &reason);
    if (!bytes) {
        setError(error, "无法读取 " + path + "：" + reason);
        return std::nullopt;
    }
    return readPublishedTexts(*bytes, error);
}

}  // namespace qmr
