// The dialog service: real Qt dialogs and a scripted stand-in.
#include "kit/DialogService.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTranslator>
#include <QTreeView>
#include <QUrl>

#include "shared/Files.h"

namespace qmr {

std::vector<MessageBoxButton> messageBoxButtons(int kind) {
    switch (kind) {
        case kBoxOkCancel:
            return {{"确认", kResultOk}, {"取消", kResultCancel}};
        case kBoxAbortRetryIgnore:
            return {{"放弃", kResultAbort}, {"重试", kResultRetry}, {"忽略", kResultIgnore}};
        case kBoxYesNoCancel:
            return {{"是(&Y)", kResultYes}, {"否(&N)", kResultNo}, {"取消", kResultCancel}};
        case kBoxYesNo:
            return {{"是(&Y)", kResultYes}, {"否(&N)", kResultNo}};
        case kBoxRetryCancel:
            return {{"重试", kResultRetry}, {"取消", kResultCancel}};
        default:
            return {{"确认", kResultOk}};
    }
}

int messageBoxEscapeResult(int kind) {
    switch (kind) {
        case kBoxOkCancel:
        case kBoxYesNoCancel:
        case kBoxRetryCancel:
            return kResultCancel;
        case kBoxAbortRetryIgnore:
            return kResultAbort;
        case kBoxYesNo:
            return kResultNo;
        default:
            return kResultOk;
    }
}

std::vector<MessageBoxButton> messageBoxButtons(const MessageBoxRequest& request) {
    return request.buttons.empty() ? messageBoxButtons(request.kind) : request.buttons;
}

int messageBoxEscapeResult(const MessageBoxRequest& request) {
    return request.buttons.empty() ? messageBoxEscapeResult(request.kind) : request.escapeResult;
}

int messageBoxDefaultResult(const MessageBoxRequest& request) {
    const std::vector<MessageBoxButton> buttons = messageBoxButtons(request);
    for (const auto& b : buttons)
        if (b.result == request.defaultResult) return b.result;
    return buttons.front().result;
}

namespace {

/// `text` with places to break its lines in long runs that have none (paths, patterns,
/// long words): after a "/" or "\\", and every 24 characters. A message box wraps at
/// those instead of cutting the text off at its right edge. Chinese text breaks
/// anywhere already; the marks are zero-width spaces, which are not seen.
QString withLineBreakPlaces(const QString& text) {
    constexpr int kLongestRun = 24;
    QString out;
    out.reserve(text.size() + text.size() / kLongestRun);
    int run = 0;
    for (const QChar c : text) {
        out += c;
        if (c.isSpace() || c.unicode() >= 0x2E80) {
            run = 0;
            continue;
        }
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || ++run >= kLongestRun) {
            out += QChar(0x200B);
            run = 0;
        }
    }
    return out;
}

}  // namespace

QPoint centredPlace(QSize size, const QRect& owner, const QRect& area) {
    QPoint place(owner.x() + (owner.width() - size.width()) / 2, owner.y() + (owner.height() - size.height()) / 2);
    place.setX(std::max(area.left(), std::min(place.x(), area.right() + 1 - size.width())));
    place.setY(std::max(area.top(), std::min(place.y(), area.bottom() + 1 - size.height())));
    return place;
}

int messageBoxWidthForTitle(const QString& title, const QFont& font) {
    // Desktops draw captions in a bold face, often larger, with an icon at the left and
    // three buttons at the right.
    QFont caption = font;
    caption.setBold(true);
    constexpr int kCaptionExtras = 160;
    return QFontMetrics(caption).horizontalAdvance(title) * 5 / 4 + kCaptionExtras;
}

namespace {

/// A message box that shows where `centredPlace` puts it, over its owner's window.
class PlacedMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);  // gives the box its size
        const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
        const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
        if (!screen) return;
        const QRect area = screen->availableGeometry();
        move(centredPlace(frameGeometry().size(), owner && owner->isVisible() ? owner->frameGeometry() : area, area));
    }
};

}  // namespace

