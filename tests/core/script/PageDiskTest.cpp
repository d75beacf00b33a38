// The decisions about open pages whose files changed on disk.
#include "script/PageDisk.h"

#include <gtest/gtest.h>

namespace qmr {
namespace {

TEST(PageDisk, Noticing) {
    struct Case {
        DiskChange change;
        bool pageChanged;
        NoticeAction expected;
    };
    const Case cases[] = {
        {DiskChange::None, false, NoticeAction::None},
        {DiskChange::None, true, NoticeAction::None},
        {DiskChange::Changed, false, NoticeAction::Reload},
        {DiskChange::Changed, true, NoticeAction::TellChanged},  // the edits are never thrown away
        {DiskChange::Gone, false, NoticeAction::TellGone},
        {DiskChange::Gone, true, NoticeAction::TellGone},
        {DiskChange::Unreadable, false, NoticeAction::None},
        {DiskChange::Unreadable, true, NoticeAction::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(noticeAction(c.change, c.pageChanged), c.expected)
            << "change " << int(c.change) << ", page changed " << c.pageChanged;
}

TEST(PageDisk, Saving) {
    struct Case {
        DiskChange change;
        bool pageChanged;
        SaveKind kind;
        SaveAction expected;
    };
    using enum DiskChange;
    using enum SaveKind;
    const Case cases[] = {
        // Saving all pages writes changed pages only: an unchanged page never puts back an old text.
        {None, false, All, SaveAction::Skip},
        {Changed, false, All, SaveAction::Skip},
        {Gone, false, All, SaveAction::Skip},
        {None, true, All, SaveAction::Write},
        {Changed, true, All, SaveAction::Ask},
        {Gone, true, All, SaveAction::Write},  // written back
        {Unreadable, true, All, SaveAction::Write},
        // The autosave timer asks nobody.
        {Changed, true, Autosave, SaveAction::Postpone},
        {Changed, false, Autosave, SaveAction::Skip},
        {None, true, Autosave, SaveAction::Write},
        {Gone, true, Autosave, SaveAction::Write},
        // A page the user saves is written, changed or not, but not over another's text unasked.
        {None, false, Page, SaveAction::Write},
        {Gone, false, Page, SaveAction::Write},
        {Changed, false, Page, SaveAction::Ask},
        {Changed, true, Page, SaveAction::Ask},
    };
    for (const Case& c : cases)
        EXPECT_EQ(saveAction(c.change, c.pageChanged, c.kind), c.expected)
            << "change " << int(c.change) << ", page changed " << c.pageChanged << ", kind " << int(c.kind);
}

}  // namespace
}  // namespace qmr
