// Version information: template, compiler to VS_VERSIONINFO and reader.
#include "publish/VersionResource.h"

#include <cctype>
#include <functional>
#include <map>

#include "publish/GamePublish.h"
#include "publish/ResourceBlock.h"
#include "platform/LittleEndian.h"

namespace qmr {
namespace {

using namespace le;

// The fixed part begins with this signature and holds thirteen 32-bit fields, 52 bytes, in the
// order compileVersionScript writes them.
constexpr std::uint32_t kFixedSignature = 0xFEEF04BD;
constexpr std::size_t kFixedSize = 52;
// Each entry starts with three 16-bit fields: total length, value length and type.
constexpr std::size_t kEntryHead = 6;

/// UTF-16LE of UTF-8 text with its terminating zero; nullopt for text that is not UTF-8.
std::optional<std::string> utf16z(std::string_view utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        // The lead byte decides the length: 0xxxxxxx gives 1 byte, 110xxxxx 2, 1110xxxx 3,
        // 11110xxx 4. A continuation byte or 11111xxx in the lead position gives 0 and fails.
        std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > utf8.size()) return std::nullopt;
        // 0x7F >> n keeps the payload bits of the lead byte: 0x1F for n=2, 0x0F for n=3, 0x07 for
        // n=4.
        std::uint32_t c = n == 1 ? b : b & (0x7F >> n);
        for (std::size_t k = 1; k < n; ++k) {
            const auto t = static_cast<unsigned char>(utf8[i + k]);
            if ((t & 0xC0) != 0x80) return std::nullopt;
            c = c << 6 | (t & 0x3F);
        }
        i += n;
        // Code points above U+FFFF become a surrogate pair. U+1F600 leaves 0xF600 after the
        // subtraction, so the high unit is 0xD800|0x3D = 0xD83D and the low unit is 0xDC00|0x200 =
        // 0xDE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            put16(out, static_cast<std::uint16_t>(0xD800 | c >> 10));
            put16(out, static_cast<std::uint16_t>(0xDC00 | (c & 0x3FF)));
        } else {
            put16(out, static_cast<std::uint16_t>(c));
        }
    }
    // The terminator is a 16-bit zero, so the result always has even length and at least 2 bytes.
    put16(out, 0);
    return out;
}

// Encodes one code point in 1 to 4 bytes chosen by its range. U+00E9 gives C3 A9.
void appendUtf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

/// UTF-8 of zero-terminated UTF-16LE at `at` within `limit`; `end` receives the offset
/// after the zero. Nullopt when no zero comes before `limit`.
std::optional<std::string> utf8z(std::string_view s, std::size_t at, std::size_t limit, std::size_t& end) {
    std::string out;
    // Reads whole 16-bit units only while two bytes fit before limit; an odd last byte is never
    // read.
    while (at + 2 <= limit) {
        std::uint32_t c = get16(s, at);
        at += 2;
        if (c == 0) {
            end = at;
            return out;
        }
        // A high surrogate followed by a low one is joined. D83D DE00 gives 0x10000 + (0x3D << 10)
        // + 0x200 = U+1F600. An unpaired surrogate is passed on alone.
        if (c >= 0xD800 && c < 0xDC00 && at + 2 <= limit) {
            const std::uint16_t low = get16(s, at);
            if (low >= 0xDC00 && low < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                at += 2;
            }
        }
        appendUtf8(out, c);
    }
    return std::nullopt;
}

// ---- The script ----

struct Token {
    enum Kind { Word, Text, Open, Close, Comma } kind;
    std::string text;
};

