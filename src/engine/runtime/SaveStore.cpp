// A game's saved values as text.
#include "runtime/SaveStore.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace kel {

// The factories set the kind and its one field; every other field keeps its default, so a text
// value still holds number 0 and flag false.
SaveValue SaveValue::ofNumber(double value) {
    SaveValue v;
    v.kind = Kind::Number;
    v.number = value;
    return v;
}

SaveValue SaveValue::ofText(std::string value) {
    SaveValue v;
    v.kind = Kind::Text;
    v.text = std::move(value);
    return v;
}

SaveValue SaveValue::ofFlag(bool value) {
    SaveValue v;
    v.kind = Kind::Flag;
    v.flag = value;
    return v;
}

namespace {

// Writes the shortest form that reads back to the same double, such as 0.1 as "0.1" and 1e300 as
// "1e+300"; readWord accepts these words through from_chars, nan and the infinities included.
void writeNumber(std::string& out, double value) {
    if (std::isnan(value)) {
        out += "nan";
        return;
    }
    if (std::isinf(value)) {
        out += value > 0 ? "inf" : "-inf";
        return;
    }
    char text[64];
    // The shortest form of any double is far below 64 bytes, so to_chars fills the buffer and
    // result.ptr marks where the written text ends.
    const auto result = std::to_chars(text, text + sizeof text, value);
    out.append(text, result.ptr);
}

// Bytes from 0x80 up pass unchanged, so UTF-8 text stays readable; other control bytes take two
// hex digits, such as byte 1 as \x01, which readText turns back into the same byte.
void writeText(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (byte < 0x20 || byte == 0x7f) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\x%02X", byte);
                out += escape;
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

/// The order keys are written in: numbers ascending, texts by their bytes, false before true.
bool keyBefore(const SaveEntry& a, const SaveEntry& b) {
    // Kinds order by their declaration in Kind, so every number key comes before every text key,
    // and every text key before every flag key.
    if (a.key.kind != b.key.kind) return a.key.kind < b.key.kind;
    switch (a.key.kind) {
    case SaveValue::Kind::Number: return a.key.number < b.key.number;
    case SaveValue::Kind::Text: return a.key.text < b.key.text;
    case SaveValue::Kind::Flag: return a.key.flag < b.key.flag;
    case SaveValue::Kind::Table: break;
    }
    // Equal keys, and table keys, which the parser never yields, compare as not before, so
    // stable_sort leaves them in their stored order.
    return false;
}

void writeValue(std::string& out, const SaveValue& value, int indent) {
    switch (value.kind) {
    case SaveValue::Kind::Number: writeNumber(out, value.number); return;
    case SaveValue::Kind::Text: writeText(out, value.text); return;
    case SaveValue::Kind::Flag: out += value.flag ? "true" : "false"; return;
    case SaveValue::Kind::Table: break;
    }
    if (value.entries.empty()) {
        out += "{}";
        return;
    }
    // Sorting pointers leaves the const entries untouched; the stable sort makes the output the
    // same for the same value, and duplicate keys keep their order.
    std::vector<const SaveEntry*> order;
    for (const SaveEntry& entry : value.entries) order.push_back(&entry);
    std::stable_sort(order.begin(), order.end(), [](const SaveEntry* a, const SaveEntry* b) { return keyBefore(*a, *b); });
    out += "{\n";
    for (const SaveEntry* entry : order) {
        // Each entry sits two spaces deeper than its table's closing brace: {1 = {2 = true}} comes
        // out as "{", "  1 = {", "    2 = true", "  }" and "}" on five lines.
        out.append(static_cast<std::size_t>(indent + 2), ' ');
        writeValue(out, entry->key, indent + 2);
        out += " = ";
        writeValue(out, entry->value, indent + 2);
        out += '\n';
    }
    out.append(static_cast<std::size_t>(indent), ' ');
    out += '}';
}

/// Reads a save's text; every failure records the reason with its line and stops.
class SaveParser {
public:
    // Only a view is kept, so the text must outlive the parser; parseSave creates and uses the
    // parser within one expression.
    explicit SaveParser(std::string_view text) : text_(text) {}

    std::optional<SaveValue> parse(std::string* error) {
        std::optional<SaveValue> value;
        // The header must fill its whole line, so a header followed by other text on the same line
        // is refused.
        if (!text_.starts_with(kSaveHeader) || !lineEndsAt(kSaveHeader.size())) {
            fail("第一行不是“" + std::string(kSaveHeader) + "”，不是墨羽的存档文件");
        } else {
            at_ = kSaveHeader.size();
            value = readValue(0);
            if (value) {
                skipSpace();
                // Ending straight after the value means the trailer line never got written, which
                // is reported apart from other trailing content.
                if (at_ == text_.size()) {
                    fail("文件不完整（缺少结尾的“" + std::string(kSaveTrailer) + "”行），可能写到一半被中断");
                    value.reset();
                } else if (text_.compare(at_, kSaveTrailer.size(), kSaveTrailer) != 0) {
                    fail("值的后面多出了内容");
                    value.reset();
                } else {
                    at_ += kSaveTrailer.size();
                    skipSpace();
                    if (at_ != text_.size()) {
                        fail("结尾的“" + std::string(kSaveTrailer) + "”之后多出了内容");
                        value.reset();
                    }
                }
            }
        }
        // error_ holds the first failure only, because fail ignores every later call.
        if (!value && error) *error = error_;
        return value;
    }

private:
    bool lineEndsAt(std::size_t at) const {
        return at == text_.size() || text_[at] == '\n' || text_[at] == '\r';
    }

    void fail(const std::string& reason) {
        if (!error_.empty()) return;
        const std::size_t line = 1 + static_cast<std::size_t>(std::count(text_.begin(), text_.begin() + static_cast<std::ptrdiff_t>(std::min(at_, text_.size())), '\n'));
        error_ = "第 " + std::to_string(line) + " 行：" + reason;
    }

    // Newlines count as space, so the layout between tokens is free; line numbers come only from
    // fail's count.
    void skipSpace() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
            ++at_;
    }

    std::optional<SaveValue> cutShort() {
        fail("文件不完整，可能写到一半被中断");
        return std::nullopt;
    }

    // Depth counts the tables open around the value: parse starts at 0, so the outermost table is
    // read at level 1 and a table nested 101 deep fails.
    std::optional<SaveValue> readValue(int depth) {
        skipSpace();
        if (at_ == text_.size()) return cutShort();
        const char c = text_[at_];
        if (c == '"') return readText();
        if (c == '{') return readTable(depth + 1);
        return readWord();
    }

    std::optional<SaveValue> readText() {
        std::string text;
        ++at_;
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            if (c == '"') return SaveValue::ofText(std::move(text));
            // A raw line break cannot sit inside a text; stepping back keeps the error on the
            // text's own line.
            if (c == '\n' || c == '\r') {
                --at_;
                fail("文本没有结束的引号");
                return std::nullopt;
            }
            if (c != '\\') {
                text += c;
                continue;
            }
            // A backslash as the last byte leaves nothing to escape and falls through to cutShort.
            if (at_ == text_.size()) break;
            const char escape = text_[at_++];
            switch (escape) {
            case '"': text += '"'; break;
            case '\\': text += '\\'; break;
            case 'n': text += '\n'; break;
            case 'r': text += '\r'; break;
            case 't': text += '\t'; break;
            case 'x': {
                unsigned value = 0;
                const char* first = text_.data() + at_;
                // last never passes the text's end; exactly two hex digits are required, so \x4
                // followed by a quote fails while \x1b gives byte 27.
                const char* last = first + std::min<std::size_t>(2, text_.size() - at_);
                const auto result = std::from_chars(first, last, value, 16);
                if (result.ptr != first + 2) {
                    fail("文本里的 \\x 后面应是两位十六进制数");
                    return std::nullopt;
                }
                at_ += 2;
                text += static_cast<char>(value);
                break;
            }
            default:
                fail(std::string("文本里有不认识的转义 \\") + escape);
                return std::nullopt;
            }
        }
        return cutShort();
    }

