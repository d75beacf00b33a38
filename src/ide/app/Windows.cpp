// The workstation and toolbox windows.
#include "app/Windows.h"

#include <QGuiApplication>
#include <QScreen>

#include "settings/AppState.h"

namespace qmr {

// Uses one name as both the Qt object name and the accessible name.
void nameControl(QWidget* widget, const QString& name) {
    widget->setObjectName(name);
    widget->setAccessibleName(name);
}

// Centres the window in the primary screen's available area; for example, an 800×600 window in a
// 1920×1040 area at (0,0) is moved to (560, 220).
void centreInWorkArea(QWidget* window) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no primary screen the window keeps its position.
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    window->move(area.x() + (area.width() - window->width()) / 2,
                 area.y() + (area.height() - window->height()) / 2);
}

WorkstationWindow::WorkstationWindow(AppState& state, DialogService& dialogs, QWidget* parent)
    : QWidget(parent), state_(state), dialogs_(dialogs) {
    // Closing the window also deletes it.
    setAttribute(Qt::WA_DeleteOnClose);
    nameControl(this, QStringLiteral("工作站"));
    setWindowTitle(QString::fromUtf8("工作站") + QString::fromUtf8(kProductCaptionSuffix));
    resize(800, 600);
    // Centring uses the current size, so it must come after resize.
    centreInWorkArea(this);
    setStyleSheet(QStringLiteral("background-color: rgb(240, 240, 240);"));
    // The settings record is filled each time the workstation is created.
    LoadSettings(state_.settings, state_.configPath());
}

ToolboxWindow::ToolboxWindow(AppState& state, DialogService& dialogs, QWidget* parent)
    : QWidget(parent), state_(state), dialogs_(dialogs) {
    setAttribute(Qt::WA_DeleteOnClose);
    nameControl(this, QStringLiteral("QMR开发工具箱"));
    setWindowTitle(QStringLiteral("QMR开发工具箱"));
    // Set before centring; the user cannot resize the window afterwards.
    setFixedSize(200, 400);
    centreInWorkArea(this);
    setStyleSheet(QStringLiteral("background-color: rgb(240, 240, 240);"));
}

}  // namespace qmr
