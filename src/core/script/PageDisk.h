// What the workstation does about an open page whose file may have changed on disk.
#pragma once

#include "platform/FileFingerprint.h"

namespace qmr {

/// When the workstation notices a change (a file watcher, the window regaining focus).
enum class NoticeAction {
    None,         ///< nothing to do or say
    Reload,       ///< the page has no changes of its own: it takes the file's text
    TellChanged,  ///< the page has changes: said once; its next save asks which version wins
    TellGone,     ///< the file is gone: the page keeps its text, said once
};

/// What noticing `change` does to a page with (`pageChanged`) or without unsaved changes.
NoticeAction noticeAction(DiskChange change, bool pageChanged);

/// Why pages are being saved.
enum class SaveKind {
    Page,      ///< the user saves this page (Ctrl+S, or saving it before it closes)
    All,       ///< every page: Ctrl+Shift+S, a debug run, closing the workstation
    Autosave,  ///< the autosave timer: nobody is there to be asked
};

/// What saving does with one page, before anything is written.
enum class SaveAction {
    Write,     ///< write the page to its file
    Skip,      ///< nothing of the page's needs writing
    Ask,       ///< the file changed elsewhere: ask whose version wins
    Postpone,  ///< the file changed elsewhere and nobody can be asked: left for a later save, said
};

/// What saving a page does, given how its file changed (`change`) and whether the page
/// holds unsaved changes. Saving all pages writes only pages with changes; a file written
/// elsewhere is never overwritten without asking; a file that is gone is written back
/// from a page that has changes (or that the user saves).
SaveAction saveAction(DiskChange change, bool pageChanged, SaveKind kind);

}  // namespace qmr
