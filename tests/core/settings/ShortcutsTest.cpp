// The shortcut registration list and its identifiers.
#include "app/Shortcuts.h"

#include <gtest/gtest.h>

namespace qmr {
namespace {

using C = CommandId;

// Commands in the order RegisterShortcuts is expected to list them when every key can be had and
// every command has a handler. In that full case an entry's id is its position plus one, so
// PublishCommand, twelfth here, gets id 12.
const std::vector<CommandId> kKeyOrder = {
    C::SavePage, C::SaveAllPages, C::CommentSelection, C::UncommentSelection, C::OutdentLine, C::IndentLine,
    C::OpenFindWindow, C::OpenFindInFiles, C::InsertLocal, C::StartDebug, C::StopRun, C::PublishCommand,
    C::NextOutputLocation, C::PreviousOutputLocation, C::ToggleBreakpoint, C::StepOver, C::StepInto, C::StepOut};

// Reduces the registry's list to its commands, so a whole registration order can be checked with
// one comparison against kKeyOrder or a shorter vector.
std::vector<CommandId> commands(const ShortcutRegistry& r) {
    std::vector<CommandId> ids;
    for (const auto& entry : r.list()) ids.push_back(entry.command);
    return ids;
}

TEST(Shortcuts, RegisterInTableOrderWithConsecutiveIdentifiers) {
    ShortcutRegistry r;
    // A new registry reports itself unregistered until RegisterShortcuts is called.
    EXPECT_FALSE(r.registered());
    r.RegisterShortcuts();
    ASSERT_TRUE(r.registered());
    EXPECT_EQ(commands(r), kKeyOrder);
    // Identifiers start at 1 and rise by one in list order, with no gaps.
    for (std::size_t i = 0; i < r.list().size(); ++i) EXPECT_EQ(r.list()[i].id, static_cast<int>(i + 1));
    EXPECT_EQ(r.commandFor("Ctrl+Shift+S"), C::SaveAllPages);
    EXPECT_EQ(r.commandFor("Ctrl+S"), C::SavePage);
    EXPECT_EQ(r.commandFor("Ctrl+,"), C::OutdentLine);
    EXPECT_EQ(r.commandFor("Ctrl+."), C::IndentLine);
    EXPECT_EQ(r.commandFor("F5"), C::StartDebug);
    EXPECT_EQ(r.commandFor("Shift+F4"), C::PreviousOutputLocation);
    EXPECT_EQ(r.commandFor("F9"), C::ToggleBreakpoint);
    EXPECT_EQ(r.commandFor("Shift+F11"), C::StepOut);
    // A key that is in no entry gives nullopt, not a default command.
    EXPECT_EQ(r.commandFor("Alt+S"), std::nullopt);
    EXPECT_EQ(r.commandFor("Ctrl+Shift+F"), C::OpenFindInFiles);
    EXPECT_EQ(r.commandFor("Ctrl+Z"), std::nullopt);  // the editor's own
    EXPECT_EQ(r.commandForId(12), C::PublishCommand);
}

TEST(Shortcuts, KeysThatCannotBeHadUseNoIdentifier) {
    ShortcutRegistry r;
    // The predicate is asked about each key text and refuses only F6, so that entry gets no
    // identifier and every later entry moves down by one.
    r.RegisterShortcuts([](std::string_view keys) { return keys != "F6"; });
    EXPECT_TRUE(r.registered());
    EXPECT_EQ(r.commandFor("F6"), std::nullopt);
    EXPECT_EQ(r.commandForId(11), C::PublishCommand);  // F7 took F6's place
    // Exactly one entry fewer than the full order: only the refused key is missing.
    EXPECT_EQ(r.list().size(), kKeyOrder.size() - 1);

    // Nothing can be had: still counts as registered, with an empty list.
    ShortcutRegistry none;
    // Every key is refused, yet the call still sets the registered flag.
    none.RegisterShortcuts([](std::string_view) { return false; });
    EXPECT_TRUE(none.registered());
    EXPECT_TRUE(none.list().empty());
}

TEST(Shortcuts, KeysOfCommandsWithoutHandlerAreNotTaken) {
    ShortcutRegistry r;
    // The key predicate is left empty and all three handled commands are taken, so an empty
    // predicate accepts every key. The second argument keeps only commands with a handler.
    r.RegisterShortcuts({}, [](CommandId command) {
        return command == C::SavePage || command == C::StartDebug || command == C::StopRun;
    });
    EXPECT_EQ(commands(r), (std::vector<CommandId>{C::SavePage, C::StartDebug, C::StopRun}));
    // Identifiers count only the entries taken: StartDebug is the second of three, so it gets 2
    // instead of its full-order 10.
    EXPECT_EQ(r.commandForId(2), C::StartDebug);
    EXPECT_EQ(r.commandFor("Ctrl+L"), std::nullopt);  // Ctrl+L stays the editor's
    // F7 belongs to PublishCommand, which has no handler here, so the key is not taken.
    EXPECT_EQ(r.commandFor("F7"), std::nullopt);
}

TEST(Shortcuts, RegisteringTwiceChangesNothingAndUnregisteringStartsOver) {
    ShortcutRegistry r;
    // Refuses both save keys, so the first registration lacks the first two commands of the full
    // order.
    r.RegisterShortcuts([](std::string_view keys) { return keys != "Ctrl+S" && keys != "Ctrl+Shift+S"; });
    const auto first = r.list();
    r.RegisterShortcuts();  // already registered: the refused keys stay out
    // A second call while registered adds nothing, even though the default predicate would accept
    // the two keys refused before.
    EXPECT_EQ(r.list().size(), first.size());
    // Unregistering clears both the list and the flag. The next registration then builds the list
    // again from scratch.
    r.UnregisterShortcuts();
    EXPECT_FALSE(r.registered());
    EXPECT_TRUE(r.list().empty());
    EXPECT_EQ(r.commandFor("Ctrl+K"), std::nullopt);
    r.RegisterShortcuts();
    // Identifiers begin again at 1, and SavePage is first again because the default predicate now
    // accepts Ctrl+S.
    EXPECT_EQ(r.list().front().id, 1);
    EXPECT_EQ(r.list().front().command, C::SavePage);
}

}  // namespace
}  // namespace qmr

#include "project/History.h"

namespace qmr {
namespace {

// splitHistory splits a text on "$" into at most three entries. It keeps empty parts and also
// keeps a last part that has no "$" after it.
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
    // Streaming the input names the failing case in the message.
    for (const auto& c : cases) EXPECT_EQ(splitHistory(c.value), c.entries) << c.value;
}

}  // namespace
}  // namespace qmr
