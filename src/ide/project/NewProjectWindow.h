// The new-project window "创建新工程": replaces the workstation until a project is chosen.
#pragma once

#include <functional>
#include <string>

#include "kit/Kit.h"

class QListWidget;
class QLineEdit;

namespace qmr {

struct ProgramConfig;
struct OpenProject;
class DialogService;

class NewProjectWindow : public kit::KitWindow {
    Q_OBJECT
public:
    NewProjectWindow(ProgramConfig& config, OpenProject& openProject, DialogService& dialogs);
    ~NewProjectWindow() override;

    /// "确定": checks the input and creates the project, then `openProject` runs with its folder.
    /// The wizard opens with "游戏项目" selected. A missing documents folder (the default
    /// path) is made; any failure is said in a message box and the window stays open
    /// with its fields as typed.
    void CreateProject();
    /// " ... ": chooses the folder the project goes in.
    void ChoosePath();

    /// Runs "打开工程".
    std::function<void()> chooseAndOpenProject = [] {};
    /// Opens the workstation and the new project in it.
    std::function<void(const std::string& folder)> openProject = [](const std::string&) {};
    /// Run when the window goes; the program ends unless a workstation took its place.
    std::function<void()> destroyed = [] {};
    /// The clock for the templates (tests give a fixed one).
    std::function<std::tm()> clock;

    QListWidget* typeList() const { return types_; }
    QLineEdit* nameBox() const { return name_; }
    QLineEdit* pathBox() const { return path_; }

private:
    ProgramConfig& config_;
    OpenProject& openProject_;
    DialogService& dialogs_;
    QListWidget* types_;
    QLineEdit* name_;
    QLineEdit* path_;
};

}  // namespace qmr
