// Where the program runs and its settings file "Config.ini".
#pragma once

#include <string>
#include <string_view>

#include "settings/ProgramSettings.h"

namespace qmr {

inline constexpr const char* kMessageTitleText = "Qmr 程序提示！";

/// How the program runs for the whole of its run.
enum class StartMode { Workstation, Toolbox };

/// The program's folders, its settings and the file they are kept in.
struct ProgramConfig {
    /// `programFolder` is the folder of the running executable; a missing trailing "/" is added.
    explicit ProgramConfig(std::string programFolder);

    std::string ProgramFolder;    ///< ends with "/"
    std::string DocumentsFolder;  ///< "" until the workstation starts; stays "" in toolbox mode
    std::string MessageTitle;     ///< title of message boxes; "" in toolbox mode
    ProgramSettings settings;

    /// `ProgramFolder` + "Config.ini".
    std::string configPath() const { return ProgramFolder + kConfigFileName; }
    /// Reads a key of section "配置" of "Config.ini" ("" when missing).
    std::string readConfig(std::string_view key) const;
    /// Writes a key of section "配置" of "Config.ini"; false when the file could not be
    /// written, with the reason in `error` when given.
    bool writeConfig(std::string_view key, std::string_view value, std::string* error = nullptr) const;
};

/// The folder of the running executable, ending with "/".
std::string executableFolder();

/// The user's documents folder as the XDG user-dirs configuration names it
/// (`XDG_DOCUMENTS_DIR` in user-dirs.dirs), else `home` + "/Documents"; never created.
std::string documentsFolderFor(const std::string& home, const std::string& configHome);

/// `documentsFolderFor` with the HOME and XDG_CONFIG_HOME of the environment.
std::string userDocumentsFolder();

}  // namespace qmr
