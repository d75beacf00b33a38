// The decisions about pages and their files on disk.
#include "script/PageDisk.h"

namespace qmr {

NoticeAction noticeAction(DiskChange change, bool pageChanged) {
    switch (change) {
        case DiskChange::Changed: return pageChanged ? NoticeAction::TellChanged : NoticeAction::Reload;
        case DiskChange::Gone: return NoticeAction::TellGone;
        case DiskChange::None:
        // An unreadable file is treated like no change, so nothing is reloaded or said.
        case DiskChange::Unreadable: break;
    }
    return NoticeAction::None;
}

SaveAction saveAction(DiskChange change, bool pageChanged, SaveKind kind) {
    // Only an explicit page save writes a page without unsaved changes; saving all and autosave
    // skip it.
    if (kind != SaveKind::Page && !pageChanged) return SaveAction::Skip;
    if (change != DiskChange::Changed) return SaveAction::Write;
    // A file changed elsewhere is never overwritten directly: the user is asked, or autosave
    // postpones.
    return kind == SaveKind::Autosave ? SaveAction::Postpone : SaveAction::Ask;
}

}  // namespace qmr
