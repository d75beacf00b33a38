// Packed-decimal numbers, publish entries, script packing and reading a published runner back.
#include "publish/PublishData.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "publish/Checksum.h"
#include "platform/LittleEndian.h"
#include "publish/ResourceBlock.h"
#include "run/EngineBridge.h"

#include "library/LibraryFile.h"
#include "library/LibraryFormat.h"
#include "app/AppState.h"
#include "shared/Codec.h"
#include "script/SharedPatterns.h"
#include "support/TempProgramFolder.h"

namespace qmr {
namespace {

// Formats bytes as lowercase hex pairs separated by single spaces, high nibble first, so
// "\x20\x48" gives "20 48" and empty input gives "". The unsigned char cast keeps bytes above 0x7f
// from becoming negative indexes into kDigits.
std::string hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
        if (!out.empty()) out += ' ';
        out += kDigits[static_cast<unsigned char>(c) >> 4];
        out += kDigits[static_cast<unsigned char>(c) & 15];
    }
    return out;
}

// Compiles the patterns once, on the first call, through a function-local static that C++
// initialises exactly once. Every test then shares the same compiled object.
const SharedPatterns& patterns() {
    static const SharedPatterns compiled = [] {
        SharedPatterns p;
        p.compile();
        return p;
    }();
    return compiled;
}

// Each decimal digit takes one nibble, eight digits in four bytes, most significant first. For
// example, 148992 is padded to 00148992 and packs as 00 14 89 92. Each case must also read back to
// its value.
TEST(PublishData, PackedDecimalNumbers) {
    struct Case { std::uint64_t value; const char* bytes; };
    const Case cases[] = {
        {0, "00 00 00 00"},          {7, "00 00 00 07"},          {2048, "00 00 20 48"},
        {148992, "00 14 89 92"},     {12345678, "12 34 56 78"},   {99999999, "99 99 99 99"},
    };
    for (const Case& c : cases) {
        const auto bytes = packedDecimal(c.value);
        ASSERT_TRUE(bytes) << c.value;
        EXPECT_EQ(hex(*bytes), c.bytes) << c.value;
        EXPECT_EQ(readPackedDecimal(*bytes), c.value) << c.value;
    }
    // Nine digits do not fit, whether just past 99999999 or past the 32-bit range, so packing
    // gives no value.
    for (const std::uint64_t tooLarge : {std::uint64_t{100000000}, std::uint64_t{4294967296}})
        EXPECT_FALSE(packedDecimal(tooLarge)) << tooLarge;
    EXPECT_EQ(packedDecimalTooLargeText(100000000), "数值 100000000 超出八位十进制数的范围（最大 99999999）");
}

// Reading accepts exactly four bytes whose every nibble is 0 to 9. A nibble of 10 in either half,
// or any other length, gives no value.
TEST(PublishData, PackedDecimalRefusesWhatIsNotFourDigitBytes) {
    const std::string refused[] = {
        std::string("\x00\x00\x20\x4a", 4),  // low half 10
        std::string("\x00\xa0\x20\x48", 4),  // high half 10
        std::string("\xff\xff\xff\xff", 4),
        std::string("\x00\x20\x48", 3),      // too short
        std::string("\x00\x00\x00\x20\x48", 5),
    };
    for (const std::string& bytes : refused) EXPECT_FALSE(readPackedDecimal(bytes)) << hex(bytes);
}