    // Gathers letters, digits, '.', '+' and '-' into one word, then takes it as true, false or a
    // number that from_chars must consume whole: "12abc" fails as a whole, while "-inf" and
    // "1e+300" succeed.
    std::optional<SaveValue> readWord() {
        const std::size_t start = at_;
        while (at_ < text_.size()) {
            const char c = text_[at_];
            const bool wordChar = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                  c == '.' || c == '+' || c == '-';
            if (!wordChar) break;
            ++at_;
        }
        const std::string_view word = text_.substr(start, at_ - start);
        if (word == "true" || word == "false") return SaveValue::ofFlag(word == "true");
        // A leading '+' is refused here, matching from_chars, which accepts no plus sign.
        if (!word.empty() && word.front() != '+') {
            double number = 0;
            const auto result = std::from_chars(word.data(), word.data() + word.size(), number);
            if (result.ec == std::errc() && result.ptr == word.data() + word.size()) return SaveValue::ofNumber(number);
        }
        // Rewinding to the word's start puts the error on the word's own line.
        at_ = start;
        // An empty word means the byte here starts no value, such as a stray '=' or '}'; readValue
        // has already made sure a byte is here.
        if (word.empty()) {
            // A byte that starts no value: show it, unless it is a part of a character.
            const auto byte = static_cast<unsigned char>(text_[at_]);
            fail(byte < 0x80 && byte >= 0x20 ? std::string("这里不应出现“") + text_[at_] + "”" : "这里有认不出的字节");
        } else {
            // Only the first 40 bytes of a long word are quoted in the message.
            fail("认不出“" + std::string(word.substr(0, 40)) + "”");
        }
        return std::nullopt;
    }

