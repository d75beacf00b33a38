// Subcommand dispatch for the headless command line.
#include "cli/CommandLine.h"

#include <algorithm>
#include <cstdint>
#include <functional>

#include "app/AppState.h"
#include "app/ProgramVersion.h"
#include "cli/Commands.h"
#include "cli/DebugConsole.h"
#include "project/ProjectArgument.h"
#include "shared/Files.h"

namespace qmr::cli {
namespace {

using Handler = std::function<int(AppState&, const Args&, std::ostream&, std::ostream&)>;

// Each subcommand takes the part of the state it uses; these hand it that part.
Handler withNothing(int (*run)(const Args&, std::ostream&, std::ostream&)) {
    // The state is ignored, so subcommands that read only their operands fit the same Handler
    // signature as the others.
    return [run](AppState&, const Args& operands, std::ostream& out, std::ostream& err) {
        return run(operands, out, err);
    };
}
Handler withProgramFolder(int (*run)(const std::string&, const Args&, std::ostream&, std::ostream&)) {
    // state.ProgramFolder is read at call time, not when the table is built.
    return [run](AppState& state, const Args& operands, std::ostream& out, std::ostream& err) {
        return run(state.ProgramFolder, operands, out, err);
    };
}
Handler withPatterns(int (*run)(SharedPatterns&, const Args&, std::ostream&, std::ostream&)) {
    return [run](AppState& state, const Args& operands, std::ostream& out, std::ostream& err) {
        return run(state.patterns, operands, out, err);
    };
}
Handler withProjectTools(int (*run)(ProjectTools&, const Args&, std::ostream&, std::ostream&)) {
    return [run](AppState& state, const Args& operands, std::ostream& out, std::ostream& err) {
        // A new ProjectTools is made for each call. It binds references to the state's folder, to
        // the state itself as the engine, and to its patterns, so it must not outlive `state`.
        ProjectTools tools{state.ProgramFolder, state, state.patterns};
        return run(tools, operands, out, err);
    };
}

/// One subcommand: its words, how many operands it takes and what runs it.
struct Command {
    // The words must match the leading arguments in order. The first word is the group that the
    // "unknown action" listing uses.
    std::vector<std::string> words;  ///< "lib", "info"
    std::string usage;               ///< operands and options as shown in the usage line
    // These are inclusive bounds on the arguments left after the words. For example, `new` takes 3
    // or 4, and `run` has no upper limit (SIZE_MAX).
    std::size_t minOperands = 0;
    std::size_t maxOperands = 0;
    Handler handler;                 ///< empty while the subcommand is not built
};

const std::vector<Command>& commands() {
    // The table is built once, on the first call. Its order sets the order of the help and group
    // listings, because matching picks the longest word sequence, not the first row.
    static const std::vector<Command> table = {
        {{"new"}, "game|library PARENT NAME [--force]", 3, 4, withProgramFolder(runNew)},
        {{"check"}, "PROJECT", 1, 1, withProjectTools(runCheck)},
        {{"run"}, "PROJECT [--frames N] [--timeout SECONDS] [--debug] [--break FILE:LINE ...] [-- ARGUMENT ...]",
         1, SIZE_MAX, withProjectTools(runRun)},
        {{"publish"}, "PROJECT [-o FILE.qlb]", 1, 3, withProjectTools(runPublish)},
        {{"lib", "info"}, "FILE.qlb", 1, 1, withPatterns(runLibInfo)},
        {{"lib", "unpack"}, "FILE.qlb", 1, 1, withNothing(runLibUnpack)},
        {{"lib", "pack"}, "SOURCE.lua -o FILE.qlb", 3, 3, withNothing(runLibPack)},
        {{"res", "list"}, "FILE", 1, 1, withNothing(runResList)},
        {{"convert"}, kConvertUsage, 2, 4, withNothing(runConvert)},
        {{"demo"}, "", 0, 0, runDemo},
    };
    return table;
}

// For example, {"lib","info"} with "FILE.qlb" gives "quillmoor lib info FILE.qlb". An empty usage,
// as for demo, adds no trailing space.
std::string usageOf(const Command& c) {
    std::string line = "quillmoor";
    for (const auto& w : c.words) line += " " + w;
    return c.usage.empty() ? line : line + " " + c.usage;
}

}  // namespace

bool looksLikePath(const std::string& arg) {
    // Options are never paths. The string tests run first, so the disk lookups at the end run only
    // when all of them fail.
    if (arg.empty() || arg.starts_with("-")) return false;
    return arg.find('/') != std::string::npos || arg.starts_with(".") || arg.starts_with("~") ||
           arg.ends_with(kProjectFileName) || isDirectory(arg) || isRegularFile(arg);
}

// An empty result from projectArgument means no argument names a project to open, so any arguments
// go to the command line.
bool wantsCommandLine(int argc, char** argv) { return argc > 1 && projectArgument(argc, argv).empty(); }

std::string helpText() {
    std::string text =
        "Quillmoor (墨羽) beta 2 — a workstation for 2D games in a Chinese-keyword Lua.\n"
        "\n"
        "Without arguments the program opens its window (the workstation, or the toolbox\n"
        "when \"工具模式\" is \"1\" in Config.ini). With a subcommand it works headless:\n"
        "\n";
    // Each table row adds one indented usage line, in table order.
    for (const auto& c : commands()) text += "  " + usageOf(c) + "\n";
    text +=
        "  quillmoor --help | --version\n"
        "\n"
        "run --break FILE:LINE[#HITS][ CONDITION] stops the game at that line of a project script\n"
        "(repeatable; from the HITS-th hit on; only where CONDITION holds), --debug at a runtime\n"
        "error only; at a stop, commands come from standard input: " + std::string(kDebugCommands) + ".\n"
        "\n"
        "Exit status: 0 success, 1 failure, 2 bad usage.\n";
    return text;
}

int runCommandLine(AppState& state, const Args& args, std::ostream& out, std::ostream& err) {
    // With no arguments, only a pointer to --help is printed, as a usage error.
    if (args.empty()) {
        err << "usage: quillmoor --help\n";
        return kExitUsage;
    }
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        out << helpText();
        return kExitOk;
    }
    if (args[0] == "--version") {
        out << kProductName << "\n";
        return kExitOk;
    }
    // The longest matching word sequence names the subcommand.
    const Command* found = nullptr;
    // This tells a known group word with a wrong or missing action (for example `lib foo`) apart
    // from an unknown word.
    bool groupMatched = false;
    for (const auto& c : commands()) {
        if (c.words[0] != args[0]) continue;
        groupMatched = true;
        // A row matches when its words are a prefix of the arguments, and a longer match replaces
        // a shorter one. For example, `lib info x` matches {"lib","info"} but not
        // {"lib","unpack"}.
        if (c.words.size() <= args.size() &&
            std::equal(c.words.begin(), c.words.end(), args.begin()) &&
            (!found || c.words.size() > found->words.size()))
            found = &c;
    }
    if (!found) {
        if (groupMatched) {
            err << "quillmoor: unknown or missing action for '" << args[0] << "'; usage:\n";
            for (const auto& c : commands())
                if (c.words[0] == args[0]) err << "  " << usageOf(c) << "\n";
        } else if (args.size() == 1 && looksLikePath(args[0])) {
            // `quillmoor FOLDER` opens a project; this one is not there.
            err << "quillmoor: 该工程不存在,请检查.. (" << args[0] << ")\n";
            // A single path-like argument that opens nothing is a failure (1), not bad usage. The
            // other unmatched cases return 2.
            return kExitFailure;
        } else {
            err << "quillmoor: unknown subcommand '" << args[0] << "'; see quillmoor --help\n";
        }
        return kExitUsage;
    }
    // The matched words are stripped off. For example, `lib pack a.lua -o b.qlb` leaves three
    // operands, which the 3..3 bounds accept.
    const Args operands(args.begin() + static_cast<long>(found->words.size()), args.end());
    // Options count as operands, so `publish P -o F` is three, the row's maximum.
    if (operands.size() < found->minOperands || operands.size() > found->maxOperands) {
        err << "usage: " << usageOf(*found) << "\n";
        return kExitUsage;
    }
    // A row with an empty handler reports that the subcommand is unavailable, as a failure rather
    // than a usage error.
    if (!found->handler) {
        std::string name;
        // The words are joined with single spaces, for example "lib info".
        for (const auto& w : found->words) name += (name.empty() ? "" : " ") + w;
        err << "quillmoor: '" << name << "' is not available in this build yet\n";
        return kExitFailure;
    }
    // The handler's status becomes the exit status.
    return found->handler(state, operands, out, err);
}

}  // namespace qmr::cli
