// The settings dialog, the about window and the web site.
#pragma once

#include <QPointer>
#include <QString>

#include <string>
#include <string_view>
#include <vector>

class QLineEdit;
class QWidget;

namespace qmr {

struct ProgramConfig;
class DialogService;
namespace kit {
class KitWindow;
class KitCheckBox;
}  // namespace kit

/// Stores the tool mode `mode` ("1": the toolbox from the next start on) in
/// "Config.ini" and in `config`, and says "下次启动时生效" in a message box. When the file cannot be written, says so in a message
/// box over `owner`, naming the file, the reason and the mode that stays, and leaves
/// the mode as it was; false then.
bool StoreToolMode(ProgramConfig& config, DialogService& dialogs, QWidget* owner, const std::string& mode);

/// The beginner's guide, the front of the pages shipped in the program folder: opened by
/// "在线文档", the start page's link and the about window's "访问官网".
QString WebSiteAddress(const ProgramConfig& config);

/// The settings dialog "系统配置" and the about window, each open once at a time.
class Dialogs {
public:
    Dialogs(ProgramConfig& config, DialogService& dialogs) : config_(config), dialogs_(dialogs) {}

    /// Opens "系统配置" unless it is open already.
    void SettingsDialog();
    /// Writes the settings the dialog's controls show to "Config.ini" and says so.
    void SaveSettings();
    /// Opens the about window unless it is open already.
    void AboutWindow();
    /// Opens `WebSiteAddress` in the browser, without waiting; when the desktop
    /// cannot, says so in a message box naming the file.
    void OpenWebSite();

    kit::KitWindow* settingsWindow() const { return settings_; }
    kit::KitWindow* aboutWindow() const { return about_; }

private:
    ProgramConfig& config_;
    DialogService& dialogs_;
    QPointer<kit::KitWindow> settings_;
    QPointer<kit::KitWindow> about_;
    /// A check box of "系统配置" and the setting it shows.
    struct SettingBox {
        std::string_view key;
        QPointer<kit::KitCheckBox> box;
    };
    /// The controls of the open "系统配置", in the order their settings are written.
    std::vector<SettingBox> settingBoxes_;
    QPointer<QLineEdit> autosaveEdit_;
    QPointer<kit::KitCheckBox> englishBox_;
    QPointer<kit::KitCheckBox> reloadBox_;
    bool settingsOpen_ = false;
    bool aboutOpen_ = false;
};

}  // namespace qmr
