// The new-project window.
#include "project/NewProjectWindow.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>

#include <ctime>

#include "app/ProgramConfig.h"
#include "project/OpenProject.h"
#include "app/ProgramVersion.h"
#include "kit/Artwork.h"
#include "kit/DialogService.h"
#include "project/NewProject.h"
#include "script/ScriptText.h"
#include "shared/Files.h"

namespace qmr {

namespace {

/// The 57 x 45 pictures of the three project types.
QIcon typeIcon(int kind) {
    // The size matches the list's icon size; the transparent fill leaves only the rounded square
    // visible.
    QPixmap pixmap(57, 45);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // kind indexes this array directly, so only 0, 1 and 2 are valid, as the constructor's loop
    // passes.
    const QColor colours[3] = {QColor(42, 140, 130), QColor(31, 59, 87), QColor(120, 130, 142)};
    p.setPen(Qt::NoPen);
    p.setBrush(colours[kind]);
    // The 40 x 40 square is centred across the 57-pixel width (8.5 + 20 = 28.5) and spans y 2.5 to
    // 42.5 of 45.
    p.drawRoundedRect(QRectF(8.5, 2.5, 40, 40), 8, 8);
    p.setBrush(Qt::white);
    p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (kind == 0) {
        // A play triangle: a game.
        QPainterPath play;
        // The triangle's tip at y = 22.5 is level with the square's centre, halfway between 13 and
        // 32.
        play.moveTo(23, 13);
        play.lineTo(37, 22.5);
        play.lineTo(23, 32);
        play.closeSubpath();
        p.drawPath(play);
    } else if (kind == 1) {
        // A book: a library.
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(19, 12, 19, 21), 2, 2);
        p.drawLine(QPointF(23, 12), QPointF(23, 33));
        p.drawLine(QPointF(26, 18), QPointF(34, 18));
    } else {
        // A grid: a layout.
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(18, 12, 21, 21));
        p.drawLine(QPointF(18, 19), QPointF(39, 19));
        p.drawLine(QPointF(26, 19), QPointF(26, 33));
    }
    return QIcon(pixmap);
}

}  // namespace

NewProjectWindow::NewProjectWindow(ProgramConfig& config, OpenProject& openProject, DialogService& dialogs)
    : kit::KitWindow(nullptr, QStringLiteral("创建新工程") + QString::fromUtf8(kProductCaptionSuffix), std::nullopt,
                     400, 276, false),
      config_(config), openProject_(openProject), dialogs_(dialogs) {
    kit::nameControl(this, QStringLiteral("创建新工程"));
    AttachSkin(kit::backgroundColour(), kit::kCaptionStandard, 0);
    SetCloseEffect(7);
    kit::createPicture(this, 0, 32, 420, 100, kit::pngBytes(kit::bannerPicture()));

    types_ = new QListWidget(this);
    kit::nameControl(types_, QStringLiteral("工程类型"));
    types_->setGeometry(16, 132, 368, 72);
    types_->setViewMode(QListView::IconMode);
    types_->setFlow(QListView::LeftToRight);
    types_->setMovement(QListView::Static);
    types_->setIconSize(QSize(57, 45));
    // With wrapping off, the 100-wide grid puts all three items in one row, 300 of the list's 368
    // pixels.
    types_->setGridSize(QSize(100, 68));
    types_->setWrapping(false);
    const char* const names[3] = {"游戏项目", "支持库", "界面布局"};
    // Items are added in the order of names, so row 0, 1 and 2 equals the typeIcon kind and the
    // row that CreateProject passes to planNewProject.
    for (int i = 0; i < 3; ++i) new QListWidgetItem(typeIcon(i), QString::fromUtf8(names[i]), types_);
    // The focus frame sits on the first item: it is the selected one too, so "确定" does
    // what the window shows.
    types_->setCurrentRow(0);

    kit::createLabel(this, 14, 210, 120, 24, QStringLiteral("工程名称"))->setAlignment(Qt::AlignVCenter);
    kit::createLabel(this, 14, 236, 120, 24, QStringLiteral("工程路径"))->setAlignment(Qt::AlignVCenter);
    name_ = kit::createEdit(this, 72, 207, 248, 24, QStringLiteral("新建工程"));
    kit::nameControl(name_, QStringLiteral("名称框"));
    path_ = kit::createEdit(this, 72, 236, 192, 24, QString::fromStdString(config_.DocumentsFolder));
    kit::nameControl(path_, QStringLiteral("路径框"));
    kit::createButton(this, 328, 207, 60, 24, QStringLiteral("打开工程"))->BindEvent(kit::kEventClick, [this] {
        chooseAndOpenProject();
    });
    kit::createButton(this, 328, 236, 60, 24, QStringLiteral("确定"))->BindEvent(kit::kEventClick, [this] {
        CreateProject();
    });
    auto* browse = kit::createButton(this, 271, 236, 50, 24, QStringLiteral(" ... "));
    kit::nameControl(browse, QStringLiteral("选择路径"));
    browse->BindEvent(kit::kEventClick, [this] { ChoosePath(); });
}

