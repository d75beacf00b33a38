// The program's two top-level windows: the workstation and the toolbox.
#pragma once

#include <QWidget>

namespace qmr {

struct AppState;
class DialogService;

/// The workstation: the main window in workstation mode.
class WorkstationWindow : public QWidget {
    Q_OBJECT
public:
    WorkstationWindow(AppState& state, DialogService& dialogs, QWidget* parent = nullptr);

private:
    AppState& state_;
    DialogService& dialogs_;
};

/// The toolbox: the small tool window that replaces the workstation in toolbox mode.
class ToolboxWindow : public QWidget {
    Q_OBJECT
public:
    ToolboxWindow(AppState& state, DialogService& dialogs, QWidget* parent = nullptr);

private:
    AppState& state_;
    DialogService& dialogs_;
};

/// Gives a widget its control name as object name and accessible name.
void nameControl(QWidget* widget, const QString& name);

/// Moves a top-level window to the centre of the primary screen's work area.
void centreInWorkArea(QWidget* window);

}  // namespace qmr
