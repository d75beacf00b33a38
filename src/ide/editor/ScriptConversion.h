// Converting between plain Lua and the dialect from the workstation: pasting, saving a copy, a file of the tree.
#pragma once

#include <string>
#include <vector>

#include "script/DialectConverter.h"

namespace qmr {

struct ProgramConfig;
struct ProjectInfo;
class DialogService;
class EditingCommands;
class EditorPanes;
class Pages;

/// "粘贴为方言", "转换为 Lua 另存…" and the file tree's "将 Lua 文件转换为方言". A text that
/// does not scan is named, line and fault, in a message box, and nothing is pasted or written.
class ScriptConversion {
public:
    ScriptConversion(ProgramConfig& config, const ProjectInfo& project, Pages& pages, EditingCommands& editing,
                     DialogService& dialogs, const EditorPanes& panes);

    /// The clipboard's text, taken as plain Lua, converted to the dialect and put in place
    /// of the selection (or at the caret) as one undo step; the names renamed are said in
    /// the status bar and the output pane. Nothing without an editable current page.
    void PasteAsDialect();
    /// `PasteAsDialect` with `luaText` in place of the clipboard's.
    void pasteAsDialect(const std::string& luaText);
    /// Whether `PasteAsDialect` can paste now; else why not, in words for a tool tip.
    std::string whyNoPaste() const;

    /// The current page's text converted to plain Lua and written, atomically and in the
    /// page's encoding, to a file the save dialog gives (first offered: "<name>_lua.lua"
    /// in the page's folder). The page itself and its own file stay as they are.
    void SaveAsLua();
    /// Whether `SaveAsLua` can work now; else why not.
    std::string whyNoSaveAsLua() const;

    /// The plain Lua file `path` rewritten in the dialect, after a question whose default
    /// is "否"; its original bytes are kept in "<path>.bak" first. An open page of the file
    /// takes the new text; one with unsaved changes refuses the conversion instead.
    /// False when nothing was written (declined, refused, a fault, a failed write).
    bool ConvertLuaFile(const std::string& path);

private:
    /// Tells of a text that does not scan: a message box with `what`, the line and the fault.
    void reportFault(const std::string& what, int line, const std::string& message);
    /// Tells of the names renamed, in the status bar and the output pane.
    void reportRenamed(const std::string& what, const std::vector<RenamedName>& renamed);
    void message(const std::string& text, int icon);

    ProgramConfig& config_;
    const ProjectInfo& project_;
    Pages& pages_;
    EditingCommands& editing_;
    DialogService& dialogs_;
    const EditorPanes& panes_;
};

}  // namespace qmr
