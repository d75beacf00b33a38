// The function outline of a script, built whole and kept current through edits.
#include "script/Outline.h"

#include <gtest/gtest.h>

#include <random>


namespace qmr {

// gtest calls this overload to print an OutlineEntry in a failure message, as name@start-end,
// instead of dumping its raw bytes.
void PrintTo(const OutlineEntry& e, std::ostream* os) { *os << e.name << "@" << e.start << "-" << e.end; }

namespace {

// Keeps only the names, in the order of the entries, so a case can be checked without writing out
// any offsets.
std::vector<std::string> names(const std::vector<OutlineEntry>& entries) {
    std::vector<std::string> out;
    for (const OutlineEntry& e : entries) out.push_back(e.name);
    return out;
}

// Each case gives the names BuildOutline must return, in that order. Spaces inside a dotted or
// colon name are dropped here, so "表 . 名 : 法" is listed as "表.名:法".
TEST(Outline, NamesOfTheDefinitions) {
    struct Case {
        const char* text;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"函数 甲()\r\n结束\r\n乙 = 函数 ()\r\n结束\r\n", {"甲", "乙"}},
        // A comment after the header names nothing, not even with a call in it.
        {"函数 显示游戏() --这一部分是游戏的显示部分，将 更新游戏() 部分中计算的各种参数显示\r\n结束", {"显示游戏"}},
        {"函数 类:方法(a)\r\n结束\r\n函数 a.b.c ()\r\n结束\r\n函数 表 . 名 : 法 ()\r\n结束", {"类:方法", "a.b.c", "表.名:法"}},
        {"局部 函数 私有()\r\n结束\r\n局部 丙 = 函数 (a)\r\n结束", {"私有", "丙"}},
        {"表.方法 = 函数 (self) 返回 1 结束", {"表.方法"}},
        {"x =\r\n  function () end\r\nfunction y() end", {"x", "y"}},
        // Every function inside another is listed too, each one once.
        {"函数 外()\r\n  局部 内 = 函数 () 结束\r\n  如果 x 则 返回 结束\r\n结束\r\n函数 后()\r\n结束", {"外", "内", "后"}},
        // Comments, strings and long strings define nothing.
        {"-- 函数 注释()\r\n--[[ 函数 长注释()\r\n]] s = \"函数 串()\" t = [[\r\n函数 长串() ]]", {}},
        {"--[==[\r\n甲 = 函数 ()\r\n]==]\r\n函数 乙()\r\n结束", {"乙"}},
        // Anonymous functions, targets that are no names and headers that are no headers.
        {"f(函数 () 结束)\r\nt[1] = 函数 () 结束\r\nt[1].x = 函数 () 结束\r\na == 函数", {}},
        {"函数 a:b:c()\r\n函数 a.()\r\n函数 如果()\r\n函数 没有括号\r\n", {}},
        {"函数 没有结束()\r\n", {"没有结束"}},
        {"函数 ", {}},
        {"", {}},
    };
    // Streaming the text after the check shows which case failed.
    for (const Case& c : cases) EXPECT_EQ(names(BuildOutline(c.text)), c.names) << c.text;
}

// Unlike the names above, nameStart and nameEnd keep the spacing as written ("表 .方法"). The
// definition runs from the target or keyword to the header's last token: the "(" of a named
// header, or the 函数 of an assignment, even across a comment and a line break.
TEST(Outline, EntriesHoldTheDefinitionAndTheNameAsWritten) {
    struct Case {
        const char* text;
        const char* definition;
        const char* written;
    };
    const Case cases[] = {
        {"x = 1\r\n函数 甲 ()\r\n结束\r\n", "函数 甲 (", "甲"},
        {"y = 2 表 .方法 = -- 注释\r\n 函数 () 结束", "表 .方法 = -- 注释\r\n 函数", "表 .方法"},
    };
    for (const Case& c : cases) {
        const std::string text = c.text;
        const auto entries = BuildOutline(text);
        ASSERT_EQ(entries.size(), 1u) << c.text;
        // These offsets are bytes into the same text that was given to BuildOutline.
        EXPECT_EQ(text.substr(entries[0].start, entries[0].end - entries[0].start), c.definition);
        EXPECT_EQ(text.substr(entries[0].nameStart, entries[0].nameEnd - entries[0].nameStart), c.written);
    }
}

/// A text the tracker reads, as the editor lends it.
struct Document {
    // The lambdas returned by view() capture this, so a Document must stay in place for as long as
    // its view is used.
    std::string text;
    // The tracker receives the length and two callbacks, not a string. The first callback returns
    // the text from an offset to the end, and the second returns the offset where the line holding
    // a position begins.
    OutlineText view() const {
        OutlineText v;
        v.length = text.size();
        v.tail = [this](std::size_t from) { return std::string_view(text).substr(from); };
        v.lineStart = [this](std::size_t position) {
            // Searching from position - 1 means a position just after a '\n' starts its own line.
            // For "ab\ncd" and position 3, rfind gives 2, so the result is 3. Position 0 is
            // handled first, because 0 - 1 would wrap around. Only '\n' counts here; a lone '\r'
            // does not end a line.
            const std::size_t at = position == 0 ? std::string::npos : text.rfind('\n', position - 1);
            return at == std::string::npos ? std::size_t(0) : at + 1;
        };
        return v;
    }
    // The text is changed before the tracker is told. The tracker learns only the offset and the
    // two lengths, and it reads the new text later through update(view()).
    void replace(OutlineTracker& tracker, std::size_t at, std::size_t removed, std::string_view inserted) {
        text.replace(at, removed, inserted);
        tracker.edited(at, removed, inserted.size());
    }
};

// Each round adds two definitions: a named function with an if block nested in it, and a value
// assigned an anonymous function.
std::string script(int functions) {
    std::string text;
    for (int i = 0; i < functions; ++i) {
        text += "函数 处理" + std::to_string(i) + "(角色)\r\n  如果 角色 则 返回 1 结束\r\n结束\r\n";
        text += "值" + std::to_string(i) + " = 函数 () 返回 2 结束\r\n";
    }
    return text;
}

TEST(OutlineTracker, EditsChangeOnlyWhatTheyTouch) {
    struct Case {
        const char* what;
        std::size_t at;  // offset into the script, as a fraction of 1000 of its length
        std::size_t removed;
        const char* inserted;
    };
    const Case cases[] = {
        {"a character in a name", 500, 0, "x"},
        {"a new header that swallows the next function", 400, 0, "\r\n函数 新()\r\n"},
        {"a stray 结束", 300, 0, " 结束 "},
        {"text at the end", 1000, 0, "\r\n函数 末()\r\n结束"},
        {"text at the start", 0, 0, "乙 = 函数 () 结束\r\n"},
        {"a deletion across functions", 200, 300, ""},
        {"an equals sign before a header", 600, 0, "a ="},
    };
    for (const Case& c : cases) {
        Document doc{script(40)};
        OutlineTracker tracker;
        tracker.reset(doc.view());
        // Steps forward past UTF-8 continuation bytes (10xxxxxx), so that an edit never starts or
        // ends inside a multi-byte character.
        auto boundary = [&](std::size_t at) {
            while (at < doc.text.size() && (static_cast<unsigned char>(doc.text[at]) & 0xC0) == 0x80) ++at;
            return at;
        };
        // The offset is scaled from the text's length: 500 lands near the middle, 0 at the start,
        // and 1000 at the end, where the edit is an append.
        const std::size_t at = boundary(doc.text.size() * c.at / 1000);
        // The removal is clipped to the end of the text and rounded up to a character boundary.
        // The count passed on is therefore the number of bytes actually removed.
        doc.replace(tracker, at, boundary(std::min(doc.text.size(), at + c.removed)) - at, c.inserted);
        // This copy is taken after edited() but before update(), so it is the list the tracker
        // held before re-reading the text.
        const std::vector<OutlineEntry> before = tracker.entries();
        const OutlineChange change = tracker.update(doc.view());
        // The incremental result must equal a full rebuild of the edited text, and the update must
        // leave nothing pending.
        EXPECT_EQ(tracker.entries(), BuildOutline(doc.text)) << c.what;
        EXPECT_FALSE(tracker.dirty());
        // Entries before the change are the ones that were there.
        for (std::size_t i = 0; i < change.first; ++i) EXPECT_EQ(tracker.entries()[i], before[i]) << c.what;
        // A one-character insert inside a name may replace at most two entries, not the whole
        // list.
        if (std::string_view(c.inserted) == "x") {
            EXPECT_LE(change.removed, 2u) << c.what;
        }
    }
}

TEST(OutlineTracker, RandomEditsMatchAFreshOutline) {
    // A fixed seed makes the edit sequence the same on every run, so a failing step number can be
    // reproduced.
    std::mt19937 random(12345);
    // Fragments of syntax that can create, break or hide a definition: keywords, brackets, comment
    // and long-string openers, quotes, and each kind of line break.
    const std::vector<std::string> pieces = {"函数 ", "结束", "=", "(", "\r\n", "x", " ", "甲", "\n", "\r", "乙 = 函数 ()",
                                             "--", "[[", "]]", "\"", ".", ":", "局部 ", "a.b"};
    Document doc{script(12)};
    OutlineTracker tracker;
    tracker.reset(doc.view());
    for (int step = 0; step < 400; ++step) {
        // One to three edits before each update, at character boundaries.
        const int edits = 1 + static_cast<int>(random() % 3);
        for (int e = 0; e < edits; ++e) {
            auto boundary = [&](std::size_t at) {
                while (at < doc.text.size() && (static_cast<unsigned char>(doc.text[at]) & 0xC0) == 0x80) ++at;
                return at;
            };
            // The range includes the text's size, so an edit can also land at the very end.
            const std::size_t at = boundary(random() % (doc.text.size() + 1));
            // About half the edits also remove up to 7 bytes, rounded to a character boundary.
            const std::size_t removed = random() % 2 ? boundary(std::min(doc.text.size(), at + random() % 8)) - at : 0;
            doc.replace(tracker, at, removed, pieces[random() % pieces.size()]);
        }
        tracker.update(doc.view());
        // ASSERT stops at the first step that diverges, since every later step builds on it.
        ASSERT_EQ(tracker.entries(), BuildOutline(doc.text)) << "step " << step;
    }
}

TEST(OutlineTracker, TextThatJoinsADefinitionsLastToken) {
    struct Case {
        const char* text;
        const char* inserted;  // right after the first definition's last token
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {"x = 函数 () 结束\r\n函数 y() 结束", "数", {"y"}},
        {"函数 f() 结束", "x", {"f"}},
        {"a = 1 x = 函数", "\r\n", {"x"}},
    };
    for (const Case& c : cases) {
        Document doc{c.text};
        OutlineTracker tracker;
        tracker.reset(doc.view());
        ASSERT_FALSE(tracker.entries().empty()) << c.text;
        // The insert goes exactly at the first entry's end, where it can merge with the last
        // token. For example, "数" after "x = 函数" turns the keyword into "函数数", so only y is left.
        doc.replace(tracker, tracker.entries()[0].end, 0, c.inserted);
        tracker.update(doc.view());
        EXPECT_EQ(names(tracker.entries()), c.after) << c.text;
        EXPECT_EQ(tracker.entries(), BuildOutline(doc.text)) << c.text;
    }
}

}  // namespace
}  // namespace qmr
