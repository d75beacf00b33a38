// The settings dialog, the about window and the web site.
#include "app/Dialogs.h"

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QUrl>

#include "app/ProgramConfig.h"
#include "app/ProgramVersion.h"
#include "kit/Artwork.h"
#include "kit/DialogService.h"
#include "kit/Kit.h"
#include "kit/Panels.h"

namespace qmr {

// ProgramFolder is joined directly to "docs/guide.html", so it must end with a separator, and the
// result is a file URL.
QString WebSiteAddress(const ProgramConfig& config) {
    return QUrl::fromLocalFile(QString::fromStdString(config.ProgramFolder + "docs/guide.html")).toString();
}

void Dialogs::SettingsDialog() {
    // While the dialog is open, a second call does nothing; the close hook below clears the flag.
    if (settingsOpen_) return;
    auto* w = new kit::KitWindow(nullptr, QStringLiteral("系统配置") + QString::fromUtf8(kProductCaptionSuffix),
                                 std::nullopt, 400, 310, false);
    kit::nameControl(w, QStringLiteral("系统配置"));
    w->AttachSkin(kit::backgroundColour(), kit::kCaptionStandard);
    kit::createPicture(w, 0, 32, 420, 100, kit::pngBytes(kit::bannerPicture()));

    auto* tabs = new kit::TabControl(w);
    kit::nameControl(tabs, QStringLiteral("配置页"));
    tabs->setGeometry(12, 132, 376, 136);
    QWidget* general = tabs->addPage(QStringLiteral("常规"));
    QWidget* build = tabs->addPage(QStringLiteral("编译"));
    tabs->tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab { width: 60px; height: 24px; }"));
    tabs->show();

    // Placed in window coordinates, on page "常规".
    auto at = [tabs](int left, int top) { return QPoint(left - tabs->x() + 12, top - tabs->y()); };
    const ProgramSettings& s = config_.settings;
    // Each Box is a caption, a top in window coordinates, the setting string it shows, and the key
    // it is written under.
    struct Box { const char* text; int top; const std::string* setting; std::string_view key; };
    const Box boxes[] = {{"编译后打开编译目录", 162, &s.openOutputFolder, config::OpenOutputFolder},
                         {"编译后自动运行程序", 186, &s.runAfterCompile, config::RunAfterCompile},
                         {"存盘时添加 .BAK 备份文件", 210, &s.backupOnSave, config::BackupOnSave}};
    // The list is emptied because the dialog can be built again after closing, and entries from
    // the last one would point at destroyed boxes.
    settingBoxes_.clear();
    for (const Box& b : boxes) {
        QPoint p = at(12, b.top);
        auto* box = kit::createCheckBox(general, p.x(), p.y(), 180, 24, QString::fromUtf8(b.text));
        // A box is ticked only when its setting is exactly "1".
        box->CheckState(*b.setting == "1");
        // The order of boxes here is the order in which SaveSettings writes their keys.
        settingBoxes_.push_back({b.key, box});
    }
    QPoint lp = at(18, 232);
    auto* label = kit::createLabel(general, lp.x(), lp.y() + 3, 280, 24,
                                   QStringLiteral("编辑器自动保存,时间间隔 [单位:分钟],0为不启用."));
    kit::nameControl(label, QStringLiteral("自动保存说明"));
    QPoint ep = at(300, 232);
    auto* edit = kit::createEdit(general, ep.x(), ep.y(), 30, 20,
                                 QString::number(s.autosaveMinutes > 0 ? s.autosaveMinutes : 0));
    kit::nameControl(edit, QStringLiteral("备份间隔"));
    autosaveEdit_ = edit;
    // Page "编译": how the engine words its error messages.
    QPoint bp = at(12, 162);
    auto* english = kit::createCheckBox(build, bp.x(), bp.y(), 180, 24, QStringLiteral("英文错误信息"));
    english->CheckState(s.englishErrors == "1");
    englishBox_ = english;
    QPoint np = at(18, 188);
    auto* note = kit::createLabel(build, np.x(), np.y(), 340, 40,
                                  QStringLiteral("语法错误和运行错误显示 LuaJIT 原来的英文信息，不译成中文。"));
    note->setWordWrap(true);
    kit::nameControl(note, QStringLiteral("英文错误信息说明"));
    QPoint rp = at(12, 232);
    auto* reload = kit::createCheckBox(build, rp.x(), rp.y(), 220, 24, QStringLiteral("保存时更新运行中的游戏"));
    reload->CheckState(isOn(s.reloadOnSave));
    reloadBox_ = reload;
    // The dialog always opens on the first page.
    tabs->setCurrentIndex(0);

    auto* save = kit::createButton(w, 308, 272, 80, 24, QStringLiteral("保存配置"));
    save->BindEvent(kit::kEventClick, [this] { SaveSettings(); });

    w->ShowWithEffect(7);
    w->SetCloseEffect(7);
    // The hook clears the open flag when the window closes and returns kGoOn so the close goes
    // ahead.
    w->SetMessageHook([this](int message) {
        if (message == kit::kMessageClose) settingsOpen_ = false;
        return kit::kGoOn;
    });
    settings_ = w;
    settingsOpen_ = true;
}

void Dialogs::SaveSettings() {
    // settings_ is a QPointer, so it is null when the dialog was never opened or has been
    // destroyed.
    if (!settings_) return;
    // A box that no longer exists counts as unticked, "0".
    auto checked = [](const kit::KitCheckBox* box) { return std::string(box && box->isChecked() ? "1" : "0"); };
    std::vector<std::pair<std::string_view, std::string>> values;
    for (const SettingBox& setting : settingBoxes_) values.emplace_back(setting.key, checked(setting.box));
    // The interval is written as typed, without checking that it is a number; a missing edit
    // writes "0".
    values.emplace_back(config::AutosaveMinutes, autosaveEdit_ ? autosaveEdit_->text().toStdString() : std::string("0"));
    values.emplace_back(config::EnglishErrors, checked(englishBox_));
    values.emplace_back(config::ReloadOnSave, checked(reloadBox_));
    std::string error;
    bool saved = true;
    // Keys are written in order and writing stops at the first failure, so earlier keys stay
    // written. If the second key fails, only the first is saved.
    for (const auto& [key, value] : values)
        if (!(saved = config_.writeConfig(key, value, &error))) break;
    if (!saved) {
        kit::KitMessageBox(dialogs_, settings_, "当前配置未能保存！" + config_.configPath() + "：" + error, kBoxOk,
                           config_.MessageTitle, kIconError);
        return;
    }
    // Live reload is asked at each save: it needs no new start.
    config_.settings.reloadOnSave = checked(reloadBox_);
    kit::KitMessageBox(dialogs_, settings_, "当前配置已经保存！下次启动才会生效！", kBoxOk, config_.MessageTitle,
                       kIconInformation);
}

bool StoreToolMode(ProgramConfig& config, DialogService& dialogs, QWidget* owner, const std::string& mode) {
    std::string error;
    // The setting in memory changes only after the file has been written, so a failure leaves both
    // as they were.
    if (config.writeConfig(config::ToolMode, mode, &error)) {
        config.settings.toolMode = mode;
        kit::KitMessageBox(dialogs, owner, "下次启动时生效", kBoxOk, kMessageTitleText, kIconInformation);
        return true;
    }
    // The mode named here is read from the unchanged in-memory setting.
    const char* stays = isToolboxMode(config.settings.toolMode) ? "工具箱" : "工作站";
    kit::KitMessageBox(dialogs, owner,
                       "“工具箱模式”未能保存：" + config.configPath() + " 无法写入（" + error + "）。\r\n下次启动仍是" +
                           stays + "模式。",
                       kBoxOk, kMessageTitleText, kIconError);
    return false;
}

void Dialogs::AboutWindow() {
    // The about window is also open at most once at a time, with the same flag-and-hook scheme as
    // the settings dialog.
    if (aboutOpen_) return;
    auto* w = new kit::KitWindow(nullptr, QStringLiteral("关于") + QString::fromUtf8(kProductCaptionSuffix),
                                 std::nullopt, 400, 275, false);
    kit::nameControl(w, QStringLiteral("关于"));
    w->AttachSkin(kit::backgroundColour(), kit::kCaptionStandard);
    kit::createPicture(w, 0, 32, 420, 100, kit::pngBytes(kit::bannerPicture()));
    auto* text = kit::createLabel(w, 13, 132, 374, 60,
                                  QStringLiteral("墨羽 Quillmoor\n版本 %1\n中文关键字 Lua 方言的 2D 游戏开发工作站。")
                                      .arg(QString::fromUtf8(programVersion())));
    kit::nameControl(text, QStringLiteral("关于说明"));
    text->setContentsMargins(0, 4, 0, 0);
    // The link carries the address, and its click is bound to OpenWebSite, which reports when the
    // desktop cannot open it.
    auto* link = kit::createLink(w, 330, 168, 100, 24, QStringLiteral("访问官网"), WebSiteAddress(config_));
    link->BindEvent(kit::kEventClick, [this] { OpenWebSite(); });
    auto* frame = new QGroupBox(QStringLiteral("版权声明"), w);
    kit::nameControl(frame, QStringLiteral("版权声明"));
    frame->setGeometry(13, 192, 374, 70);
    frame->show();
    // Inside the frame, below its caption.
    auto* notice = kit::createLabel(w, 22, 210, 356, 48, QString::fromUtf8(kCopyrightNotice));
    notice->setWordWrap(true);
    notice->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    kit::nameControl(notice, QStringLiteral("版权说明"));
    w->ShowWithEffect(7);
    w->SetCloseEffect(7);
    w->SetMessageHook([this](int message) {
        if (message == kit::kMessageClose) aboutOpen_ = false;
        return kit::kGoOn;
    });
    about_ = w;
    aboutOpen_ = true;
}

void Dialogs::OpenWebSite() {
    const QString address = WebSiteAddress(config_);
    // openUrl returns true when the desktop took the address, and then nothing else is shown.
    if (dialogs_.openUrl(address.toStdString())) return;
    // The message converts the URL back to a local path so the user can open it by hand; it is
    // parented to whichever window is active.
    kit::KitMessageBox(dialogs_, QApplication::activeWindow(),
                       "桌面无法打开在线文档，请在浏览器中打开：\r\n" + QUrl(address).toLocalFile().toStdString(), kBoxOk,
                       config_.MessageTitle, kIconError);
}

}  // namespace qmr
