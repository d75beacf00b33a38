// The toolbox window.
#include "app/Toolbox.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include "app/CommandTable.h"
#include "app/Dialogs.h"
#include "app/WorkstationCommands.h"
#include "kit/Artwork.h"
#include "kit/DialogService.h"
#include "settings/AppState.h"

namespace qmr {

bool LaunchParticleEditor(const std::string& programFolder) {
    const QString program = QString::fromStdString(programFolder + "VOX");
    if (!QFileInfo(program).isFile()) return false;
    return QProcess::startDetached(program, {}, QString::fromStdString(programFolder));
}

Toolbox::Toolbox(AppState& state, DialogService& dialogs, const WorkstationCommands& commands)
    : kit::KitWindow(nullptr, QStringLiteral("QMR开发工具箱"), std::nullopt, 200, 400, false),
      state_(state), dialogs_(dialogs), commands_(commands) {
    kit::nameControl(this, QStringLiteral("QMR开发工具箱"));
    AttachSkin(kit::backgroundColour(),
               kit::kCaptionIcon | kit::kCaptionTitle | kit::kCaptionClose | kit::kCaptionMinimise);
    kit::createPicture(this, -110, 32, 420, 100, kit::pngBytes(kit::bannerPicture()));

    // Both boxes act once the click has flipped them, so what they do always
    // matches what they show (a press released elsewhere changes nothing).
    topMostBox_ = kit::createCheckBox(this, 12, 134, 100, 24, QStringLiteral("总在最前"));
    topMostBox_->BindEvent(kit::kEventClick, [this] {
        setWindowFlag(Qt::WindowStaysOnTopHint, topMostBox_->isChecked());
        show();  // changing the flags hides the window
    });
    toolModeBox_ = kit::createCheckBox(this, 92, 134, 100, 24, QStringLiteral("工具箱模式"));
    toolModeBox_->BindEvent(kit::kEventClick, [this] {
        // Takes effect at the next start; a mode that cannot be stored is said, and the
        // box goes back to the one that stays.
        if (!StoreToolMode(state_, dialogs_, this, toolModeBox_->isChecked() ? "1" : "0"))
            toolModeBox_->CheckState(isToolboxMode(state_.settings.toolMode));
    });
    toolModeBox_->CheckState(isToolboxMode(state_.settings.toolMode));

    std::size_t i = 0;
    for (const CommandRow& row : CommandTable) {
        if (row.toolboxText.empty() || i == toolButtons_.size()) continue;
        const QString text = QString::fromUtf8(row.toolboxText.data(), static_cast<qsizetype>(row.toolboxText.size()));
        kit::KitButton* button = kit::createButton(this, 12, 160 + 30 * static_cast<int>(i), 176, 30, text, 14);
        // A tool opens when the mouse button goes down, not when it comes up.
        button->BindEvent(kit::kEventPress, [this, &row] { launch(row); });
        toolButtons_[i++] = button;
    }
    SetCloseEffect(7);
}

Toolbox::~Toolbox() {
    // The program ends with its toolbox.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

void Toolbox::launch(const CommandRow& row) {
    if (commands_.has(row.name)) {
        commands_.run(row);
        return;
    }
    kit::KitMessageBox(dialogs_, this, "“" + std::string(row.label) + "”将在后续版本中提供。", kBoxOk,
                       state_.MessageTitle, kIconInformation);
}

}  // namespace qmr
