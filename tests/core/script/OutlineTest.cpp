// The function outline of a script, built whole and kept current through edits.
#include "script/Outline.h"

#include <gtest/gtest.h>

#include <random>

#include "settings/AppState.h"

namespace qmr {

void PrintTo(const OutlineEntry& e, std::ostream* os) { *os << e.name << "@" << e.start << "-" << e.end; }

namespace {

const RegExp& functionPattern() {
    static const RegExp pattern(pattern_text::Function, {.ignoreCase = false, .multiline = true});
    return pattern;
}

std::vector<std::string> names(const std::vector<OutlineEntry>& entries) {
    std::vector<std::string> out;
    for (const OutlineEntry& e : entries) out.push_back(e.name);
    return out;
}

TEST(Outline, NamesOfBothFormsTrimmed) {
    struct Case {
        const char* text;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"函数 甲()\r\n结束\r\n乙 = 函数 ()\r\n结束\r\n", {"甲", "乙"}},
        // Full-width spaces are not "\s": they open the name before "=" and are trimmed.
        {"　丙　= 函数 (a)\r\n结束\r\n函数  丁 (x)\r\n结束", {"丙", "丁"}},
        // The first "结束" after a start ends the function, so the body's "如果 … 结束"
        // ends 甲 there; the "结束" left over starts nothing.
        {"函数 甲()\r\n  如果 x 则\r\n    y()\r\n  结束\r\n  返回 1\r\n结束\r\n函数 乙()\r\n结束\r\n", {"甲", "乙"}},
        {"表.方法 = 函数 (self) 返回 1 结束", {"表.方法"}},
        {"函数 没有结束()\r\n", {}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(names(BuildOutline(c.text, functionPattern())), c.names) << c.text;
}

TEST(Outline, EntriesCoverTheirMatches) {
    const std::string text = "x = 1\r\n函数 甲()\r\n结束\r\n";
    const auto entries = BuildOutline(text, functionPattern());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(text.substr(entries[0].start, entries[0].end - entries[0].start), "函数 甲()\r\n结束");
}

/// A text the tracker reads, as the editor lends it.
struct Document {
    std::string text;
    OutlineText view() const {
        OutlineText v;
        v.length = text.size();
        v.tail = [this](std::size_t from) { return std::string_view(text).substr(from); };
        v.lineStart = [this](std::size_t position) {
            const std::size_t at = position == 0 ? std::string::npos : text.rfind('\n', position - 1);
            return at == std::string::npos ? std::size_t(0) : at + 1;
        };
        v.validUtf8 = true;
        return v;
    }
    void replace(OutlineTracker& tracker, std::size_t at, std::size_t removed, std::string_view inserted) {
        text.replace(at, removed, inserted);
        tracker.edited(at, removed, inserted.size());
    }
};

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
        tracker.reset(doc.view(), functionPattern());
        auto boundary = [&](std::size_t at) {
            while (at < doc.text.size() && (static_cast<unsigned char>(doc.text[at]) & 0xC0) == 0x80) ++at;
            return at;
        };
        const std::size_t at = boundary(doc.text.size() * c.at / 1000);
        doc.replace(tracker, at, boundary(std::min(doc.text.size(), at + c.removed)) - at, c.inserted);
        const std::vector<OutlineEntry> before = tracker.entries();
        const OutlineChange change = tracker.update(doc.view(), functionPattern());
        EXPECT_EQ(tracker.entries(), BuildOutline(doc.text, functionPattern())) << c.what;
        EXPECT_FALSE(tracker.dirty());
        // Entries before the change are the ones that were there.
        for (std::size_t i = 0; i < change.first; ++i) EXPECT_EQ(tracker.entries()[i], before[i]) << c.what;
        if (std::string_view(c.inserted) == "x") {
            EXPECT_LE(change.removed, 2u) << c.what;
        }
    }
}

TEST(OutlineTracker, RandomEditsMatchAFreshOutline) {
    std::mt19937 random(12345);
    const std::vector<std::string> pieces = {"函数 ", "结束", "=", "(", "\r\n", "x", " ", "甲", "\n", "\r", "乙 = 函数 ()"};
    Document doc{script(12)};
    OutlineTracker tracker;
    tracker.reset(doc.view(), functionPattern());
    for (int step = 0; step < 400; ++step) {
        // One to three edits before each update, at character boundaries.
        const int edits = 1 + static_cast<int>(random() % 3);
        for (int e = 0; e < edits; ++e) {
            auto boundary = [&](std::size_t at) {
                while (at < doc.text.size() && (static_cast<unsigned char>(doc.text[at]) & 0xC0) == 0x80) ++at;
                return at;
            };
            const std::size_t at = boundary(random() % (doc.text.size() + 1));
            const std::size_t removed = random() % 2 ? boundary(std::min(doc.text.size(), at + random() % 8)) - at : 0;
            doc.replace(tracker, at, removed, pieces[random() % pieces.size()]);
        }
        tracker.update(doc.view(), functionPattern());
        ASSERT_EQ(tracker.entries(), BuildOutline(doc.text, functionPattern())) << "step " << step;
    }
}

TEST(OutlineTracker, ALoneCarriageReturnDoesNotEndALine) {
    // The name before "=" reads on past a lone CR: text typed after it can change
    // the function before it.
    Document doc{"x = 函数 () 结束\r"};
    OutlineTracker tracker;
    tracker.reset(doc.view(), functionPattern());
    ASSERT_EQ(names(tracker.entries()), std::vector<std::string>{"x"});
    doc.replace(tracker, doc.text.size(), 0, "= 函数 y 结束");
    tracker.update(doc.view(), functionPattern());
    EXPECT_EQ(tracker.entries(), BuildOutline(doc.text, functionPattern()));
    EXPECT_EQ(tracker.entries().size(), 1u);
}

TEST(OutlineTracker, TextNotKnownValidIsBuiltAgain) {
    Document doc{script(3)};
    OutlineTracker tracker;
    tracker.reset(doc.view(), functionPattern());
    doc.replace(tracker, 0, 0, "\xff函数 坏()\r\n结束\r\n");
    OutlineText view = doc.view();
    view.validUtf8 = false;
    const OutlineChange change = tracker.update(view, functionPattern());
    EXPECT_EQ(change.first, 0u);
    EXPECT_EQ(change.removed, 6u);
    EXPECT_EQ(names(tracker.entries()).front(), "坏");
    EXPECT_EQ(tracker.entries().size(), 7u);
    EXPECT_TRUE(tracker.update(view, functionPattern()).empty());  // nothing more to do
}

}  // namespace
}  // namespace qmr