// Each entry in the packed bytes is a four-byte packed-decimal length followed by that many entry
// bytes.
TEST(PublishData, EntriesAreScrambledPackedAndCounted) {
    PackedData data;
    ASSERT_TRUE(data.addText("打印(\"你好\")\r\n"));
    ASSERT_TRUE(data.addText(""));
    EXPECT_EQ(data.count(), 2u);
    const std::string& bytes = data.bytes();
    // The first four bytes hold the length of the first entry only.
    const auto length = readPackedDecimal(std::string_view(bytes).substr(0, 4));
    ASSERT_TRUE(length);
    const std::string entry = bytes.substr(4, *length);
    // An entry starts with a four-byte header, and its unpacked and unscrambled bytes give back
    // the exact text, CR LF included.
    EXPECT_EQ(entry.substr(0, 4), std::string("QMR\0", 4));
    EXPECT_EQ(Unscramble(UnpackEntry(entry), kPublishKey), "打印(\"你好\")\r\n");
    // The empty text gives an entry of length 0 and nothing after it.
    EXPECT_EQ(bytes.substr(4 + *length), std::string(4, '\0'));

    // The appended tail ends with N, the runner's size, and then the entry count. Here 2048 packs
    // as 00 00 20 48 and the count 2 as 00 00 00 02.
    const std::string runner(2048, 'R');
    const auto appended = data.appendedData(runner);
    ASSERT_TRUE(appended);
    EXPECT_EQ(hex(appended->substr(appended->size() - 8)), "00 00 20 48 00 00 00 02");
    // Before N: the CRC-32 of every other byte of the file.
    const std::string file = runner + *appended;
    // The last 12 bytes are the checksum, N and the count, four bytes each. The CRC runs over
    // everything before the checksum and then continues, seeded with that result, over the eight
    // bytes after it.
    const std::size_t checksumAt = file.size() - 12;
    EXPECT_EQ(le::get32(file, checksumAt),
              crc32Of(file.substr(checksumAt + 4), crc32Of(std::string_view(file).substr(0, checksumAt))));
    std::string error;
    // A runner of 100000000 bytes has a size that cannot be packed, so appending fails and the
    // error names the number.
    EXPECT_FALSE(data.appendedData(std::string(100000000, 'R'), &error));
    EXPECT_NE(error.find("100000000"), std::string::npos) << error;
}

// Thinning drops blank lines, collapses runs of blanks to one space and ends lines with a bare LF.
// Every case keeps the token sequence, so string contents and line splits that change meaning
// survive.
TEST(PublishData, LibraryCodeIsThinnedWithoutChangingItsTokens) {
    struct Case { const char* code; const char* thinned; };
    const Case cases[] = {
        {"\r\n\r\n局部 a = 1\r\n\r\n\r\n打印(a)\r\n", "局部 a = 1\n打印(a)"},
        {"a   =\t\t1", "a = 1"},
        // Two lines stay two lines (a call on a new line is a new statement).
        {"f()\r\n(g)()", "f()\n(g)()"},
        // Strings and long strings keep their blanks and blank lines.
        {"s = [[x\r\n\r\n  y]]\r\n\r\nt = \"a  b\"", "s = [[x\r\n\r\n  y]]\nt = \"a  b\""},
        // "- -" must not become a comment.
        {"x = 1 - -2", "x = 1 - -2"},
        // A "#" after blanks at the start is no first line to skip.
        {"  \n#t", "\n#t"},
        {"\r\n\r\n", ""},
    };
    // Each case must thin to exactly its expected text.
    for (const Case& c : cases) EXPECT_EQ(thinLibraryCode(c.code), c.thinned) << c.code;
}

// The base folder does not exist, so only the text transformation is exercised here.
TEST(PublishData, ScriptTextLosesCommentsAndRequiresButKeepsBlankLines) {
    struct Case { const char* text; const char* packed; };
    const Case cases[] = {
        // Comments go, the line break after a line comment and CR LF blank lines stay.
        {"--说明\r\na = 1 -- 一\r\n\r\n--[[ 块\r\n--]]b = 2\r\n", "\na = 1 \n\r\nb = 2\r\n"},
        // Require lines go, "require(...)" with its parenthesis; the same line required twice goes twice.
        {"require \"a\"\r\nrequire(\"b\")\r\n\r\nx = 1\r\nrequire \"a\"\r\n", "\r\n\r\n\r\nx = 1\r\n\r\n"},
        // Doubled CRs and LFs go, but two lines never become one.
        {"a = 1\r\r\nb = 2\n\nc = 3", "a = 1\nb = 2\nc = 3"},
        // A long string keeps its doubled line feeds.
        {"s = [[x\n\ny]]", "s = [[x\n\ny]]"},
        // The engine's own modules stay required.
        {"局部 ffi = require(\"ffi\")\r\n", "局部 ffi = require(\"ffi\")\r\n"},
    };
    // packedScriptText takes the text, the shared patterns and the folder that require names are
    // resolved against.
    for (const Case& c : cases) EXPECT_EQ(packedScriptText(c.text, patterns(), "/nowhere"), c.packed) << c.text;
}

