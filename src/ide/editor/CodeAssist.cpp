// Outline tree and auto-completion of the editor pages.
#include "editor/CodeAssist.h"

#include <QTreeWidget>

#include "project/OpenProject.h"
#include "script/Completion.h"
#include "editor/EditorPanes.h"
#include "editor/EditorControl.h"
#include "editor/Pages.h"
#include "kit/Artwork.h"
#include "kit/Kit.h"
#include "kit/Panels.h"
#include "script/Completion.h"

namespace qmr {

namespace {
// These are the tree-icon indexes for a page's top item and for each function item under it.
constexpr int kImagePage = 7;
constexpr int kImageFunction = 10;
// Both roles are Qt::UserRole; they do not clash, because kRoleList is set only on variable-tree
// items and kRoleFunction only on outline items.
constexpr int kRoleList = Qt::UserRole;  // a variable's member list

/// The function an outline item stands for, by name.
constexpr int kRoleFunction = Qt::UserRole;

// Creates an item that has no parent yet, showing the function's name and storing it again under
// kRoleFunction; outlineChanged compares that stored name before renaming, and JumpToFunction
// reads it back. Whoever adds the item to a parent owns it.
QTreeWidgetItem* functionItem(const OutlineEntry& entry) {
    auto* item = new QTreeWidgetItem({QString::fromStdString(entry.name)});
    item->setData(0, kRoleFunction, QString::fromStdString(entry.name));
    item->setIcon(0, kit::treeIcon(kImageFunction));
    return item;
}
}  // namespace

CodeAssist::CodeAssist(OpenProject& openProject, CompletionState& typing, Pages& pages, const EditorPanes& panes)
    : openProject_(openProject), typing_(typing), pages_(pages), panes_(panes) {}

// Does nothing without an outline tree or an editor on the page. The top item's constructor
// appends it to the tree, and `page.outlineItem` records it so that later lookups find the page by
// its item.
void CodeAssist::BuildOutline(DocumentPage& page, const QString& caption) {
    QTreeWidget* outline = panes_.outlineTree();
    EditorControl* editor = page.editor;
    if (!outline || !editor) return;
    auto* top = new QTreeWidgetItem(outline, {caption});
    top->setIcon(0, kit::treeIcon(kImagePage));
    page.outlineItem = top;
    editor->startOutline();
    QList<QTreeWidgetItem*> children;
    for (const OutlineEntry& entry : editor->outlineEntries()) children.append(functionItem(entry));
    top->addChildren(children);
    top->setExpanded(true);
    // The callback captures the editor rather than the page, so outlineChanged searches for the
    // page's top item on every change. A change starts at entry `first`, where `removed` old
    // entries gave way to `added` new ones.
    editor->onOutlineChanged = [this, editor](const OutlineChange& change) {
        outlineChanged(editor, change.first, change.removed, change.added);
    };
}

void CodeAssist::outlineChanged(EditorControl* editor, std::size_t first, std::size_t removed, std::size_t added) {
    // The page is looked up each time: its item goes when the page closes.
    QTreeWidgetItem* top = nullptr;
    // Of the pages holding this editor, the last one wins; if the page has closed, none matches
    // and the change is ignored.
    for (int i = 0; i < pages_.count(); ++i)
        if (pages_.page(i)->editor == editor) top = pages_.page(i)->outlineItem;
    if (!top) return;
    const auto& entries = editor->outlineEntries();
    const int at = static_cast<int>(first);
    // Items that keep their name stay as they are; only the rest change.
    const std::size_t common = std::min(removed, added);
    for (std::size_t k = 0; k < common; ++k) {
        QTreeWidgetItem* item = top->child(at + static_cast<int>(k));
        const QString name = QString::fromStdString(entries[first + k].name);
        if (item && item->data(0, kRoleFunction).toString() != name) {
            item->setText(0, name);
            item->setData(0, kRoleFunction, name);
        }
    }
    // The index stays at `at + common` because each takeChild shifts the later children down;
    // takeChild hands ownership back, so the item is deleted.
    for (std::size_t k = common; k < removed; ++k) delete top->takeChild(at + static_cast<int>(common));
    // New items go in at successive positions `at + k`, so they keep the order of the entries.
    for (std::size_t k = common; k < added; ++k)
        top->insertChild(at + static_cast<int>(k), functionItem(entries[first + k]));
}

void CodeAssist::JumpToFunction(QTreeWidgetItem* item) {
    // Only second-level items (with a parent but no grandparent) are functions; top items, null
    // items and calls while there is no work tab are ignored.
    if (!panes_.workTab() || !item || !item->parent() || item->parent()->parent()) return;
    int index = -1;
    for (int i = 0; i < pages_.count(); ++i)
        if (pages_.page(i)->outlineItem == item->parent()) index = i;
    // The editor is null when no page owns the item's parent, for example after its page closed.
    EditorControl* editor = index >= 0 ? pages_.page(index)->editor.data() : nullptr;
    if (!editor) return;
    panes_.workTab()->setCurrentIndex(index);
    const std::string name = item->data(0, kRoleFunction).toString().toStdString();
    // The items stand in the order of the outline's entries: the definition itself is selected.
    const auto& entries = editor->outlineEntries();
    // Fast path: the item's row in its parent is used as an index into the entries, and only if
    // that entry has the same name is the exact span `nameStart`..`nameEnd` selected.
    const int row = item->parent()->indexOfChild(item);
    if (row >= 0 && static_cast<std::size_t>(row) < entries.size() && entries[static_cast<std::size_t>(row)].name == name) {
        const OutlineEntry& entry = entries[static_cast<std::size_t>(row)];
        // A function inside a folded one is unfolded first.
        editor->SendScintilla(QsciScintilla::SCI_ENSUREVISIBLEENFORCEPOLICY,
                              editor->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION,
                                                    static_cast<unsigned long>(entry.nameStart)));
        editor->SendScintilla(QsciScintilla::SCI_SETSEL, static_cast<unsigned long>(entry.nameStart),
                              static_cast<long>(entry.nameEnd));
        editor->setFocus();
        return;
    }
    // Fallback: the search target is the whole text, and the first whole-word match of the name is
    // selected; without a match, the editor only takes the focus.
    editor->SendScintilla(QsciScintilla::SCI_SETTARGETSTART, 0L);
    editor->SendScintilla(QsciScintilla::SCI_SETTARGETEND, editor->SendScintilla(QsciScintilla::SCI_GETLENGTH));
    editor->SendScintilla(QsciScintilla::SCI_SETSEARCHFLAGS, static_cast<long>(QsciScintilla::SCFIND_WHOLEWORD));
    const long found =
        editor->SendScintilla(QsciScintilla::SCI_SEARCHINTARGET, static_cast<unsigned long>(name.size()), name.c_str());
    if (found >= 0)
        editor->SendScintilla(QsciScintilla::SCI_SETSEL, editor->SendScintilla(QsciScintilla::SCI_GETTARGETSTART),
                              editor->SendScintilla(QsciScintilla::SCI_GETTARGETEND));
    editor->setFocus();
}

