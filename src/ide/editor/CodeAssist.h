// The editor's aids: the function outline in "框代码" and auto-completion while typing.
#pragma once

#include <QObject>

#include <functional>
#include <string>

class QTreeWidgetItem;

namespace qmr {

struct OpenProject;
struct CompletionState;
struct DocumentPage;
class EditorControl;
class Pages;
class EditorPanes;

class CodeAssist : public QObject {
    Q_OBJECT
public:
    CodeAssist(OpenProject& openProject, CompletionState& typing, Pages& pages, const EditorPanes& panes);

    /// Adds `page`'s top item (text `caption`, image 7) at the end of "框代码", one child
    /// per function its text defines (image 10), expanded; from then on the children
    /// follow the text as it is edited.
    void BuildOutline(DocumentPage& page, const QString& caption);
    /// A double click in "框代码": a function's item makes its page current and selects
    /// the function's name in its definition (the first whole-word occurrence of the
    /// name should the item not match its entry). Other items do nothing.
    void JumpToFunction(QTreeWidgetItem* item);
    /// The project was opened: empties the variables and scans the current page.
    void ScanVariables();
    /// A character typed into `editor`: the caret line's variable is registered and a
    /// completion list offered for the word before the caret, unless an input method is composing.
    void CharAdded(EditorControl* editor);
    /// The user picked `item` from `editor`'s completion list: it takes the place of the
    /// current word before the caret.
    void AcceptCompletion(EditorControl* editor, const std::string& item);

private:
    /// Brings the children of `editor`'s page's top item in line with its outline.
    void outlineChanged(EditorControl* editor, std::size_t first, std::size_t removed, std::size_t added);
    /// Adds the variable map's new entries to the hidden tree "自动完成变量狂".
    void showVariables();

    OpenProject& openProject_;
    CompletionState& typing_;
    Pages& pages_;
    const EditorPanes& panes_;
};

}  // namespace qmr
