// Looking commands up by name, for the shortcut table.
#include "app/WorkstationCommands.h"

#include <map>

namespace qmr {

const WorkstationCommands::Command* WorkstationCommands::byName(const std::string& name) const {
    const std::map<std::string, const Command*> table = {
        {"SavePage", &SavePage},
        {"SaveAllPages", &SaveAllPages},
        {"CommentSelection", &CommentSelection},
        {"UncommentSelection", &UncommentSelection},
        {"OutdentLine", &OutdentLine},
        {"IndentLine", &IndentLine},
        {"OpenFindWindow", &OpenFindWindow},
        {"InsertLocal", &InsertLocal},
        {"StartDebug", &StartDebug},
        {"StopRun", &StopRun},
        {"PublishCommand", &PublishCommand},
    };
    auto it = table.find(name);
    return it == table.end() ? nullptr : it->second;
}

}  // namespace qmr