int QtDialogService::messageBox(const MessageBoxRequest& request) {
    PlacedMessageBox box(request.owner);
    box.setWindowTitle(QString::fromStdString(request.title));
    // Texts use Windows line breaks; a label wants plain line feeds.
    box.setText(withLineBreakPlaces(
        QString::fromStdString(request.text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))));
    switch (request.icon) {
        case kIconError: box.setIcon(QMessageBox::Critical); break;
        case kIconQuestion: box.setIcon(QMessageBox::Question); break;
        case kIconWarning: box.setIcon(QMessageBox::Warning); break;
        case kIconInformation: box.setIcon(QMessageBox::Information); break;
        default: box.setIcon(QMessageBox::NoIcon); break;
    }
    std::vector<std::pair<QAbstractButton*, int>> buttons;
    for (const auto& b : messageBoxButtons(request)) {
        auto* button = box.addButton(QString::fromStdString(b.text), QMessageBox::ActionRole);
        button->setObjectName(QString::fromStdString(b.text));
        button->setAccessibleName(QString::fromStdString(b.text));
        buttons.emplace_back(button, b.result);
        // Escape and the close button answer as the box's cancelling button.
        if (b.result == messageBoxEscapeResult(request)) box.setEscapeButton(button);
        if (b.result == messageBoxDefaultResult(request)) box.setDefaultButton(button);
    }
    // The box takes the width of its widest part; this part is as wide as its title needs.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(messageBoxWidthForTitle(box.windowTitle(), box.font()), 0), grid->rowCount(), 0, 1,
                      grid->columnCount());
    box.exec();
    for (const auto& [button, result] : buttons)
        if (box.clickedButton() == button) return result;
    return messageBoxEscapeResult(request);
}

namespace {

/// The first widget of kind `T` among the descendants of `root`, depth first; nullptr when none is.
template <class T>
T* firstOfKind(const QObject* root) {
    for (QObject* child : root->children()) {
        if (auto* hit = qobject_cast<T*>(child)) return hit;
        if (T* deeper = firstOfKind<T>(child)) return deeper;
    }
    return nullptr;
}

/// Shows a file dialog large enough for its names, sizes, types and dates to be read
/// (Qt's own size cuts them), on the screen its owner is on; the chosen path or "".
QString runFileDialog(QFileDialog& dialog) {
    const QWidget* owner = dialog.parentWidget();
    const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    const QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    dialog.resize(std::min(860, room.width() - 40), std::min(520, room.height() - 60));
    // The list's columns: a date and a size whole, the name taking what is left.
    // The dialog's detail view is its only tree view, its side bar and list its only splitter.
    if (auto* view = firstOfKind<QTreeView>(&dialog)) {
        const QFontMetrics metrics(view->font());
        const int date = metrics.horizontalAdvance(QLocale().toString(QDateTime(QDate(2000, 12, 28), QTime(23, 59)),
                                                                       QLocale::ShortFormat));
        QHeaderView* header = view->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        header->resizeSection(1, metrics.horizontalAdvance(QStringLiteral("999.9 MiB")) + 24);
        header->resizeSection(2, metrics.horizontalAdvance(QStringLiteral("文件夹文件夹")) + 24);
        header->resizeSection(3, date + 24);
    }
    if (auto* splitter = firstOfKind<QSplitter>(&dialog); splitter && splitter->count() == 2)
        splitter->setSizes({150, dialog.width() - 150});
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
}

}  // namespace

std::optional<std::string> QtDialogService::chooseFolder(const FolderRequest& request) {
    QFileDialog dialog(request.owner, QString::fromStdString(request.title), QString::fromStdString(request.startFolder));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    const QString folder = runFileDialog(dialog);
    if (folder.isEmpty()) return std::nullopt;
    return folder.toStdString();
}

std::optional<std::string> QtDialogService::chooseFile(const FileRequest& request) {
    QString start = QString::fromStdString(request.folder);
    if (!request.fileName.empty()) {
        if (!start.isEmpty() && !start.endsWith('/')) start += '/';
        start += QString::fromStdString(request.fileName);
    }
    const QString filter = QString::fromStdString(qtFileFilter(request.filter));
    const QString title = QString::fromStdString(request.title);
    QFileDialog dialog(request.owner, title, start, filter);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    const QString file = runFileDialog(dialog);
    if (file.isEmpty()) return std::nullopt;
    return file.toStdString();
}

bool QtDialogService::openUrl(const std::string& url) {
    return QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
}

