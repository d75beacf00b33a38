// Converting between plain Lua and the dialect from the workstation.
#include "editor/ScriptConversion.h"

#include <QApplication>
#include <QClipboard>

#include "app/ProgramConfig.h"
#include "editor/EditingCommands.h"
#include "editor/EditorControl.h"
#include "editor/EditorPanes.h"
#include "editor/Pages.h"
#include "kit/DialogService.h"
#include "kit/Kit.h"
#include "project/Project.h"
#include "script/ScriptText.h"
#include "shared/Codec.h"
#include "shared/Files.h"
#include "shared/OutputLine.h"

namespace qmr {

namespace {

/// `name` without its ".lua".
std::string withoutScriptExtension(const std::string& name) {
    // Cuts exactly four characters when isLuaFileName accepts the name, so "main.lua" gives
    // "main"; any other name comes back unchanged.
    return isLuaFileName(name) ? name.substr(0, name.size() - 4) : name;
}

/// The bytes `utf8` becomes in `encoding`; UTF-8 where that encoding cannot hold every
/// character, as pages are saved.
std::string bytesIn(const std::string& utf8, TextEncoding encoding) {
    // encodeText clears `exact` when some character has no form in `encoding`; in that case the
    // UTF-8 text itself is returned, not the lossy bytes.
    bool exact = true;
    std::string bytes = encodeText(utf8, encoding, &exact);
    return exact ? bytes : utf8;
}

}  // namespace

ScriptConversion::ScriptConversion(ProgramConfig& config, const ProjectInfo& project, Pages& pages,
                                   EditingCommands& editing, DialogService& dialogs, const EditorPanes& panes)
    : config_(config), project_(project), pages_(pages), editing_(editing), dialogs_(dialogs), panes_(panes) {}

// Every box here has a single OK button, the configured title and the panes' owner window as
// parent.
void ScriptConversion::message(const std::string& text, int icon) {
    kit::KitMessageBox(dialogs_, panes_.owner(), text, kBoxOk, config_.MessageTitle, icon);
}

void ScriptConversion::reportFault(const std::string& what, int line, const std::string& fault) {
    // The box reads: what, the line number, the fault, then a second line saying nothing was
    // converted.
    message(what + " 第 " + std::to_string(line) + " 行：" + fault + "\r\n没有转换。", kIconError);
}

void ScriptConversion::reportRenamed(const std::string& what, const std::vector<RenamedName>& renamed) {
    // No renames means no output line and no status text.
    if (renamed.empty()) return;
    std::string names;
    // Pairs are joined with a full-width comma, so two renames read "a → b，c → d".
    for (const RenamedName& r : renamed) names += (names.empty() ? "" : "，") + r.from + " → " + r.to;
    pages_.WriteOutput(what + "：已改名：" + names, kOutputNote);
    pages_.tell("已改名：" + names);
}

// Pasting is possible exactly when the editor could insert text, and the reason given is the
// editor's own.
std::string ScriptConversion::whyNoPaste() const { return editing_.whyNoInsert(); }

void ScriptConversion::PasteAsDialect() {
    pasteAsDialect(QApplication::clipboard()->text().toStdString());
}

void ScriptConversion::pasteAsDialect(const std::string& luaText) {
    // Returns without any box when insertion is not possible now or the text is empty.
    if (!whyNoPaste().empty() || luaText.empty()) return;
    const ConvertResult result = convertScript(luaText, ConvertDirection::ToDialect);
    if (!result.ok) {
        reportFault("剪贴板中的 Lua 代码", result.faultLine, result.message);
        return;
    }
    // Reached only after a successful conversion; on a fault nothing is inserted and no renames
    // are reported.
    editing_.InsertText(result.text);
    reportRenamed("粘贴为方言", result.renamed);
}

std::string ScriptConversion::whyNoSaveAsLua() const {
    // All three are needed: an open project, a current page index and an editor on that page.
    if (!project_.isOpen() || pages_.currentIndex() < 0 || !pages_.currentEditor())
        return "没有打开的脚本页面，请先打开一个脚本";
    return {};
}

void ScriptConversion::SaveAsLua() {
    if (!whyNoSaveAsLua().empty()) return;
    // Safe to dereference only because whyNoSaveAsLua has just confirmed a current page.
    const DocumentPage& page = *pages_.page(pages_.currentIndex());
    // A page never saved has no path, so its tab name is used; otherwise the display form of its
    // file name.
    const std::string name = page.path.empty() ? page.name.toStdString() : displayName(fileNameOf(page.path));
    const ConvertResult result =
        convertScript(cleanPunctuation(page.editor->text().toStdString()), ConvertDirection::ToLua);
    if (!result.ok) {
        reportFault(name, result.faultLine, result.message);
        return;
    }
    QWidget* owner = panes_.owner();
    std::string folder = page.path.empty() ? project_.folder : folderOf(page.path);
    // A trailing slash is dropped, but the size check keeps a folder that is only "/".
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    // The save dialog asks itself before a file of the chosen name is replaced.
    const auto chosen = dialogs_.chooseFile(
        {owner, true, "转换为 Lua 另存", "Lua 脚本(*.lua)|*.lua|", folder, withoutScriptExtension(name) + "_lua.lua"});
    // A cancelled dialog or an empty name ends the command with nothing written.
    if (!chosen || chosen->empty()) return;
    // `path` differs from `*chosen` only when the extension was completed, which is the case the
    // next check handles.
    const std::string path = withDefaultExtension(*chosen, ".lua");
    // The dialog asked about the name as typed; the completed name may be taken.
    if (path != *chosen && isRegularFile(path) &&
        kit::KitMessageBox(dialogs_, owner, "文件 " + displayName(path) + " 已经存在，是否覆盖？", kBoxYesNo,
                           config_.MessageTitle, kIconError, kResultNo) != kResultYes)
        return;
    // The page stays in the dialect: its own file is not the place for the Lua.
    if (pages_.findPage(path) >= 0) {
        message("文件 " + displayName(path) + " 已在页面中打开，不能用转换的结果覆盖它。", kIconError);
        return;
    }
    std::string reason;
    // Writes the page's encoding when every character fits, else UTF-8; on failure `reason` holds
    // the cause for the box.
    if (!writeFileAtomic(path, bytesIn(result.text, page.encoding), &reason)) {
        message("无法写入 " + displayName(path) + "：" + reason, kIconError);
        return;
    }
    pages_.tell("已转换为 Lua 另存：" + displayName(path));
    reportRenamed(name, result.renamed);
}

bool ScriptConversion::ConvertLuaFile(const std::string& path) {
    // False with no open project or an empty path, without any message.
    if (!project_.isOpen() || path.empty()) return false;
    const std::string name = displayName(fileNameOf(path));
    const int index = pages_.findPage(path);
    // Only a page with unsaved changes blocks; an unmodified open page is reloaded at the end.
    if (index >= 0 && pages_.hasUnsavedChanges(index)) {
        message("文件 " + name + " 在页面中有未保存的修改，请先保存或关闭该页面，再转换。", kIconWarning);
        return false;
    }
    std::string reason;
    // The raw bytes are kept as read, so the .bak copy is byte for byte the original.
    const auto bytes = readFileBytes(path, &reason);
    if (!bytes) {
        message("无法读取 " + name + "：" + reason, kIconError);
        return false;
    }
    const DecodedText decoded = decodeText(*bytes);
    // decodeText finds the file's encoding; the converted text must go back into that same
    // encoding.
    const ConvertResult result = convertScript(decoded.text, ConvertDirection::ToDialect);
    if (!result.ok) {
        reportFault(name, result.faultLine, result.message);
        return false;
    }
    bool exact = true;
    const std::string converted = encodeText(result.text, decoded.encoding, &exact);
    // Unlike SaveAsLua there is no UTF-8 fallback: a character the original encoding cannot hold
    // aborts the conversion.
    if (!exact) {
        message("转换后的文字无法用 " + name + " 原来的编码写出，没有转换。", kIconError);
        return false;
    }
    // The question's default is No; up to this point no file has been touched.
    if (kit::KitMessageBox(dialogs_, panes_.owner(), "将用方言改写 " + name + "，原文件另存为 " + name + ".bak。继续吗？",
                           kBoxYesNo, config_.MessageTitle, kIconQuestion, kResultNo) != kResultYes)
        return false;
    // The backup is written before the original, so a failure here leaves the original file
    // untouched.
    if (!writeFileAtomic(path + ".bak", *bytes, &reason)) {
        message("无法写入 " + name + ".bak：" + reason + "\r\n没有转换。", kIconError);
        return false;
    }
    // A failure here leaves the .bak already written beside the original.
    if (!writeFileAtomic(path, converted, &reason)) {
        message("无法写入 " + name + "：" + reason + "\r\n没有转换。", kIconError);
        return false;
    }
    // Reloads the open page so it shows the dialect text now on disk.
    if (index >= 0) pages_.reloadFromDisk(index);
    pages_.tell("已转换为方言：" + name + "（原文件在 " + name + ".bak）");
    reportRenamed(name, result.renamed);
    // True only after both the backup and the rewrite have succeeded.
    return true;
}

}  // namespace qmr
