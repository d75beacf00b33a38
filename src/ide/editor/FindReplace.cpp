// The find and replace window.
#include "editor/FindReplace.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <Qsci/qsciscintilla.h>

#include <algorithm>

#include "app/ProgramConfig.h"
#include "project/OpenProject.h"
#include "app/ProgramVersion.h"
#include "editor/EditorControl.h"
#include "editor/EditorPanes.h"
#include "editor/Pages.h"
#include "kit/DialogService.h"
#include "kit/Kit.h"
#include "shared/Codec.h"

namespace qmr {

namespace {

using Sci = QsciScintillaBase;

/// The find field takes at most this many GBK bytes of the selection.
constexpr std::size_t kFindFieldBytes = 30;

// Reads whatever the combo's editable field shows, typed or picked from its list, converted from
// QString to a UTF-8 std::string.
std::string fieldText(const QComboBox* field) { return field->currentText().toStdString(); }

// Copies the selected bytes [start, end) out of the editor's buffer through the pointer that
// SCI_GETRANGEPOINTER returns. An empty selection has length zero and gives "", as does a null
// pointer.
std::string selectedText(QsciScintilla& editor) {
    const long start = editor.SendScintilla(Sci::SCI_GETSELECTIONSTART);
    const long end = editor.SendScintilla(Sci::SCI_GETSELECTIONEND);
    const auto* text = reinterpret_cast<const char*>(
        editor.SendScintilla(Sci::SCI_GETRANGEPOINTER, static_cast<unsigned long>(start), end - start));
    return text ? std::string(text, static_cast<std::size_t>(end - start)) : std::string();
}

// An editable 220×24 combo box at (left, top), given `name` through kit::nameControl.
QComboBox* createField(QWidget* window, int left, int top, const QString& name) {
    QComboBox* field = kit::createCombo(window, left, top, 220, 24);
    field->setEditable(true);
    // Texts enter the list only through the search history.
    field->setInsertPolicy(QComboBox::NoInsert);
    kit::nameControl(field, name);
    return field;
}

// A 60×24 radio button at (left, top) whose control name is its own caption.
QRadioButton* createOption(QWidget* window, int left, int top, const QString& text) {
    auto* option = new QRadioButton(text, window);
    option->setGeometry(left, top, 60, 24);
    kit::nameControl(option, text);
    return option;
}

}  // namespace

// Sets the search flags and the target range, then searches in the target. On success Scintilla
// moves the target onto the match, so the returned range is read back from the target. For
// example, "c" in "abcabc" from 3 to 6 gives {5, 6}. The flags and the target stay set in the
// editor afterwards.
std::optional<TextRange> searchText(QsciScintilla& editor, const std::string& text, long from, long to, int flags) {
    editor.SendScintilla(Sci::SCI_SETSEARCHFLAGS, static_cast<unsigned long>(flags));
    editor.SendScintilla(Sci::SCI_SETTARGETSTART, static_cast<unsigned long>(from));
    editor.SendScintilla(Sci::SCI_SETTARGETEND, static_cast<unsigned long>(to));
    // -1: nothing found; -2: a pattern that does not compile.
    if (editor.SendScintilla(Sci::SCI_SEARCHINTARGET, static_cast<uintptr_t>(text.size()), text.c_str()) < 0)
        return std::nullopt;
    return TextRange{editor.SendScintilla(Sci::SCI_GETTARGETSTART), editor.SendScintilla(Sci::SCI_GETTARGETEND)};
}

// Only references are kept here. No widget exists until OpenFindWindow, so every control pointer
// is null before that.
FindReplace::FindReplace(ProgramConfig& config, OpenProject& openProject, DialogService& dialogs,
                         Pages& pages, const EditorPanes& panes)
    : config_(config), openProject_(openProject), dialogs_(dialogs), pages_(pages), panes_(panes) {}

// Null unless a project is open and the window is open, so the buttons and Enter do nothing once
// either has closed.
QsciScintilla* FindReplace::currentEditor() const {
    if (!openProject_.project.isOpen() || !window()) return nullptr;
    return pages_.currentEditor();
}

// A second call while the window is open does nothing, because window() is non-null then. The
// window belongs to the workstation's owner window. Its controls are created here and kept in
// members for the search methods to read.
void FindReplace::OpenFindWindow() {
    if (!openProject_.project.isOpen() || window()) return;
    auto* w = new kit::KitWindow(panes_.owner(), QStringLiteral("查找替换") + QString::fromUtf8(kProductCaptionSuffix), std::nullopt, 386, 176, false);
    kit::nameControl(w, QStringLiteral("查找替换"));
    w->AttachSkin(kit::backgroundColour(), kit::kCaptionStandard);
    w->SetCloseEffect(7);
    // This hook is the one place that sets open_ back to false. After a close, window() reads null
    // even while the QPointer still holds the widget. Every message is answered with kit::kGoOn.
    w->SetMessageHook([this](int message) {
        if (message == kit::kMessageClose) open_ = false;
        return kit::kGoOn;
    });
    kit::createLabel(w, 16, 36, 64, 24, QStringLiteral("查找内容："));
    kit::createLabel(w, 16, 68, 64, 24, QStringLiteral("替换内容："));
    findField_ = createField(w, 86, 36, QStringLiteral("查找内容"));
    replaceField_ = createField(w, 86, 66, QStringLiteral("替换内容"));
    // The filter goes on the combo's inner line edit, which receives the key presses, rather than
    // on the combo itself.
    findField_->lineEdit()->installEventFilter(this);
    up_ = createOption(w, 310, 36, QStringLiteral("向上"));
    // The "向下" option is not kept in a member. The direction is read only from up_, and radio
    // buttons under one parent exclude each other, so "向下" is the checked default.
    createOption(w, 310, 68, QStringLiteral("向下"))->setChecked(true);
    wholeWord_ = kit::createCheckBox(w, 12, 90, 92, 24, QStringLiteral("全文本匹配"));
    matchCase_ = kit::createCheckBox(w, 100, 90, 92, 24, QStringLiteral("区分大小写"));
    pattern_ = kit::createCheckBox(w, 188, 90, 92, 24, QStringLiteral("正则表达式"));
    closeAfter_ = kit::createCheckBox(w, 276, 90, 92, 24, QStringLiteral("替换后关闭"));
    // "" makes FindNext read the find field at the time of the click.
    kit::createButton(w, 16, 118, 90, 24, QStringLiteral("寻找"))->BindEvent(kit::kEventClick, [this] { FindNext(""); });
    kit::createButton(w, 146, 118, 90, 24, QStringLiteral("替换"))
        ->BindEvent(kit::kEventClick, [this] { ReplaceSelection(); });
    kit::createButton(w, 276, 118, 90, 24, QStringLiteral("全部替换"))
        ->BindEvent(kit::kEventClick, [this] { ReplaceAll(); });
    // What the last replacement of every match did, which the editor alone does not show.
    status_ = kit::createLabel(w, 16, 148, 354, 20, QString());
    kit::nameControl(status_, QStringLiteral("替换结果"));
    // window_ and open_ are set before the field is filled, so window() already reports the window
    // as open.
    window_ = w;
    open_ = true;
    // The selection is cut by gbkPrefix to kFindFieldBytes bytes. With no selection the field
    // stays empty.
    if (QsciScintilla* editor = pages_.currentEditor())
        findField_->setEditText(QString::fromStdString(gbkPrefix(selectedText(*editor), kFindFieldBytes)));
    w->ShowWithEffect(7);
}

// Returning true after Enter stops the key press there, so the line edit and the combo do not
// handle it as well. Every other event goes to the base filter.
bool FindReplace::eventFilter(QObject* watched, QEvent* event) {
    // Enter in the find field (the one thing watched) searches, as "寻找" does.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            FindNext("");
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// The three flags are distinct bits, so adding them is the same as OR-ing them. Whole word plus
// pattern gives 2 + 0x200000.
int FindReplace::searchFlags() const {
    return (wholeWord_->isChecked() ? kSearchWholeWord : 0) + (matchCase_->isChecked() ? kSearchMatchCase : 0) +
           (pattern_->isChecked() ? kSearchPattern : 0);
}

// One history serves both fields. A text already remembered from either field is added to neither
// list again, and the check compares bytes exactly, so case matters.
void FindReplace::remember(const std::string& text, QComboBox* field) {
    if (std::find(history_.begin(), history_.end(), text) != history_.end()) return;
    history_.push_back(text);
    // Adding the first item would make it the field's text; the field keeps what it holds.
    const QString shown = field->currentText();
    field->addItem(QString::fromStdString(text));
    field->setEditText(shown);
}

// The label's accessible description gets the same text as the label.
void FindReplace::showStatus(const QString& text) {
    status_->setText(text);
    status_->setAccessibleDescription(text);
}

// window_ is a QPointer, so a window that has already been destroyed reads as null here.
void FindReplace::closeIfAsked() {
    if (window_ && closeAfter_->isChecked()) window_->close();
}

// Each pass of the loop fetches the editor again, because the message box may let the page change
// or the project close. Searching down runs from the selection's end to the page's length.
// Searching up with "向上" runs backwards from the selection's start to 0.
void FindReplace::FindNext(const std::string& text) {
    std::string wanted = text;
    for (;;) {
        QsciScintilla* editor = currentEditor();
        if (!editor) return;
        // An explicit text takes priority. "" falls back to the find field.
        const std::string f = wanted.empty() ? fieldText(findField_) : wanted;
        if (f.empty()) return;
        // The text is remembered before the search, so a text that is never found still enters the
        // history.
        remember(f, findField_);
        const long start = editor->SendScintilla(Sci::SCI_GETSELECTIONSTART);
        const long end = editor->SendScintilla(Sci::SCI_GETSELECTIONEND);
        const long length = editor->SendScintilla(Sci::SCI_GETLENGTH);
        // Searching from the selection's end rather than its start keeps a match that is already
        // selected from being found again.
        const std::optional<TextRange> found = up_->isChecked() ? searchText(*editor, f, start, 0, searchFlags())
                                                                : searchText(*editor, f, end, length, searchFlags());
        // A match goes through countsAsFound before it is selected, and only then does the loop
        // stop.
        if (countsAsFound(found)) {
            editor->SendScintilla(Sci::SCI_SETSEL, static_cast<unsigned long>(found->start), found->end);
            return;
        }
        const int answer = kit::KitMessageBox(dialogs_, window_, "没有找到与“" + f + "”匹配的文本\r\n按 确认键 从头开始搜索。",
                                              kBoxOkCancel, config_.MessageTitle, kIconInformation);
        if (answer != kResultOk) return;
        // SCI_GOTOPOS 0 collapses the selection to the page's start, so the next downward pass
        // covers the whole page.
        if ((editor = currentEditor())) editor->SendScintilla(Sci::SCI_GOTOPOS, 0UL);
        // Searching again reads the find field again, as the button does.
        wanted.clear();
    }
}

// The status is cleared first, so the count from an earlier ReplaceAll does not stay next to this
// replacement.
void FindReplace::ReplaceSelection() {
    QsciScintilla* editor = currentEditor();
    if (!editor) return;
    showStatus(QString());
    const std::string replacement = fieldText(replaceField_);
    // The selection is compared with the find field only while "区分大小写" is checked. Otherwise any
    // selection is replaced, and an empty one means the replacement is inserted at the caret.
    if (matchCase_->isChecked() && selectedText(*editor) != fieldText(findField_)) {
        kit::KitMessageBox(dialogs_, window_, "当前选中文本与要替换的文本不同。请重新选择。", kBoxOk, config_.MessageTitle,
                           kIconInformation);
        return;
    }
    editor->SendScintilla(Sci::SCI_REPLACESEL, 0UL, replacement.c_str());
    remember(replacement, replaceField_);
    closeIfAsked();
}

// The texts and the flags are read once, before any replacement. The undo action around the whole
// run lets a single undo take back every replacement.
int FindReplace::ReplaceAll() {
    QsciScintilla* editor = currentEditor();
    if (!editor) return 0;
    // Nothing can be replaced on a page shown read-only; searching on would never end.
    if (editor->isReadOnly()) {
        showStatus(QStringLiteral("这个页面是只读的，没有替换"));
        return 0;
    }
    const std::string f = fieldText(findField_);
    const std::string replacement = fieldText(replaceField_);
    const int flags = searchFlags();
    editor->SendScintilla(Sci::SCI_BEGINUNDOACTION);
    const int count = replaceEvery({
        [&](long from) {
            // The page's length is read again on every search, because each replacement changes
            // it. Replacing "a" by "xyz" makes the page 2 bytes longer per match.
            return searchText(*editor, f, from, editor->SendScintilla(Sci::SCI_GETLENGTH), flags);
        },
        [&](TextRange found) {
            editor->SendScintilla(Sci::SCI_SETSEL, static_cast<unsigned long>(found.start), found.end);
            editor->SendScintilla(Sci::SCI_REPLACESEL, 0UL, replacement.c_str());
            // The length is a byte count, the same unit as Scintilla positions. Replacing the
            // match {10, 11} by "xyz" leaves the new text over positions 10 to 13.
            return static_cast<long>(replacement.size());
        },
        [&](long position) {
            // Gives the position one whole character past `position`, so a multibyte character is
            // never split.
            return editor->SendScintilla(Sci::SCI_POSITIONAFTER, static_cast<unsigned long>(position));
        },
    });
    editor->SendScintilla(Sci::SCI_ENDUNDOACTION);
    // The same status shows 0 whether nothing matched or the search could not run.
    const QString report =
        count > 0 ? QStringLiteral("共替换 %1 处").arg(count) : QStringLiteral("没有找到可替换的文本");
    showStatus(report);
    closeIfAsked();
    return count;
}

}  // namespace qmr
