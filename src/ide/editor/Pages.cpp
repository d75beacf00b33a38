// Document pages on the work tab.
#include "editor/Pages.h"

#include <QLineEdit>
#include <QTreeWidget>

#include "app/Workstation.h"
#include "editor/EditorControl.h"
#include "kit/DialogService.h"
#include "kit/Kit.h"
#include "platform/Files.h"
#include "script/ScriptText.h"
#include "settings/AppState.h"

namespace qmr {

namespace {

const QString kModifiedMark = QStringLiteral("(*)");

/// A page's host: whatever size the workstation gives it, its editor fills it.
class PageHost : public QWidget {
public:
    explicit PageHost(QWidget* parent) : QWidget(parent) {
        kit::nameControl(this, QStringLiteral("页面载体"));
        setProperty("pageHost", true);
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            child->setGeometry(0, 0, width(), height());
    }
};

}  // namespace

Pages::Pages(AppState& state, DialogService& dialogs, std::function<Workstation*()> workstation)
    : state_(state), dialogs_(dialogs), workstation_(std::move(workstation)) {}

const DocumentPage* Pages::page(int index) const {
    return index >= 0 && index < count() ? &pages_[static_cast<std::size_t>(index)] : nullptr;
}

int Pages::currentIndex() const {
    Workstation* w = workstation_();
    if (!w || pages_.empty()) return -1;
    const int index = w->workTab()->currentIndex();
    return index < count() ? index : -1;
}

EditorControl* Pages::currentEditor() const {
    const DocumentPage* p = page(currentIndex());
    return p ? p->editor : nullptr;
}

QString Pages::caption(int index) const {
    Workstation* w = workstation_();
    return w ? w->workTab()->tabBar()->tabText(index) : QString();
}

void Pages::setCaption(int index, const QString& caption) {
    if (Workstation* w = workstation_()) w->workTab()->tabBar()->setTabText(index, caption);
}

void Pages::OpenPage(const std::string& path, bool load) {
    Workstation* w = workstation_();
    if (!w) return;
    if (!path.empty())
        for (const DocumentPage& p : pages_)
            if (p.path == path) return;
    kit::TabControl* tabs = w->workTab();
    const QString name = QString::fromStdString(fileNameOf(path));
    int index;
    if (pages_.empty() && tabs->count() > 0 && tabs->tabBar()->tabText(0).isEmpty()) {
        index = 0;  // the empty tab left by a closed project
        tabs->tabBar()->setTabText(0, name);
    } else {
        tabs->addPage(name);
        index = tabs->count() - 1;
    }
    DocumentPage p;
    p.path = path;
    p.host = new PageHost(tabs->page(index));
    p.host->setGeometry(5, 28, tabs->width() - 12, tabs->height() - 32);
    p.host->show();
    const bool wrap = state_.readConfig(config::WordWrap) == "1";
    auto* editor = new EditorControl(p.host, wrap);
    p.editor = editor;
    editor->show();
    editor->onCharAdded = [this](int) { MarkModified(); };
    editor->onCaretStatus = [this](int line, int column, int lines) { onCaretStatus(line, column, lines); };
    pages_.push_back(p);
    tabs->setCurrentIndex(index);
    if (load) {
        auto bytes = readFileBytes(path);
        std::string raw = bytes.value_or(std::string());
        if (auto zero = raw.find('\0'); zero != std::string::npos) raw.resize(zero);
        DecodedText text = decodeText(raw);
        pages_.back().encoding = text.encoding;
        editor->setText(QString::fromStdString(text.text));
        editor->SendScintilla(QsciScintilla::SCI_EMPTYUNDOBUFFER);
        if (text.encoding == TextEncoding::Latin1 || text.standIns > 0)
            kit::KitMessageBox(dialogs_, w,
                               "文件 " + path + " 中有 " + std::to_string(text.standIns) +
                                   " 个字节既不是 GBK 也不是 UTF-8 编码，已原样保留；保存时这些字节保持不变。",
                               kBoxOk, state_.MessageTitle, kIconInformation);
    }
    editor->setFocus();
}

void Pages::NewDocument() {
    if (!state_.project.isOpen()) return;
    OpenPage("", false);
    setCaption(count() - 1, QStringLiteral("新建文档.lua"));
}

void Pages::OpenDocument() {
    if (!state_.project.isOpen()) return;
    auto path = dialogs_.chooseFile({workstation_(), false, "请选择工程文档", "工程代码文件(*.lua)|*.lua|",
                                     state_.project.folder, ""});
    if (path && !path->empty()) OpenPage(*path, true);
}

void Pages::MarkModified() {
    state_.project.modified = 1;
    const int index = currentIndex();
    if (index < 0) return;
    const QString text = caption(index);
    if (!text.contains(kModifiedMark)) setCaption(index, text + kModifiedMark);
}

bool Pages::WriteScriptFile(const DocumentPage& p) {
    if (p.path.empty() || !p.editor) return false;
    const std::string text = cleanPunctuation(p.editor->text().toStdString());
    bool exact = true;
    std::string bytes = encodeText(text, p.encoding, &exact);
    // A character the file's encoding cannot hold would be lost: write UTF-8 then,
    // which the program reads back as it was typed.
    if (!exact) bytes = text;
    // The same bytes already on disk: nothing to write (a run saves every page first).
    if (auto current = readFileBytes(p.path); current && *current == bytes) return true;
    return writeFileAtomic(p.path, bytes);
}

bool Pages::saveOne(int index, std::string* failure) {
    const DocumentPage& p = pages_[static_cast<std::size_t>(index)];
    QString c = caption(index);
    c.remove(kModifiedMark);
    if (state_.settings.backupOnSave == "1") {
        const std::string from = state_.project.folder + "/" + c.toStdString();
        if (auto bytes = readFileBytes(from)) writeFileAtomic(from + ".bak", *bytes);
    }
    if (!WriteScriptFile(p)) {
        if (failure) *failure = p.path.empty() ? c.toStdString() : p.path;
        return false;
    }
    setCaption(index, c);
    return true;
}

void Pages::SavePage() {
    if (!state_.project.isOpen()) return;
    const int index = currentIndex();
    if (index < 0) return;
    const bool ok = saveOne(index, nullptr);
    if (ok) {
        bool anyModified = false;
        for (int i = 0; i < count(); ++i) anyModified |= caption(i).contains(kModifiedMark);
        state_.project.modified = anyModified ? 1 : 0;
    }
    kit::KitMessageBox(dialogs_, workstation_(), ok ? "当前文档保存成功！" : "位置错误！", kBoxOk, "Qmr 程序提示！",
                       ok ? kIconInformation : kIconError);
}

void Pages::SaveAllPages() {
    if (!state_.project.isOpen()) return;
    std::string failed;
    for (int i = 0; i < count(); ++i) {
        std::string failure;
        if (!saveOne(i, &failure)) failed += "\r\n" + failure;
    }
    Workstation* w = workstation_();
    if (failed.empty()) {
        state_.project.modified = 0;
        if (w && w->statusBar()->paneCount() > 0)
            w->statusBar()->findChild<QWidget*>(QStringLiteral("pane0"))->setToolTip(
                QStringLiteral("[自动备份]:当前工程保存成功！"));
        return;
    }
    kit::KitMessageBox(dialogs_, w, "以下文件未能保存：" + failed, kBoxOk, state_.MessageTitle, kIconError);
}

void Pages::RenamePage() {
    const int index = currentIndex();
    if (renameWindow_ || index < 0) return;
    auto* window = new kit::KitWindow(nullptr, QStringLiteral("新的文档名称 - Quillmoor beta 2"), std::nullopt, 270, 88,
                                      false);
    kit::nameControl(window, QStringLiteral("新的文档名称"));
    window->AttachSkin(kit::backgroundColour(), kit::kCaptionStandard);
    window->SetCloseEffect(7);
    QLineEdit* edit = kit::createEdit(window, 40, 40, 100, 28, caption(index));
    kit::nameControl(edit, QStringLiteral("文档名称"));
    auto* apply = kit::createButton(window, 150, 40, 80, 28, QStringLiteral("应用"));
    apply->BindEvent(kit::kEventClick, [this, edit] {
        const int current = currentIndex();
        if (current >= 0) setCaption(current, edit->text());
    });
    window->ShowWithEffect(7);
    renameWindow_ = window;
}

void Pages::ClosePage() {
    Workstation* w = workstation_();
    const int index = currentIndex();
    if (!w || index < 0) return;
    // Typed changes are not thrown away without asking.
    if (caption(index).contains(kModifiedMark)) {
        const int answer = kit::KitMessageBox(dialogs_, w, "“" + caption(index).toStdString() +
                                                               "”已被修改，是否保存？", kBoxYesNoCancel,
                                              state_.MessageTitle, kIconNone);
        if (answer == kResultCancel) return;
        if (answer == kResultYes && !saveOne(index, nullptr)) {
            kit::KitMessageBox(dialogs_, w, "位置错误！", kBoxOk, "Qmr 程序提示！", kIconError);
            return;
        }
    }
    if (w->workTab()->count() <= 1) {
        w->commands().CloseProject();
        return;
    }
    DocumentPage& p = pages_[static_cast<std::size_t>(index)];
    delete p.outlineItem;
    pages_.erase(pages_.begin() + index);
    w->workTab()->removePage(index);  // the host and its editor go with the tab's page
}

void Pages::closeAll() {
    Workstation* w = workstation_();
    for (DocumentPage& p : pages_) delete p.host.data();
    pages_.clear();
    if (!w) return;
    kit::TabControl* tabs = w->workTab();
    while (tabs->count() > 1) tabs->removePage(tabs->count() - 1);
    tabs->tabBar()->setTabText(0, QString());
}

void Pages::SetWordWrap(bool on) {
    if (!state_.project.isOpen()) return;
    if (EditorControl* editor = currentEditor()) editor->SendScintilla(QsciScintilla::SCI_SETWRAPMODE, on ? 1L : 0L);
    state_.writeConfig(config::WordWrap, on ? "1" : "0");
}

}  // namespace qmr