// A require used as a statement is cut out. A require whose result feeds an expression stays and
// is reported with its name and resolved path.
TEST(PublishData, RequiresWhoseValueIsUsedStay) {
    struct Case { const char* text; const char* packed; bool kept; };
    const Case cases[] = {
        {"require \"a\"\r\n", "\r\n", false},
        {"require ( \"a\" ) \r\n", " \r\n", false},
        {"执行 require(\"a\") 结束", "执行  结束", false},
        {"x = 1; require \"a\"", "x = 1; ", false},
        // A name ending in a word is no word.
        {"x = color require(\"a\")", "x = color ", false},
        {"局部 m = require(\"a\")\r\n", "局部 m = require(\"a\")\r\n", true},
        {"x = require \"a\"", "x = require \"a\"", true},
        {"f(require(\"a\"))", "f(require(\"a\"))", true},
        {"f(1, require(\"a\"))", "f(1, require(\"a\"))", true},
        {"返回 require(\"a\")", "返回 require(\"a\")", true},
        {"return\trequire \"a\"", "return\trequire \"a\"", true},
        {"t = { require(\"a\") }", "t = { require(\"a\") }", true},
        {"t[require(\"a\")] = 1", "t[require(\"a\")] = 1", true},
        {"s = \"名\" .. require(\"a\")", "s = \"名\" .. require(\"a\")", true},
        {"x = y 或 require(\"a\")", "x = y 或 require(\"a\")", true},
        {"x = y and require \"a\"", "x = y and require \"a\"", true},
        {"如果 not require(\"a\") 则 结束", "如果 not require(\"a\") 则 结束", true},
        // The same text as a statement and as a value: only the statement goes.
        {"require(\"a\")\r\n局部 m = require(\"a\")\r\n", "\r\n局部 m = require(\"a\")\r\n", true},
    };
    // For every case, including kept ones, paths gets at least one entry, each resolved to
    // "/nowhere/a.lua".
    for (const Case& c : cases) {
        std::vector<std::string> paths;
        std::vector<ValueRequire> values;
        EXPECT_EQ(packedScriptText(c.text, patterns(), "/nowhere", &paths, &values), c.packed) << c.text;
        EXPECT_EQ(paths, std::vector<std::string>(paths.size(), "/nowhere/a.lua")) << c.text;
        EXPECT_FALSE(paths.empty()) << c.text;
        // In the last case two require texts appear, but only the one used as a value is reported,
        // and exactly once.
        if (c.kept) EXPECT_EQ(values, (std::vector<ValueRequire>{{"a", "/nowhere/a.lua"}})) << c.text;
        else EXPECT_TRUE(values.empty()) << c.text;
    }
    // A value of the engine's own modules is left alone and not reported.
    std::vector<ValueRequire> values;
    // A null paths pointer is accepted. An engine module kept as a value yields no ValueRequire.
    EXPECT_EQ(packedScriptText("局部 b = require(\"bit\")", patterns(), "/nowhere", nullptr, &values),
              "局部 b = require(\"bit\")");
    EXPECT_TRUE(values.empty());
}

