// The toolbox window.
#include "app/Toolbox.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include "app/ProgramConfig.h"
#include "app/CommandTable.h"
#include "app/Dialogs.h"
#include "app/WorkstationCommands.h"
#include "kit/Artwork.h"
#include "kit/DialogService.h"

namespace qmr {

bool particleEditorInstalled(const std::string& programFolder) {
    const QFileInfo program(QString::fromStdString(programFolder + "VOX"));
    return program.isFile() && program.isExecutable();
}

bool LaunchParticleEditor(const std::string& programFolder) {
    const QString program = QString::fromStdString(programFolder + "VOX");
    if (!particleEditorInstalled(programFolder)) return false;
    return QProcess::startDetached(program, {}, QString::fromStdString(programFolder));
}

namespace {

// Below the banner (32 + 50): the two boxes, then the six buttons down to the bottom margin.
constexpr int kBoxesTop = 86;
constexpr int kButtonsTop = 116;
constexpr int kButtonHeight = 45;

}  // namespace

Toolbox::Toolbox(ProgramConfig& config, DialogService& dialogs, const WorkstationCommands& commands)
    : kit::KitWindow(nullptr, QStringLiteral("QMR开发工具箱"), std::nullopt, 200, 400, false),
      config_(config), dialogs_(dialogs), commands_(commands) {
    kit::nameControl(this, QStringLiteral("QMR开发工具箱"));
    AttachSkin(kit::backgroundColour(),
               kit::kCaptionIcon | kit::kCaptionTitle | kit::kCaptionClose | kit::kCaptionMinimise);
    // The banner whole, at the window's width.
    const QPixmap banner = kit::bannerPicture().scaledToWidth(width(), Qt::SmoothTransformation);
    kit::nameControl(kit::createPicture(this, 0, 32, banner.width(), banner.height(), kit::pngBytes(banner)),
                     QStringLiteral("横幅"));

    // Both boxes act once the click has flipped them, so what they do always
    // matches what they show (a press released elsewhere changes nothing).
    topMostBox_ = kit::createCheckBox(this, 12, kBoxesTop, 100, 24, QStringLiteral("总在最前"));
    topMostBox_->BindEvent(kit::kEventClick, [this] {
        setWindowFlag(Qt::WindowStaysOnTopHint, topMostBox_->isChecked());
        show();  // changing the flags hides the window
    });
    toolModeBox_ = kit::createCheckBox(this, 92, kBoxesTop, 100, 24, QStringLiteral("工具箱模式"));
    toolModeBox_->BindEvent(kit::kEventClick, [this] {
        // Takes effect at the next start; a mode that cannot be stored is said, and the
        // box goes back to the one that stays.
        if (!StoreToolMode(config_, dialogs_, this, toolModeBox_->isChecked() ? "1" : "0"))
            toolModeBox_->CheckState(isToolboxMode(config_.settings.toolMode));
    });
    toolModeBox_->CheckState(isToolboxMode(config_.settings.toolMode));

    std::size_t i = 0;
    for (const CommandRow& row : CommandTable) {
        if (row.toolboxText.empty() || i == toolButtons_.size()) continue;
        const QString text = QString::fromUtf8(row.toolboxText.data(), static_cast<qsizetype>(row.toolboxText.size()));
        kit::KitButton* button = kit::createButton(this, 12, kButtonsTop + kButtonHeight * static_cast<int>(i), 176,
                                                   kButtonHeight, text, 14);
        // A tool opens when the mouse button goes down, not when it comes up.
        button->BindEvent(kit::kEventPress, [this, &row] { launch(row); });
        toolRows_[i] = &row;
        toolButtons_[i++] = button;
    }
    refreshButtons();
    SetCloseEffect(7);
}

Toolbox::~Toolbox() {
    // The program ends with its toolbox.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

void Toolbox::refreshButtons() {
    for (std::size_t i = 0; i < toolButtons_.size(); ++i) {
        if (!toolButtons_[i]) continue;
        const std::string why = commands_.whyUnavailable(toolRows_[i]->id);
        toolButtons_[i]->setEnabled(why.empty());
        toolButtons_[i]->setToolTip(QString::fromStdString(why));
    }
}

void Toolbox::changeEvent(QEvent* event) {
    // A program installed or removed meanwhile shows when the toolbox is used again.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) refreshButtons();
    kit::KitWindow::changeEvent(event);
}

void Toolbox::launch(const CommandRow& row) {
    if (commands_.has(row.id)) {
        commands_.run(row);
        return;
    }
    kit::KitMessageBox(dialogs_, this, "“" + std::string(row.label) + "”将在后续版本中提供。", kBoxOk,
                       config_.MessageTitle, kIconInformation);
}

}  // namespace qmr
