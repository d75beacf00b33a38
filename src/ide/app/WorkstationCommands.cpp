// Finding a command's handler by the name its command-table row gives.
#include "app/WorkstationCommands.h"

#include <map>
#include <variant>

#include "app/CommandTable.h"

namespace qmr {

namespace {

using W = WorkstationCommands;
using Member = std::variant<W::Command W::*, std::function<void(int)> W::*, std::function<void(bool)> W::*>;

// Builds the lookup from a command's spelt name to the member that holds its handler; each member
// is one of three kinds: one called with no argument, a std::function taking an int, or one taking
// a bool.
const std::map<std::string_view, Member>& members() {
    // The name is spelt by the member itself, so the two cannot drift apart.
#define QMR_COMMAND(name) {#name, &W::name}
    // As a function-local static, the map is built on the first call and shared by every later
    // one; its string_view keys point at the string literals made by `#name`, so they stay valid
    // for the whole program.
    static const std::map<std::string_view, Member> table = {
        QMR_COMMAND(ChooseAndOpenProject), QMR_COMMAND(OpenSampleProject), QMR_COMMAND(CloseProject),
        QMR_COMMAND(OpenHistoryProject),   QMR_COMMAND(NewProjectCommand), QMR_COMMAND(OpenProjectFolder),
        QMR_COMMAND(CloseWorkstation),     QMR_COMMAND(UndoEdit),          QMR_COMMAND(RedoEdit),
        QMR_COMMAND(CutSelection),         QMR_COMMAND(CopySelection),     QMR_COMMAND(PasteClipboard),
        QMR_COMMAND(OpenFindWindow), QMR_COMMAND(OpenFindInFiles),       QMR_COMMAND(CommentSelection),  QMR_COMMAND(UncommentSelection),
        QMR_COMMAND(InsertLocal),          QMR_COMMAND(InsertMember),      QMR_COMMAND(InsertFunctionBody),
        QMR_COMMAND(InsertCurrentTime),    QMR_COMMAND(IndentLine),        QMR_COMMAND(OutdentLine),
        QMR_COMMAND(PreviousBookmark),     QMR_COMMAND(NextBookmark),      QMR_COMMAND(SetWordWrap),
        QMR_COMMAND(NewDocument),          QMR_COMMAND(OpenDocument),      QMR_COMMAND(SavePage),
        QMR_COMMAND(SaveAllPages),         QMR_COMMAND(RenamePage),        QMR_COMMAND(ClosePage),
        QMR_COMMAND(StartDebug),           QMR_COMMAND(StopRun),           QMR_COMMAND(PublishCommand),
        QMR_COMMAND(NextOutputLocation),   QMR_COMMAND(PreviousOutputLocation),
        QMR_COMMAND(OpenLibraryViewer),    QMR_COMMAND(OpenBatchRename),   QMR_COMMAND(OpenColourPicker),
        QMR_COMMAND(OpenImageSlicer),      QMR_COMMAND(OpenImageConverter), QMR_COMMAND(LaunchParticleEditor),
        QMR_COMMAND(OpenWebSite),          QMR_COMMAND(AboutWindow),       QMR_COMMAND(SettingsDialog),
    };
#undef QMR_COMMAND
    return table;
}

}  // namespace

// Answers only whether the name is in the table, whether or not a handler has been put in that
// member.
bool WorkstationCommands::knows(std::string_view name) { return members().count(name) != 0; }

bool WorkstationCommands::has(std::string_view name) const {
    auto it = members().find(name);
    if (it == members().end()) return false;
    // std::visit applies the same lambda to whichever kind of member the name maps to, using that
    // member's own conversion to bool, so a member without a routine counts as absent.
    return std::visit([this](auto member) { return static_cast<bool>(this->*member); }, it->second);
}

// An unknown row name does nothing, as does a known member without a routine.
void WorkstationCommands::run(const CommandRow& row, bool checked) const {
    auto it = members().find(row.name);
    if (it == members().end()) return;
    const Member& member = it->second;
    // The member's kind decides the argument: a plain member is called bare, a numbered one gets
    // `row.argument`, and a toggled one gets `checked`.
    if (auto plain = std::get_if<Command W::*>(&member)) {
        if (this->**plain) (this->**plain)();
    } else if (auto numbered = std::get_if<std::function<void(int)> W::*>(&member)) {
        if (this->**numbered) (this->**numbered)(row.argument);
    } else if (auto toggled = std::get_if<std::function<void(bool)> W::*>(&member)) {
        if (this->**toggled) (this->**toggled)(checked);
    }
}

}  // namespace qmr