// Splits into braces, commas, quoted texts and bare words. Whitespace only separates tokens, so
// CRLF and tab indentation have no effect.
std::optional<std::vector<Token>> tokenize(std::string_view s, std::string& error) {
    std::vector<Token> tokens;
    for (std::size_t i = 0; i < s.size();) {
        const char c = s[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++i;
        } else if (c == '{' || c == '}' || c == ',') {
            tokens.push_back({c == '{' ? Token::Open : c == '}' ? Token::Close : Token::Comma, {}});
            ++i;
        } else if (c == '"') {
            std::string text;
            for (++i;; ++i) {
                if (i >= s.size()) {
                    error = "a quoted text is not closed";
                    return std::nullopt;
                }
                if (s[i] == '"') {
                    // A doubled quote stands for one quote inside the text.
                    if (i + 1 < s.size() && s[i + 1] == '"') {
                        text += '"';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                text += s[i];
            }
            tokens.push_back({Token::Text, std::move(text)});
        } else {
            std::size_t j = i;
            // Searched in a view, so a zero byte is part of a word rather than an endless stop.
            constexpr std::string_view kStops = " \t\r\n{},\"";
            while (j < s.size() && kStops.find(s[j]) == std::string_view::npos) ++j;
            // A word runs until whitespace, a brace, a comma or a quote, so "0x0804,0x04B0" splits
            // into word, comma, word.
            tokens.push_back({Token::Word, std::string(s.substr(i, j - i))});
            i = j;
        }
    }
    return tokens;
}

// Accepts decimal or 0x-prefixed hex. "0x" alone is read as decimal and fails at 'x'. The check
// after each digit keeps v within 32 bits, so "4294967296" is refused, and v * 16 never nears
// 64-bit overflow.
std::optional<std::uint32_t> numberOf(const std::string& word) {
    if (word.empty()) return std::nullopt;
    const bool hex = word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
    std::uint64_t v = 0;
    for (std::size_t i = hex ? 2 : 0; i < word.size(); ++i) {
        const char c = word[i];
        int d;
        if (std::isdigit(static_cast<unsigned char>(c))) d = c - '0';
        else if (hex && std::isxdigit(static_cast<unsigned char>(c))) d = std::tolower(c) - 'a' + 10;
        else return std::nullopt;
        v = v * (hex ? 16 : 10) + static_cast<std::uint64_t>(d);
        if (v > 0xFFFFFFFFu) return std::nullopt;
    }
    return static_cast<std::uint32_t>(v);
}

// Either a string VALUE (isText), a numeric VALUE, or a BLOCK whose entries are in children.
struct Node {
    std::string key;
    bool isText = false;             ///< a string value
    std::string text;                ///< the string value
    std::vector<std::uint32_t> numbers;  ///< a list of 16-bit numbers
    std::vector<Node> children;
};

// Holds the token list and a cursor. compileVersionScript uses pos_ and tokens_ directly for the
// header statements, then hands over to items.
class Parser {
public:
    Parser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

    bool atEnd() const { return pos_ >= tokens_.size(); }
    const Token* peek() const { return atEnd() ? nullptr : &tokens_[pos_]; }
    bool accept(Token::Kind kind) {
        if (peek() && peek()->kind == kind) {
            ++pos_;
            return true;
        }
        return false;
    }
    bool isWord(const char* w) const { return peek() && peek()->kind == Token::Word && peek()->text == w; }

    /// Numbers separated by commas or spaces, as long as words are numbers.
    std::vector<std::uint32_t> numbers() {
        std::vector<std::uint32_t> out;
        while (peek() && peek()->kind == Token::Word) {
            const auto n = numberOf(peek()->text);
            if (!n) break;
            out.push_back(*n);
            ++pos_;
            // A comma is consumed only when a number word follows it. "1, 2" and "1 2" both give
            // {1, 2}, and a comma before text stays for the caller.
            if (peek() && peek()->kind == Token::Comma && pos_ + 1 < tokens_.size() &&
                tokens_[pos_ + 1].kind == Token::Word && numberOf(tokens_[pos_ + 1].text))
                ++pos_;
        }
        return out;
    }

    /// Items up to the closing brace of a block whose opening brace has been read.
    bool items(std::vector<Node>& into, std::string& error) {
        while (!accept(Token::Close)) {
            // The comma expression stores the message, then returns false.
            if (atEnd()) return error = "a block is not closed", false;
            const bool block = isWord("BLOCK");
            // peek() is not null here, because atEnd was checked just above.
            if (!block && !isWord("VALUE")) return error = "BLOCK or VALUE expected, found '" + peek()->text + "'", false;
            ++pos_;
            Node node;
            if (!peek() || peek()->kind != Token::Text) return error = "a quoted key is expected", false;
            node.key = tokens_[pos_++].text;
            if (block) {
                if (!accept(Token::Open)) return error = "'{' expected after BLOCK \"" + node.key + "\"", false;
                if (!items(node.children, error)) return false;
            } else {
                if (!accept(Token::Comma)) return error = "',' expected after VALUE \"" + node.key + "\"", false;
                if (peek() && peek()->kind == Token::Text) {
                    node.isText = true;
                    node.text = tokens_[pos_++].text;
                } else {
                    node.numbers = numbers();
                    if (node.numbers.empty()) return error = "a value is expected for \"" + node.key + "\"", false;
                    // Each number is written as one 16-bit word, so larger values are refused.
                    for (const std::uint32_t n : node.numbers)
                        if (n > 0xFFFF) return error = "a number of \"" + node.key + "\" is beyond 16 bits", false;
                }
            }
            into.push_back(std::move(node));
        }
        return true;
    }

    std::size_t pos_ = 0;
    std::vector<Token> tokens_;
};

/// The bytes of an entry and its children; it starts on a multiple of 4 and so does its end.
std::optional<std::string> encodeNode(const Node& node, std::string& error) {
    std::string out(kEntryHead, '\0');
    const auto key = utf16z(node.key);
    if (!key) return error = "a key is not UTF-8", std::nullopt;
    out += *key;
    padTo4(out);
    std::uint16_t valueLength = 0;
    if (node.isText) {
        const auto value = utf16z(node.text);
        if (!value) return error = "the value of \"" + node.key + "\" is not UTF-8", std::nullopt;
        const std::size_t start = out.size();
        out += *value;
        padTo4(out);
        valueLength = static_cast<std::uint16_t>((out.size() - start) / 2);
    } else if (!node.numbers.empty()) {
        const std::size_t start = out.size();
        for (const std::uint32_t n : node.numbers) put16(out, static_cast<std::uint16_t>(n));
        // For numbers, the value length counts bytes, taken before padding. Translation's two
        // numbers give 4.
        valueLength = static_cast<std::uint16_t>(out.size() - start);
        padTo4(out);
    }
    for (const Node& child : node.children) {
        const auto bytes = encodeNode(child, error);
        if (!bytes) return std::nullopt;
        out += *bytes;
    }
    // Entry lengths are 16-bit fields, hence the 64 KiB limit.
    if (out.size() > 0xFFFF) return error = "the block \"" + node.key + "\" is larger than 64 KiB", std::nullopt;
    // The head is filled last, once the size including children is known. The type word is 1 for
    // every entry written here.
    set16(out, 0, static_cast<std::uint16_t>(out.size()));
    set16(out, 2, valueLength);
    set16(out, 4, 1);
    return out;
}

}  // namespace

const std::vector<VersionValue>& VersionRecord() {
    static const std::vector<VersionValue> record = {
        {"公司", "岚舟网"},   {"描述", "我的游戏."},   {"版权", ""},
        {"内部名称", "我的游戏."}, {"源文件名", kPublishedRunnerName}, {"产品名称", "我的游戏."},
        {"产品版本", "1.0.0.0"}, {"文件版本", "1.0.0.0"},
    };
    return record;
}

// The script is written in the style of a resource compiler, with placeholder words where the
// values go. The string block name is the Translation pair in hex, language then code page: 0x0804
// and 0x04B0 give "080404B0".
const std::string& versionTemplate() {
    static const std::string script =
        "1 VERSIONINFO\r\n"
        "FILEVERSION 1,0,0,0\r\n"
        "PRODUCTVERSION 1,0,0,0\r\n"
        "FILEOS 0x40004\r\n"
        "FILETYPE 0x1\r\n"
        "\r\n"
        "{\r\n"
        "\tBLOCK \"StringFileInfo\"\r\n"
        "\t{\r\n"
        "\t\tBLOCK \"080404B0\"\r\n"
        "\t\t{\r\n"
        "\t\t\tVALUE \"CompanyName\", \"公司\"\r\n"
        "\t\t\tVALUE \"FileDescription\", \"描述\"\r\n"
        "\t\t\tVALUE \"FileVersion\", \"文件版本\"\r\n"
        "\t\t\tVALUE \"InternalName\", \"内部名称\"\r\n"
        "\t\t\tVALUE \"OriginalFilename\", \"源文件名\"\r\n"
        "\t\t\tVALUE \"ProductName\", \"产品名称\"\r\n"
        "\t\t\tVALUE \"ProductVersion\", \"产品版本\"\r\n"
        "\t\t}\r\n"
        "\t}\r\n"
        "\r\n"
        "\tBLOCK \"VarFileInfo\"\r\n"
        "\t{\r\n"
        "\t\tVALUE \"Translation\", 0x0804 0x04B0\r\n"
        "\t}\r\n"
        "}\r\n";
    return script;
}

// Only the first occurrence of each placeholder is replaced, in record order. A value that holds a
// later placeholder would have that placeholder filled in turn.
std::string fillVersionTemplate(std::string script, const std::vector<VersionValue>& values) {
    for (const VersionValue& v : values) {
        if (v.placeholder.empty()) continue;
        const std::size_t at = script.find(v.placeholder);
        if (at != std::string::npos) script.replace(at, v.placeholder.size(), v.value);
    }
    return script;
}

std::optional<std::string> compileVersionScript(std::string_view script, std::string* error) {
    std::string reason;
    auto fail = [&](const std::string& why) -> std::optional<std::string> {
        if (error) *error = "version script: " + why;
        return std::nullopt;
    };
    auto tokens = tokenize(script, reason);
    if (!tokens) return fail(reason);
    Parser p(std::move(*tokens));
    // "1 VERSIONINFO": the name and the kind of the resource, whose bytes do not hold them.
    if (p.peek() && p.peek()->kind == Token::Word && numberOf(p.peek()->text)) ++p.pos_;
    if (!p.isWord("VERSIONINFO")) return fail("VERSIONINFO expected");
    ++p.pos_;
    // The header statements with their defaults. Each vector's length is how many numbers the
    // statement takes, so "FILEVERSION 1,2" is padded to 1,2,0,0 and more numbers than that is an
    // error.
    std::map<std::string, std::vector<std::uint32_t>> header = {
        {"FILEVERSION", {0, 0, 0, 0}}, {"PRODUCTVERSION", {0, 0, 0, 0}}, {"FILEFLAGSMASK", {0x3F}},
        {"FILEFLAGS", {0}}, {"FILEOS", {0}}, {"FILETYPE", {0}}, {"FILESUBTYPE", {0}},
    };
    while (!p.accept(Token::Open)) {
        if (p.atEnd() || p.peek()->kind != Token::Word || !header.count(p.peek()->text))
            return fail(p.atEnd() ? "'{' expected" : "unknown statement '" + p.peek()->text + "'");
        const std::string name = p.tokens_[p.pos_++].text;
        auto numbers = p.numbers();
        const std::size_t wanted = header[name].size();
        if (numbers.empty() || numbers.size() > wanted) return fail("numbers expected after " + name);
        for (const std::uint32_t n : numbers)
            if (wanted == 4 && n > 0xFFFF) return fail("a part of " + name + " is beyond 16 bits");
        numbers.resize(wanted, 0);
        header[name] = numbers;
    }
    Node root;
    root.key = "VS_VERSION_INFO";
    if (!p.items(root.children, reason)) return fail(reason);
    if (!p.atEnd()) return fail("text after the closing brace");

    std::string fixed;
    put32(fixed, kFixedSignature);
    put32(fixed, 1);  // the structure version as the resource compiler of old wrote it
    for (const char* name : {"FILEVERSION", "PRODUCTVERSION"}) {
        const auto& v = header[name];
        // Two 16-bit parts are packed into each 32-bit word: 1,0,0,0 gives 0x00010000 and then 0.
        put32(fixed, v[0] << 16 | v[1]);
        put32(fixed, v[2] << 16 | v[3]);
    }
    for (const char* name : {"FILEFLAGSMASK", "FILEFLAGS", "FILEOS", "FILETYPE", "FILESUBTYPE"})
        put32(fixed, header[name][0]);
    put32(fixed, 0);  // the file date, high and low half
    put32(fixed, 0);

    // The root holds the fixed part as its value and, as the layout has it, is of type 0.
    std::string out(kEntryHead, '\0');
    // The key is fixed ASCII, so utf16z cannot fail here.
    out += *utf16z(root.key);
    padTo4(out);
    // The key "VS_VERSION_INFO" with its zero takes 32 bytes, or 38 with the head, padded to 40.
    // Adding the 52-byte fixed part makes 92, so the children start on a multiple of 4.
    out += fixed;
    for (const Node& child : root.children) {
        const auto bytes = encodeNode(child, reason);
        if (!bytes) return fail(reason);
        out += *bytes;
    }
    if (out.size() > 0xFFFF) return fail("the version information is larger than 64 KiB");
    set16(out, 0, static_cast<std::uint16_t>(out.size()));
    // The root's value length is the fixed part's byte count, 52.
    set16(out, 2, kFixedSize);
    set16(out, 4, 0);
    return out;
}

namespace {

/// One entry's head as read: where its key, value and children lie.
struct EntryView {
    std::size_t start = 0, end = 0;
    std::uint16_t valueLength = 0, type = 0;
    std::string key;
    std::size_t valueAt = 0;
};

// The length is checked against limit, so an entry never reaches past its parent. The value starts
// after the key, rounded up to a multiple of 4 measured from the entry's start.
std::optional<EntryView> readEntry(std::string_view s, std::size_t at, std::size_t limit) {
    if (at + kEntryHead > limit) return std::nullopt;
    EntryView e;
    e.start = at;
    const std::size_t length = get16(s, at);
    if (length < kEntryHead || at + length > limit) return std::nullopt;
    e.end = at + length;
    e.valueLength = get16(s, at + 2);
    e.type = get16(s, at + 4);
    std::size_t keyEnd = 0;
    auto key = utf8z(s, at + kEntryHead, e.end, keyEnd);
    if (!key) return std::nullopt;
    e.key = std::move(*key);
    e.valueAt = e.start + alignedTo4(keyEnd - e.start);
    if (e.valueAt > e.end) return std::nullopt;
    return e;
}

}  // namespace

std::optional<VersionInfo> decodeVersionResource(std::string_view bytes, std::string* error) {
    auto fail = [error](const std::string& why) -> std::optional<VersionInfo> {
        if (error) *error = "版本信息已损坏：" + why;
        return std::nullopt;
    };
    const auto root = readEntry(bytes, 0, bytes.size());
    if (!root || root->key != "VS_VERSION_INFO") return fail("没有 VS_VERSION_INFO 项");
    if (root->valueLength != kFixedSize || root->valueAt + kFixedSize > root->end ||
        get32(bytes, root->valueAt) != kFixedSignature)
        return fail("缺少固定部分");
    VersionInfo info;
    const std::size_t f = root->valueAt;
    // The offsets follow the order the compiler writes: signature 0, structure version 4, file
    // version 8 and 12, product version 16 and 20, mask 24, flags 28, OS 32, type 36.
    info.fileVersionHigh = get32(bytes, f + 8);
    info.fileVersionLow = get32(bytes, f + 12);
    info.productVersionHigh = get32(bytes, f + 16);
    info.productVersionLow = get32(bytes, f + 20);
    info.fileOs = get32(bytes, f + 32);
    info.fileType = get32(bytes, f + 36);
    // Children of an entry start after its value, on a multiple of 4.
    std::function<bool(const EntryView&, std::size_t, int, const std::string&)> walk =
        [&](const EntryView& parent, std::size_t childrenAt, int depth, const std::string& section) {
            std::size_t at = childrenAt;
            while (at + kEntryHead <= parent.end) {
                const auto e = readEntry(bytes, at, parent.end);
                if (!e) return false;
                if (depth == 1 && section == "StringFileInfo") {
                    // Under StringFileInfo, the value length counts 16-bit units, hence the
                    // doubling.
                    const std::size_t valueEnd = e->valueAt + std::size_t{e->valueLength} * 2;
                    if (valueEnd > e->end) return false;
                    std::size_t end = 0;
                    auto value = e->valueLength ? utf8z(bytes, e->valueAt, valueEnd, end) : std::string();
                    if (!value) return false;
                    info.strings.emplace_back(e->key, std::move(*value));
                } else if (depth == 0 && section == "VarFileInfo") {
                    // Under VarFileInfo, the value length counts bytes, and each 16-bit word is
                    // one translation number.
                    if (e->valueAt + e->valueLength > e->end || e->valueLength % 2) return false;
                    if (e->key == "Translation")
                        for (std::size_t i = 0; i < e->valueLength; i += 2)
                            info.translation.push_back(get16(bytes, e->valueAt + i));
                } else if (depth < 1) {
                    // The section name is taken at depth -1 and passed down unchanged below it.
                    const std::string inner = depth == -1 ? e->key : section;
                    if (!walk(*e, e->valueAt + alignedTo4(e->valueLength), depth + 1, inner)) return false;
                }
                // The next sibling begins at the current entry's length rounded up to 4.
                at = e->start + alignedTo4(e->end - e->start);
            }
            return true;
        };
    if (!walk(*root, f + kFixedSize, -1, "")) return fail("有一项超出了所在的块");
    return info;
}

// The first match wins. A missing key gives "", the same as an empty value.
std::string versionString(const VersionInfo& info, std::string_view key) {
    for (const auto& [k, v] : info.strings)
        if (k == key) return v;
    return {};
}

// Fills the template with the record, compiles it, and stores the bytes as resource number 1,
// matching the script's "1 VERSIONINFO".
std::optional<Resource> versionResource(std::string* error) {
    const auto bytes = compileVersionScript(fillVersionTemplate(versionTemplate(), VersionRecord()), error);
    if (!bytes) return std::nullopt;
    Resource version;
    version.type = kResourceVersion;
    version.nameNumber = 1;
    version.language = kLanguageChinese;
    version.bytes = *bytes;
    return version;
}

bool WriteVersionResource(const std::string& file, std::string* error) {
    const auto version = versionResource(error);
    // updateResources runs only if compiling succeeded; `error` is set by whichever step failed.
    return version && updateResources(file, {*version}, error);
}

}  // namespace qmr