int ScriptedDialogService::messageBox(const MessageBoxRequest& request) {
    messages.push_back(request);
    int answer = defaultMessageResult;
    if (!messageAnswers.empty()) {
        answer = messageAnswers.front();
        messageAnswers.pop_front();
    }
    if (answer == kAnswerDefaultButton) return messageBoxDefaultResult(request);
    if (answer == kAnswerEscape) return messageBoxEscapeResult(request);
    return answer;
}

std::optional<std::string> ScriptedDialogService::chooseFolder(const FolderRequest& request) {
    folderRequests.push_back(request);
    if (folderAnswers.empty()) return std::nullopt;
    auto answer = folderAnswers.front();
    folderAnswers.pop_front();
    return answer;
}

std::optional<std::string> ScriptedDialogService::chooseFile(const FileRequest& request) {
    fileRequests.push_back(request);
    if (fileAnswers.empty()) return std::nullopt;
    auto answer = fileAnswers.front();
    fileAnswers.pop_front();
    return answer;
}

bool ScriptedDialogService::openUrl(const std::string& url) {
    openedUrls.push_back(url);
    return urlOpens;
}

std::string FileDialog(DialogService& dialogs, const FileRequest& request, const std::string& defaultExtension) {
    auto chosen = dialogs.chooseFile(request);
    if (!chosen || chosen->empty()) return {};
    return withDefaultExtension(*chosen, defaultExtension);
}

std::string qtFileFilter(const std::string& filter) {
    std::string out;
    std::size_t pos = 0;
    while (pos < filter.size()) {
        std::size_t bar = filter.find('|', pos);
        if (bar == std::string::npos) break;
        std::string description = filter.substr(pos, bar - pos);
        std::size_t end = filter.find('|', bar + 1);
        if (end == std::string::npos) end = filter.size();
        std::string patterns = filter.substr(bar + 1, end - bar - 1);
        for (char& c : patterns)
            if (c == ';') c = ' ';
        if (!out.empty()) out += ";;";
        const std::string bracketed = "(" + patterns + ")";
        const bool named = description.size() >= bracketed.size() &&
                           description.compare(description.size() - bracketed.size(), bracketed.size(), bracketed) == 0;
        out += named ? description : description + " " + bracketed;
        pos = end + 1;
    }
    return out;
}

void useChineseLocale() {
    // Qt's file dialogs show dates and sizes in the system locale, which Qt reads from the
    // environment once, on first use: it is read now under a Chinese environment, and the
    // user's own is put back for the C library and for the programs started from here.
    const char* const names[] = {"LC_ALL", "LC_TIME", "LC_NUMERIC", "LC_MESSAGES", "LANG", "LANGUAGE"};
    std::vector<std::optional<QByteArray>> saved;
    for (const char* name : names) {
        saved.push_back(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        qputenv(name, "zh_CN.UTF-8");
    }
    qputenv("LANGUAGE", "zh_CN");
    QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
    for (std::size_t i = 0; i < saved.size(); ++i) {
        if (saved[i])
            qputenv(names[i], *saved[i]);
        else
            qunsetenv(names[i]);
    }
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
}

namespace {

/// The file kinds Qt's file dialogs name without a translation in Qt's own Chinese
/// catalogue ("Folder" in the type column).
class FileKindTranslator : public QTranslator {
public:
    using QTranslator::QTranslator;

    QString translate(const char* context, const char* sourceText, const char*, int) const override {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0 || !sourceText) return QString();
        static const std::pair<const char*, const char*> kinds[] = {
            {"Folder", "文件夹"},        {"File Folder", "文件夹"}, {"File", "文件"},
            {"Drive", "驱动器"},         {"Shortcut", "快捷方式"},  {"Alias", "快捷方式"},
            {"Unknown", "未知"},
        };
        for (const auto& [english, chinese] : kinds)
            if (qstrcmp(sourceText, english) == 0) return QString::fromUtf8(chinese);
        return QString();
    }

    bool isEmpty() const override { return false; }
};

}  // namespace

bool installQtTranslations() {
    auto* app = QCoreApplication::instance();
    QCoreApplication::installTranslator(new FileKindTranslator(app));
    auto* translator = new QTranslator(app);
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

}  // namespace qmr