// Runs both the thinned library code and a packed script through the real engine's parser. The
// engine file is copied from the program folder into a temporary one for CheckEngine. The bridge
// gets the engine before Open and is closed at the end.
TEST(PublishData, PackedCodeStillParsesInTheEngine) {
    test::TempProgramFolder folder;
    std::filesystem::copy_file(std::string(QMR_PROGRAM_DIR) + "/" + kEngineFileName, folder.file(kEngineFileName));
    EngineCheck check = CheckEngine(folder.path());
    ASSERT_TRUE(check.ok) << check.text;
    EngineBridge bridge;
    bridge.setEngine(check.engine.get());
    ASSERT_TRUE(bridge.Open());

    // The library code holds a trailing comment, a blank line and a long string with a blank line
    // inside, all of which thinning must keep valid.
    const LibraryFile library = ParseLibrary(
        "lib/工具.qlb",
        "--&工具&1.0\r\n--*0*工具*两倍*i数*i结果*\r\n函数 两倍(数) -- 乘二\r\n  返回 数 * 2\r\n结束\r\n"
        "局部 f = 两倍\r\n\r\n打印(f(1))\r\n局部 文 = [[甲\r\n\r\n乙]]\r\n",
        patterns());
    // The folder holds no a or b script, so the two requires are simply removed. The doubled LFs
    // and the comment show that stripping still leaves parseable code.
    const std::string script = packedScriptText(
        "require(\"a\")\r\nrequire \"b\"\r\n函数 入口() --开始\r\n\r\n  打印(1)\n\n  打印(2)\r\n结束\r\n", patterns(),
        folder.path());
    // CheckFile returns an empty string when the file parses; otherwise the returned text is shown
    // with the code.
    for (const std::string& code : {thinLibraryCode(library.code), script}) {
        folder.write("packed.lua", code);
        EXPECT_EQ(bridge.CheckFile(folder.file("packed.lua")), "") << code;
    }
    bridge.Close();
}

/// A game project in a temporary folder: the entry script "main.lua" and the scripts it requires.
struct Project {
    test::TempProgramFolder dir;
    // dir.path() ends with a separator, so the last character is dropped to get a folder path that
    // names can be joined to with "/".
    std::string folder = dir.path().substr(0, dir.path().size() - 1);
    // Collects every line the packer writes to its sink, as text and kind.
    std::vector<std::pair<std::string, int>> lines;

    // Library entries are added first, so script entries follow them. Packing then starts at the
    // entry script and follows its requires.
    PackedData publish(const std::vector<LibraryFile>& libraries) {
        PackedData data;
        std::string error;
        EXPECT_TRUE(addLibraryEntries(libraries, data, &error)) << error;
        ScriptPacker packer(folder, patterns(), data, [this](const std::string& text, int kind) {
            lines.emplace_back(text, kind);
        });
        EXPECT_TRUE(packer.PackScript(folder + "/main.lua", &error)) << error;
        return data;
    }
};

TEST(PublishData, ProjectPublishesLibrariesEntryAndRequiredScriptsDepthFirst) {
    Project project;
    // GBK on disk for the entry, UTF-8 for the others: both are read by the read rule.
    project.dir.write("main.lua", utf8ToGbk("require \"a\"\r\nrequire \"sub/b\"\r\n函数 入口()\r\n结束\r\n"));
    // a.lua requires c through a backslash path and requires b, which main also requires. b is
    // packed only once.
    project.dir.write("a.lua", "--模块 a\r\nrequire \"sub\\c\"\r\nrequire(\"sub/b\")\r\nA = 1\r\n");
    project.dir.write("sub/b.lua", "B = 2\r\n\r\n");
    project.dir.write("sub/c.lua", "C = 3\r\n");
    LibraryFile library = ParseLibrary("lib/数学.qlb", "--&数学&1.0\r\n--*0*数学*加*i甲,i乙*i和*\r\n函数 加(甲, 乙)\r\n  返回 甲 + 乙\r\n结束\r\n", patterns());

    const PackedData first = project.publish({library});
    // One library entry and four scripts; the second require of sub/b adds nothing.
    EXPECT_EQ(first.count(), 5u);

    test::TempProgramFolder out;
    out.write("Run", std::string(2048, 'R'));
    std::string error;
    // The data is appended to an existing runner file and then read back from that file.
    ASSERT_TRUE(appendPublishData(out.file("Run"), first, &error)) << error;
    const auto texts = readPublishedFile(out.file("Run"), &error);
    ASSERT_TRUE(texts) << error;
    // The expected order is depth first: library, main, a, then a's requires c and b. Main's GBK
    // text comes back as UTF-8, and a's comment line leaves only its bare LF.
    const std::vector<std::string> expected = {
        "函数 加(甲, 乙)\n返回 甲 + 乙\n结束",
        "\r\n\r\n函数 入口()\r\n结束\r\n",
        "\n\r\n\r\nA = 1\r\n",
        "C = 3\r\n",
        "B = 2\r\n\r\n",
    };
    EXPECT_EQ(*texts, expected);
    const std::string runner = out.read("Run");
    EXPECT_EQ(runner.substr(0, 2048), std::string(2048, 'R'));
    // N is the runner's 2048 bytes and the count is 5.
    EXPECT_EQ(hex(runner.substr(runner.size() - 8)), "00 00 20 48 00 00 00 05");

    // Each script is shown once, in packing order, with the platform's separator.
    std::vector<std::pair<std::string, int>> shown;
    // One working line per packed script, in the same depth-first order.
    for (const char* name : {"main.lua", "a.lua", "sub/c.lua", "sub/b.lua"})
        shown.emplace_back(shownScriptPath(project.folder + "/" + name), kOutputWorking);
    EXPECT_EQ(project.lines, shown);
    EXPECT_EQ(shown[3].first.find('\\'), std::string::npos);
    EXPECT_TRUE(shown[3].first.ends_with("/sub/b.lua")) << shown[3].first;

    // Publishing again gives the same entries, though scrambled afresh.
    const PackedData second = project.publish({library});
    // Scrambling differs on each publish, so the bytes differ while the entries read back the
    // same.
    EXPECT_NE(second.bytes(), first.bytes());
    // An empty runner gives N = 0. value_or("") turns a failed append into input that the reader
    // refuses.
    const auto again = readPublishedTexts(second.appendedData("").value_or(""), &error);
    ASSERT_TRUE(again) << error;
    EXPECT_EQ(*again, expected);
}