NewProjectWindow::~NewProjectWindow() {
    // Calling an empty std::function throws std::bad_function_call, so the hook is tested before
    // it is called.
    if (destroyed) destroyed();
}

void NewProjectWindow::ChoosePath() {
    auto chosen = dialogs_.chooseFolder({nullptr, "请选择QMR游戏工程保存路径！", config_.ProgramFolder});
    // A cancelled dialog leaves the path box as it was; a choice of only spaces trims to "" and is
    // ignored too.
    if (!chosen) return;
    const std::string folder(trimSpaces(*chosen));
    if (!folder.empty()) path_->setText(QString::fromStdString(folder));
}

void NewProjectWindow::CreateProject() {
    // The list's current item may only have the keyboard focus; the selection counts.
    const QList<QListWidgetItem*> selected = types_->selectedItems();
    // With nothing selected, planNewProject receives -1.
    const int item = selected.isEmpty() ? -1 : types_->row(selected.first());
    NewProjectPlan plan = planNewProject(item, name_->text().toStdString(), path_->text().toStdString());
    if (plan.outcome == NewProjectPlan::Message) {
        kit::KitMessageBox(dialogs_, this, plan.message, kBoxOk, config_.MessageTitle, kIconError);
        return;
    }
    // Any outcome other than Message or Ready returns here without a message.
    if (plan.outcome != NewProjectPlan::Ready) return;
    // Type and name are stored before the checks below, so a later failure leaves them in
    // openProject_.
    openProject_.project.type = plan.type;
    openProject_.project.name = plan.name;
    // Every failure below leaves the window open with its fields as typed.
    if (std::string problem = prepareProjectParent(plan.parent, config_.DocumentsFolder); !problem.empty()) {
        kit::KitMessageBox(dialogs_, this, problem, kBoxOk, config_.MessageTitle, kIconError);
        return;
    }
    openProject_.project.folder = plan.folder;
    // Whether the folder exists is decided once; this value picks both the confirmation and which
    // writer runs.
    const bool replace = pathExists(plan.folder);
    if (replace) {
        if (std::string refusal = replaceRefusal(plan.folder, config_.ProgramFolder); !refusal.empty()) {
            kit::KitMessageBox(dialogs_, this, refusal, kBoxOk, config_.MessageTitle, kIconError);
            return;
        }
        const int answer = kit::KitMessageBox(dialogs_, this, "该工程已经存在！是否覆盖目录，操作不可恢复！",
                                              kBoxYesNo, config_.MessageTitle, kIconError, kResultNo);
        // Only an explicit yes goes on; any other answer returns with nothing written.
        if (answer != kResultYes) return;
    }
    std::tm now{};
    // When a clock is set it gives the time; otherwise the local time comes from std::time and
    // localtime_r.
    if (clock) {
        now = clock();
    } else {
        std::time_t t = std::time(nullptr);
        localtime_r(&t, &now);
    }
    if (replace) {
        std::string message;
        const bool made = replaceWithNewProject(plan, now, templateUserName(), config_.ProgramFolder, &message);
        // A message is shown even when made is true; only a failure stops before openProject.
        if (!message.empty()) kit::KitMessageBox(dialogs_, this, message, kBoxOk, config_.MessageTitle, kIconError);
        if (!made) return;
    } else if (std::string message; !writeNewProject(plan, now, templateUserName(), &message)) {
        kit::KitMessageBox(dialogs_, this, message, kBoxOk, config_.MessageTitle, kIconError);
        return;
    }
    // Runs only after the project files have been written, and gets the folder the plan chose.
    openProject(plan.folder);
}

}  // namespace qmr
