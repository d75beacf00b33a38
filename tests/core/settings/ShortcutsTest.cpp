// The shortcut registration list and its identifiers.
#include "app/Shortcuts.h"

#include <gtest/gtest.h>

namespace qmr {
namespace {

const std::vector<std::string> kKeyOrder = {
    "SavePage", "SaveAllPages", "CommentSelection", "UncommentSelection", "OutdentLine", "IndentLine",
    "OpenFindWindow", "OpenFindInFiles", "InsertLocal", "StartDebug", "StopRun", "PublishCommand",
    "NextOutputLocation", "PreviousOutputLocation"};

std::vector<std::string> commands(const ShortcutRegistry& r) {
    std::vector<std::string> names;
    for (const auto& entry : r.list()) names.push_back(entry.command);
    return names;
}

TEST(Shortcuts, RegisterInTableOrderWithConsecutiveIdentifiers) {
    ShortcutRegistry r;
    EXPECT_FALSE(r.registered());
    r.RegisterShortcuts();
    ASSERT_TRUE(r.registered());
    EXPECT_EQ(commands(r), kKeyOrder);
    for (std::size_t i = 0; i < r.list().size(); ++i) EXPECT_EQ(r.list()[i].id, static_cast<int>(i + 1));
    EXPECT_EQ(r.commandFor(kModControl | kModShift, 83), "SaveAllPages");
    EXPECT_EQ(r.commandFor(kModControl, 83), "SavePage");
    EXPECT_EQ(r.commandFor(kModControl, 188), "OutdentLine");
    EXPECT_EQ(r.commandFor(kModControl, 190), "IndentLine");
    EXPECT_EQ(r.commandFor(0, 116), "StartDebug");
    EXPECT_EQ(r.commandFor(kModShift, 115), "PreviousOutputLocation");
    EXPECT_EQ(r.commandFor(kModAlt, 83), "");
    EXPECT_EQ(r.commandFor(kModControl | kModShift, 70), "OpenFindInFiles");
    EXPECT_EQ(r.commandForId(12), "PublishCommand");
}

TEST(Shortcuts, KeysThatCannotBeHadUseNoIdentifier) {
    ShortcutRegistry r;
    r.RegisterShortcuts([](int modifiers, int key) { return !(modifiers == 0 && key == 117); });
    EXPECT_TRUE(r.registered());
    EXPECT_EQ(r.commandFor(0, 117), "");
    EXPECT_EQ(r.commandForId(11), "PublishCommand");  // F7 took F6's place
    EXPECT_EQ(r.list().size(), kKeyOrder.size() - 1);

    // Nothing can be had: still counts as registered, with an empty list.
    ShortcutRegistry none;
    none.RegisterShortcuts([](int, int) { return false; });
    EXPECT_TRUE(none.registered());
    EXPECT_TRUE(none.list().empty());
}

TEST(Shortcuts, KeysOfCommandsWithoutHandlerAreNotTaken) {
    ShortcutRegistry r;
    r.RegisterShortcuts({}, [](std::string_view command) {
        return command == "SavePage" || command == "StartDebug" || command == "StopRun";
    });
    EXPECT_EQ(commands(r), (std::vector<std::string>{"SavePage", "StartDebug", "StopRun"}));
    EXPECT_EQ(r.commandForId(2), "StartDebug");
    EXPECT_EQ(r.commandFor(kModControl, 76), "");  // Ctrl+L stays the editor's
    EXPECT_EQ(r.commandFor(0, 118), "");
}

TEST(Shortcuts, RegisteringTwiceChangesNothingAndUnregisteringStartsOver) {
    ShortcutRegistry r;
    r.RegisterShortcuts([](int, int key) { return key != 83; });
    const auto first = r.list();
    r.RegisterShortcuts();  // already registered: the refused keys stay out
    EXPECT_EQ(r.list().size(), first.size());
    r.UnregisterShortcuts();
    EXPECT_FALSE(r.registered());
    EXPECT_TRUE(r.list().empty());
    EXPECT_EQ(r.commandFor(kModControl, 75), "");
    r.RegisterShortcuts();
    EXPECT_EQ(r.list().front().id, 1);
    EXPECT_EQ(r.list().front().command, "SavePage");
}

}  // namespace
}  // namespace qmr

#include "project/History.h"

namespace qmr {
namespace {

TEST(History, SplitRules) {
    using V = std::vector<std::string>;
    struct Case { const char* value; V entries; };
    const Case cases[] = {
        {"", {}},
        {"/a$", {"/a"}},
        {"/a$/b$", {"/a", "/b"}},
        {"/a$/b$/c$/d$", {"/a", "/b", "/c"}},  // after the third "$" is dropped
        {"/a$$/c$", {"/a", "", "/c"}},        // an empty part between two "$" counts
        {"/a$/b", {"/a", "/b"}},              // a last part without "$" is an entry
        {"$", {""}},
    };
    for (const auto& c : cases) EXPECT_EQ(splitHistory(c.value), c.entries) << c.value;
}

}  // namespace
}  // namespace qmr