TEST(PublishData, ScriptsRequiredForTheirValueAreNamedByEntry) {
    Project project;
    // main requires sub/a for its value and b as a statement. b requires sub/a twice for its
    // value, once with a backslash, and once as a statement.
    project.dir.write("main.lua", "局部 甲 = require(\"sub/a\")\r\nrequire \"b\"\r\n函数 入口() 结束\r\n");
    project.dir.write("sub/a.lua", "require(\"c\")\r\n返回 {}\r\n");
    project.dir.write("b.lua", "局部 乙 = require \"sub\\a\"\r\nrequire \"sub/a\"\r\n局部 丙 = require(\"sub/a\")\r\n");
    project.dir.write("c.lua", "C = 1\r\n");
    const LibraryFile library = ParseLibrary("lib/空.qlb", "--&空&1.0\r\nX = 1\r\n", patterns());
    PackedData data;
    // An empty sink is passed, since no output lines are checked here.
    ScriptPacker packer(project.folder, patterns(), data, {});
    std::string error;
    // The library takes entry 1, so main is entry 2, sub/a 3, c 4 and b 5.
    ASSERT_TRUE(addLibraryEntries({library}, data, &error)) << error;
    ASSERT_TRUE(packer.PackScript(project.folder + "/main.lua", &error)) << error;

    // Depth first as ever; the entries count the library's.
    std::vector<std::string> order;
    for (const char* name : {"main.lua", "sub/a.lua", "c.lua", "b.lua"}) order.push_back(project.folder + "/" + name);
    EXPECT_EQ(packer.packedPaths(), order);
    const ScriptNames names = packer.scriptNames();
    // Only entry 3 is required for its value. Each spelling used appears once, so the second
    // "sub/a" value adds nothing.
    EXPECT_EQ(names, (ScriptNames{{3, {"sub/a", "sub\\a"}}}));
    // Each script's file, relative to the project, names it in error messages.
    EXPECT_EQ(packer.scriptFiles(),
              (ScriptNames{{2, {"main.lua"}}, {3, {"sub/a.lua"}}, {4, {"c.lua"}}, {5, {"b.lua"}}}));
    const auto texts = readPublishedTexts(data.appendedData("").value_or(""), &error);
    ASSERT_TRUE(texts) << error;
    // Index 4 is b's entry: the statement require between the two value requires leaves only its
    // CR LF.
    EXPECT_EQ((*texts)[4], "局部 乙 = require \"sub\\a\"\r\n\r\n局部 丙 = require(\"sub/a\")\r\n");

    // The names are written one per line as number, tab, name. Reading that text gives back the
    // same map.
    EXPECT_EQ(scriptNamesText(names), "3\tsub/a\n3\tsub\\a\n");
    EXPECT_EQ(readScriptNamesText(scriptNamesText(names)), names);
    // Lines that do not hold a number, a tab and a name are passed over.
    EXPECT_EQ(readScriptNamesText("2\t甲\nx\t乙\n\t丙\n0\t丁\n4\t\n5\n123456789\t戊\n2\t甲\n7\t己"),
              (ScriptNames{{2, {"甲"}}, {7, {"己"}}}));
}