void CodeAssist::ScanVariables() {
    // The completion state and the variable tree are emptied together, because showVariables only
    // appends entries past the tree's current row count.
    typing_.clear();
    if (QTreeWidget* tree = panes_.variableTree()) tree->clear();
    if (EditorControl* editor = pages_.currentEditor()) {
        const long length = editor->SendScintilla(QsciScintilla::SCI_GETLENGTH);
        // The pointer reads the document's own bytes without a copy; it is used at once, before
        // the text can change, with GETLENGTH giving the size.
        const auto* text = reinterpret_cast<const char*>(editor->SendScintilla(QsciScintilla::SCI_GETCHARACTERPOINTER));
        if (text) qmr::ScanVariables(std::string_view(text, static_cast<std::size_t>(length)), openProject_.completion,
                                     typing_);
    }
    showVariables();
}

void CodeAssist::showVariables() {
    QTreeWidget* tree = panes_.variableTree();
    if (!tree) return;
    const auto& entries = typing_.variables.entries();
    QList<QTreeWidgetItem*> items;
    // Tree rows mirror the entries by index, so counting from topLevelItemCount adds only the new
    // ones; with 5 rows and 7 entries, entries 5 and 6 are added.
    for (std::size_t i = static_cast<std::size_t>(tree->topLevelItemCount()); i < entries.size(); ++i) {
        auto* item = new QTreeWidgetItem({QString::fromStdString(entries[i].name)});
        item->setData(0, kRoleList, entries[i].list);
        items.append(item);
    }
    if (!items.isEmpty()) tree->addTopLevelItems(items);
}

void CodeAssist::CharAdded(EditorControl* editor) {
    // Nothing happens while an input method is composing or no project is open.
    if (!editor || editor->composing() || !openProject_.project.isOpen()) return;
    // The variable tree is only updated when the caret line actually registered a variable.
    if (RegisterLineVariable(editor->caretLine(true), openProject_.completion, typing_)) showVariables();
    if (const auto items = OfferCompletion(editor->textBeforeCaret(), openProject_.completion, typing_))
        editor->showCompletion(*items);
}

void CodeAssist::AcceptCompletion(EditorControl* editor, const std::string& item) {
    if (!editor) return;
    // After the word is replaced, `currentWord` becomes the inserted item, so a later replacement
    // acts on what now stands before the caret.
    editor->replaceWordBeforeCaret(typing_.currentWord, item);
    typing_.currentWord = item;
}

}  // namespace qmr
