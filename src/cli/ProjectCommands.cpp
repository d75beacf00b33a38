// `quillmoor new game|library PARENT NAME [--force]`.
#include <ctime>

#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "project/NewProject.h"
#include "shared/Files.h"

namespace qmr::cli {

// --force counts anywhere among the operands. The other words must be exactly kind, parent and
// name, in that order.
int runNew(const std::string& programFolder, const Args& operands, std::ostream& out, std::ostream& err) {
    Args words;
    bool force = false;
    for (const std::string& a : operands) {
        if (a == "--force") force = true;
        else words.push_back(a);
    }
    if (words.size() != 3 || (words[0] != "game" && words[0] != "library")) {
        err << "usage: quillmoor new game|library PARENT NAME [--force]\n";
        return kExitUsage;
    }
    // The kind becomes 0 for game and 1 for library. The name is passed before the parent.
    NewProjectPlan plan = planNewProject(words[0] == "game" ? 0 : 1, words[2], words[1]);
    if (plan.outcome != NewProjectPlan::Ready) {
        err << "quillmoor: " << plan.message << "\n";
        return kExitFailure;
    }
    if (pathExists(plan.folder) && !force) {
        err << "quillmoor: " << plan.folder << " exists already (--force replaces it)\n";
        return kExitFailure;
    }
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::string message;
    // Forcing replaces the folder and also needs the program folder. A message is printed even on
    // success, and only `made` decides the exit status.
    const bool made = force ? replaceWithNewProject(plan, local, templateUserName(), programFolder, &message)
                            : writeNewProject(plan, local, templateUserName(), &message);
    if (!message.empty()) err << "quillmoor: " << message << "\n";
    if (!made) return kExitFailure;
    // On success, only the new folder's path goes to `out`.
    out << plan.folder << "\n";
    return kExitOk;
}

}  // namespace qmr::cli