// Script names are stored in the runner as a language-neutral data resource named SCRIPTNAMES, in
// the same text form as scriptNamesText.
TEST(PublishData, ScriptNamesAreWrittenAsADataResource) {
    test::TempProgramFolder out;
    out.write("Run", std::string(64, 'R'));
    std::string error;
    ASSERT_TRUE(writeScriptNames(out.file("Run"), {{2, {"工具"}}, {5, {"a.b", "a/b"}}}, &error)) << error;
    const ResourceList list = readResources(out.file("Run"));
    ASSERT_EQ(list.status, ResourceList::Status::Ok) << list.error;
    ASSERT_EQ(list.resources.size(), 1u);
    const Resource& names = list.resources[0];
    EXPECT_EQ(names.type, kResourceData);
    EXPECT_EQ(names.nameText, "SCRIPTNAMES");
    EXPECT_EQ(names.language, kLanguageNeutral);
    EXPECT_EQ(names.bytes, "2\t工具\n5\ta.b\n5\ta/b\n");
    // The folder does not exist, so writing fails and sets an error.
    EXPECT_FALSE(writeScriptNames(out.file("没有/Run"), {{1, {"x"}}}, &error));
    EXPECT_FALSE(error.empty());
    // The script files go beside them, under their own name.
    ASSERT_TRUE(writeScriptFiles(out.file("Run"), {{2, {"角色/玩家.lua"}}}, &error)) << error;
    // Both resources are keyed by name. Writing SCRIPTFILES must leave SCRIPTNAMES in place.
    std::map<std::string, std::string> both;
    for (const Resource& r : readResources(out.file("Run")).resources) both[r.nameText] = r.bytes;
    EXPECT_EQ(both, (std::map<std::string, std::string>{{"SCRIPTNAMES", "2\t工具\n5\ta.b\n5\ta/b\n"},
                                                        {"SCRIPTFILES", "2\t角色/玩家.lua\n"}}));
}

TEST(PublishData, MissingRequiredScriptGivesAnEmptyEntry) {
    Project project;
    // "gone" has no file, so it gets an empty entry. main requiring itself adds no entry because
    // it is already packed.
    project.dir.write("main.lua", "require \"gone\"\r\nrequire \"main\"\r\nx = 1\r\n");
    const PackedData data = project.publish({});
    std::string error;
    const auto texts = readPublishedTexts(data.appendedData("").value_or(""), &error);
    ASSERT_TRUE(texts) << error;
    EXPECT_EQ(*texts, (std::vector<std::string>{"\r\n\r\nx = 1\r\n", ""}));
    EXPECT_EQ(project.lines.size(), 2u);
}

