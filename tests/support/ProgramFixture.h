// A started program in its own temporary program folder, for widget tests.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/Program.h"
#include "kit/DialogService.h"
#include "shared/Codec.h"
#include "support/TempProgramFolder.h"

namespace qmr::test {

/// Points HOME and XDG_CONFIG_HOME at "home" in `folder` while it lives, so that the
/// documents folder the program finds (and may create) is the test's own.
class TempHome {
public:
    explicit TempHome(const TempProgramFolder& folder) {
        for (std::size_t i = 0; i < 2; ++i) {
            const char* now = std::getenv(kNames[i]);
            saved_[i] = now ? std::optional<std::string>(now) : std::nullopt;
        }
        ::setenv("HOME", folder.file("home").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", folder.file("home/.config").c_str(), 1);
    }
    ~TempHome() {
        for (std::size_t i = 0; i < 2; ++i) {
            if (saved_[i]) ::setenv(kNames[i], saved_[i]->c_str(), 1);
            else ::unsetenv(kNames[i]);
        }
    }
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

private:
    static constexpr const char* kNames[2] = {"HOME", "XDG_CONFIG_HOME"};
    std::optional<std::string> saved_[2];
};

/// The control of `window` named `name`: the window itself or one of its widgets; nullptr when none is.
inline QWidget* controlNamed(QWidget* window, const QString& name) {
    if (window->objectName() == name) return window;
    return window->findChild<QWidget*>(name);
}

/// Writes "Config.ini" with section "配置" holding `config` (lines ended by CR LF),
/// then starts the program with scripted dialogs. Destroying the fixture never
/// ends the test program.
struct ProgramFixture {
    TempProgramFolder folder;
    TempHome home{folder};
    AppState state{folder.path()};
    ScriptedDialogService dialogs;
    std::unique_ptr<Program> program;

    explicit ProgramFixture(const std::string& config = "", bool start = true) {
        if (!config.empty()) folder.write("Config.ini", utf8ToGbk("[配置]\r\n" + config));
        program = std::make_unique<Program>(state, dialogs);
        program->EndProgram = [] {};
        if (start) program->StartUp();
        if (program->workstation()) program->workstation()->setLiveWindowFlag(false);
    }
    ~ProgramFixture() {
        if (program && program->workstation()) program->workstation()->setLiveWindowFlag(false);
        program.reset();
    }
    Workstation* w() const { return program->workstation(); }
    /// Copies the built engine and debug runner into the folder and makes its "lib" folder,
    /// so the program can check and run projects from there.
    void copyShippedEngine() const {
        namespace fs = std::filesystem;
        const fs::path shipped(QMR_PROGRAM_DIR);
        for (const char* file : {"libkel.so", "libkel2d.so", "qmr-runner"}) fs::copy_file(shipped / file, folder.file(file));
        fs::create_directories(folder.file("lib"));
    }
    /// Copies what publishing a game takes from the program folder: the published runner,
    /// the packer and the program's icon.
    void copyPublishingTools() const {
        namespace fs = std::filesystem;
        const fs::path shipped(QMR_PROGRAM_DIR);
        for (const char* file : {"qmr-published-runner", "qmr-pack"}) fs::copy_file(shipped / file, folder.file(file));
        fs::create_directories(folder.file("share"));
        for (const char* file : {"share/program.ico", "share/program.png"}) fs::copy_file(shipped / file, folder.file(file));
    }
    QString lastMessage() const {
        return dialogs.messages.empty() ? QString() : QString::fromStdString(dialogs.messages.back().text);
    }
};

}  // namespace qmr::test