    std::optional<SaveValue> readTable(int depth) {
        // The depth is checked before the '{' is consumed, so the error points at the brace's
        // line.
        if (depth > kSaveMaxDepth) {
            fail("表嵌套超过 " + std::to_string(kSaveMaxDepth) + " 层");
            return std::nullopt;
        }
        ++at_;
        SaveValue table;
        table.kind = SaveValue::Kind::Table;
        for (;;) {
            skipSpace();
            if (at_ == text_.size()) return cutShort();
            if (text_[at_] == '}') {
                ++at_;
                return table;
            }
            const std::size_t keyAt = at_;
            // Keys are read at the table's own depth, so a table used as a key still counts toward
            // the limit before it is refused.
            auto key = readValue(depth);
            if (!key) return std::nullopt;
            // Table keys and nan keys are refused; at_ goes back to the key's start so the error
            // names the key's line.
            if (key->kind == SaveValue::Kind::Table || (key->kind == SaveValue::Kind::Number && std::isnan(key->number))) {
                at_ = keyAt;
                fail(key->kind == SaveValue::Kind::Table ? "表的键不能是表" : "表的键不能是非数（nan）");
                return std::nullopt;
            }
            skipSpace();
            if (at_ == text_.size()) return cutShort();
            if (text_[at_] != '=') {
                fail("键的后面应是“=”");
                return std::nullopt;
            }
            ++at_;
            auto value = readValue(depth);
            if (!value) return std::nullopt;
            // Entries keep file order and duplicate keys are all kept; writeValue sorts them only
            // when writing.
            table.entries.push_back({std::move(*key), std::move(*value)});
        }
    }

    std::string_view text_;
    std::size_t at_ = 0;
    std::string error_;
};

// Control bytes are those below 0x20, and 0x7f; bytes from 0x80 up are allowed, so UTF-8 names
// pass.
bool hasControlByte(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f;
    });
}

}  // namespace

// The trailer ends with a newline; parse skips space after the trailer, so this text reads back.
std::string saveText(const SaveValue& value) {
    std::string out(kSaveHeader);
    out += '\n';
    writeValue(out, value, 0);
    out += '\n';
    out += kSaveTrailer;
    out += '\n';
    return out;
}

std::optional<SaveValue> parseSave(std::string_view text, std::string* error) {
    return SaveParser(text).parse(error);
}

// Checks run in this order and the first hit is the answer; ".." is refused anywhere, so "a..b"
// fails, and the 200 limit counts bytes, not characters.
std::string saveNameProblem(std::string_view name) {
    if (name.empty()) return "不能为空";
    if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos)
        return "不能含路径分隔符“/”或“\\”（文件都在存档目录里）";
    if (name.find("..") != std::string_view::npos || name == ".") return "不能含“..”";
    if (hasControlByte(name)) return "不能含控制字符";
    if (name.size() > 200) return "太长（超过 200 字节）";
    return "";
}

std::string resourcePathProblem(std::string_view path) {
    if (path.empty()) return "不能为空";
    if (path.front() == '/' || path.front() == '\\') return "应为相对游戏目录的路径，不能是绝对路径";
    if (hasControlByte(path)) return "不能含控制字符";
    // Parts split at either separator and only a whole part ".." is refused, so "img/../x" fails
    // and "a..b/c" passes; from <= size also checks the empty last part, and from = end + 1 then
    // passes the size and ends the loop.
    for (std::size_t from = 0; from <= path.size();) {
        std::size_t end = path.find_first_of("/\\", from);
        if (end == std::string_view::npos) end = path.size();
        if (path.substr(from, end - from) == "..") return "不能含“..”（只能读游戏自己目录里的文件）";
        from = end + 1;
    }
    return "";
}

std::string safeFolderName(std::string_view name) {
    std::string safe;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        safe += c == '/' || c == '\\' || byte < 0x20 || byte == 0x7f ? '_' : c;
    }
    // Each round turns the first '.' of the first ".." into '_': "..." becomes "_.." and then
    // "__.".
    for (std::size_t at; (at = safe.find("..")) != std::string::npos;) safe[at] = '_';
    // Runs after the ".." pass, so "..x" first becomes "_.x" and keeps its second dot.
    if (!safe.empty() && safe.front() == '.') safe.front() = '_';
    if (safe.size() > 200) {
        // safe[200] is the first byte dropped; while it is a UTF-8 continuation byte (10xxxxxx)
        // the cut moves back, so a character spanning bytes 199 to 201 is dropped whole and 199
        // bytes remain.
        std::size_t cut = 200;
        while (cut > 0 && (static_cast<unsigned char>(safe[cut]) & 0xC0) == 0x80) --cut;
        safe.resize(cut);
    }
    // The result is empty only for an empty name, or for a cut that backed up to 0.
    return safe.empty() ? "未命名游戏" : safe;
}

// A relative or null dataHome is ignored, and a null or empty home falls back to "/tmp"; trailing
// slashes go but a lone "/" stays, so dataHome "/data/" gives "/data/quillmoor/" followed by the
// folder name.
std::string saveFolderOf(std::string_view gameName, const char* dataHome, const char* home) {
    std::string base;
    if (dataHome && dataHome[0] == '/')
        base = dataHome;
    else
        base = std::string(home && *home ? home : "/tmp") + "/.local/share";
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base + "/quillmoor/" + safeFolderName(gameName);
}

}  // namespace kel