// Every way of damaging the appended payload must fail with an error in the damaged-data form,
// most of them with a specific message.
TEST(PublishData, DamagedPayloadsAreNamed) {
    PackedData data;
    ASSERT_TRUE(data.addText("甲 = 1"));
    ASSERT_TRUE(data.addText("乙 = 2"));
    // Bytes of 0xff hold no decimal nibble, so the runner alone has no valid N or count.
    const std::string runner(100, '\xff');  // no digits
    const std::string good = runner + data.appendedData(runner).value();
    // Offset of the second entry's length field: the runner, the first length field and the first
    // entry.
    const std::size_t first = 100 + 4 + *readPackedDecimal(good.substr(100, 4));
    // The entries before the checksum, and a file of `body` with N and count whose
    // checksum holds: only what the checksum cannot see is at fault.
    const std::string body = good.substr(0, good.size() - 12);
    // Rebuilds a tail with a valid checksum over entries, N and count, so that only a wrong N,
    // count or entry layout can be at fault.
    auto sealed = [](std::string_view entries, std::uint64_t n, std::uint64_t count) {
        const std::string tail = packedDecimal(n).value() + packedDecimal(count).value();
        std::string file(entries);
        // Appends the four-byte CRC, computed over the entries and then continued over the tail,
        // as appendedData does.
        le::put32(file, crc32Of(tail, crc32Of(entries)));
        return file + tail;
    };
    std::string flippedRunner = good, flippedEntry = good, flippedChecksum = good;
    // The runner lies under the checksum too, so flipping one of its bytes breaks the checksum.
    flippedRunner[50] ^= 0x01;
    flippedEntry[100 + 4 + 9] ^= 0x01;
    // good.size() - 10 falls inside the four checksum bytes, which start at good.size() - 12.
    flippedChecksum[good.size() - 10] ^= 0x01;
    // The change is made to body and then resealed, so the checksum holds and only unpacking
    // fails.
    std::string scrambledEntry = body;
    scrambledEntry[100 + 4 + 9] ^= 0x5a;  // inside the first entry's compressed stream

    struct Case { const char* name; std::string bytes; std::string message; };
    const std::string checksum = "发布数据已损坏：校验和不符，文件已被改动或损坏。";
    const Case cases[] = {
        {"too short", good.substr(good.size() - 11), "发布数据已损坏：文件太短，没有发布数据。"},
        {"no payload", runner, "发布数据已损坏：文件末尾的数据起点或条目数不是有效的数字。"},
        {"bad digit", good.substr(0, good.size() - 1) + "\x0a", "发布数据已损坏：文件末尾的数据起点或条目数不是有效的数字。"},
        {"a byte of the runner", flippedRunner, checksum},
        {"a byte of an entry", flippedEntry, checksum},
        {"a byte of the checksum", flippedChecksum, checksum},
        {"the count", good.substr(0, good.size() - 1) + "\x03", checksum},
        {"cut short", good.substr(1), checksum},
        {"wrong count", sealed(body, 100, 3), "发布数据已损坏：记录的条目数为 3，实际有 2 项。"},
        {"N past the data", sealed(body, good.size(), 2),
         "发布数据已损坏：数据起点 " + std::to_string(good.size()) + " 超出了文件范围（数据止于 " +
             std::to_string(good.size() - 12) + "）。"},
        {"wrong N", sealed(body, 101, 2), ""},
        {"truncated entry", sealed(body.substr(0, body.size() - 3), 100, 2), "发布数据已损坏：第 2 项的长度超出了数据末尾。"},
        {"cut in a length", sealed(body.substr(0, first + 2), 100, 2), "发布数据已损坏：第 2 项的长度不完整。"},
        {"entry does not unpack", sealed(scrambledEntry, 100, 2), "发布数据已损坏：第 1 项无法解开。"},
    };
    // An empty expected message accepts any error that starts with the damaged-data prefix, as for
    // "wrong N".
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(readPublishedTexts(c.bytes, &error)) << c.name;
        if (!c.message.empty()) EXPECT_EQ(error, c.message) << c.name;
        else EXPECT_TRUE(error.starts_with("发布数据已损坏：")) << c.name << ": " << error;
    }
    // sealed with the true N and count rebuilds a file that reads like good, which shows sealed
    // matches the real layout.
    EXPECT_EQ(readPublishedTexts(good).value(), (std::vector<std::string>{"甲 = 1", "乙 = 2"}));
    EXPECT_EQ(readPublishedTexts(sealed(body, 100, 2)).value(), (std::vector<std::string>{"甲 = 1", "乙 = 2"}));
}

// Appending needs an existing runner file. The error names its path, and reading the missing file
// fails as well.
TEST(PublishData, AppendingNeedsARunnerFile) {
    test::TempProgramFolder out;
    PackedData data;
    std::string error;
    EXPECT_FALSE(appendPublishData(out.file("Run"), data, &error));
    EXPECT_NE(error.find(out.file("Run")), std::string::npos) << error;
    EXPECT_FALSE(readPublishedFile(out.file("Run"), &error));
}

}  // namespace
}  // namespace qmr
