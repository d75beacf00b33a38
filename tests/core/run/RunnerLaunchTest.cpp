// The runner's program, arguments and environment as the command line and the workstation start it.
#include "run/RunnerLaunch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

namespace qmr {
namespace {

using V = std::vector<std::string>;

/// The value of `name` in `environment`; nullopt when it is not there.
std::optional<std::string> valueOf(const V& environment, const std::string& name) {
    // Matching "name=" as a prefix keeps QMR_ERRORS from matching a longer name; the value is
    // everything after that first '='. The test fails if a name appears twice.
    std::optional<std::string> found;
    for (const std::string& entry : environment)
        if (entry.rfind(name + "=", 0) == 0) {
            EXPECT_FALSE(found) << name << " is set twice";
            found = entry.substr(name.size() + 1);
        }
    return found;
}

// The inherited QMR_PARENT_PID is replaced by this process's id, and HOME is passed through
// unchanged.
TEST(RunnerLaunch, ProgramArgumentsAndEnvironment) {
    RunnerArguments arguments;
    arguments.entry = "/游戏/main.lua";
    arguments.projectFolder = "/游戏";
    arguments.gameArguments = {"第一"};
    const std::string pid = std::to_string(::getpid());
    const V inherited{"HOME=/家", "QMR_PARENT_PID=1", "QMR_ERRORS=zh", "LD_LIBRARY_PATH=/旧"};
    struct Case {
        const char* what;
        RunnerLaunchOptions options;
        std::string program;
        std::optional<std::string> frames, errors, libraryPath;
    };
    // Options are program folder, runner file, frame limit and English errors. With no runner file
    // the program is the folder's qmr-runner; a runner file outside the program folder puts the
    // program folder before the inherited LD_LIBRARY_PATH.
    const Case cases[] = {
        {"the command line: the program folder's runner, the inherited search path",
         {"/程序/", "", std::nullopt, false}, "/程序/qmr-runner", std::nullopt, "zh", "/旧"},
        {"a frame limit", {"/程序/", "", "120", false}, "/程序/qmr-runner", "120", "zh", "/旧"},
        {"English errors", {"/程序/", "", std::nullopt, true}, "/程序/qmr-runner", std::nullopt, "en", "/旧"},
        {"a runner file in the program folder finds the engine beside itself",
         {"/程序/", "/程序/ab3de.tmp", std::nullopt, false}, "/程序/ab3de.tmp", std::nullopt, "zh", "/旧"},
        {"a runner file elsewhere finds it through the search path",
         {"/程序/", "/run/quillmoor-1/ab3de.tmp", std::nullopt, false}, "/run/quillmoor-1/ab3de.tmp",
         std::nullopt, "zh", "/程序/:/旧"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RunnerLaunch launch = runnerLaunch(arguments, c.options, inherited);
        EXPECT_EQ(launch.program, c.program);
        EXPECT_EQ(launch.arguments, arguments.toList());
        EXPECT_EQ(valueOf(launch.environment, "QMR_PARENT_PID"), pid);
        EXPECT_EQ(valueOf(launch.environment, "QMR_FRAMES"), c.frames);
        EXPECT_EQ(valueOf(launch.environment, "QMR_ERRORS"), c.errors);
        EXPECT_EQ(valueOf(launch.environment, "LD_LIBRARY_PATH"), c.libraryPath);
        EXPECT_EQ(valueOf(launch.environment, "HOME"), "/家");
    }
}

// The inherited debug socket and wait flag are dropped; both are set only from the options.
TEST(RunnerLaunch, DebugChannel) {
    // A starter that is itself a debugged game's process does not hand on its own channel.
    const V inherited{"HOME=/家", "QMR_DEBUG_SOCKET=/旧/channel", "QMR_DEBUG_WAIT=1"};
    struct Case {
        const char* what;
        std::string socket;
        bool wait;
        std::optional<std::string> socketValue, waitValue;
    };
    // The wait flag is set to "1" only when a socket is also given.
    const Case cases[] = {
        {"no debugger", "", false, std::nullopt, std::nullopt},
        {"a debugger that sets breakpoints as the game runs", "/tmp/调试 1/channel", false, "/tmp/调试 1/channel",
         std::nullopt},
        {"a debugger with breakpoints before the entry script", "/tmp/d/channel", true, "/tmp/d/channel", "1"},
        {"waiting means nothing without a socket", "", true, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunnerLaunchOptions options;
        options.programFolder = "/程序/";
        options.debugSocket = c.socket;
        options.waitForBreakpoints = c.wait;
        const RunnerLaunch launch = runnerLaunch({}, options, inherited);
        EXPECT_EQ(valueOf(launch.environment, "QMR_DEBUG_SOCKET"), c.socketValue);
        EXPECT_EQ(valueOf(launch.environment, "QMR_DEBUG_WAIT"), c.waitValue);
        EXPECT_EQ(valueOf(launch.environment, "HOME"), "/家");
    }
}

// With no LD_LIBRARY_PATH inherited, the search path is the program folder alone, with no ':'
// after it.
TEST(RunnerLaunch, SearchPathWhenNoneIsInherited) {
    const RunnerLaunch launch = runnerLaunch({}, {"/程序/", "/别处/ab3de.tmp", std::nullopt, false}, {"HOME=/家"});
    EXPECT_EQ(valueOf(launch.environment, "LD_LIBRARY_PATH"), "/程序/");
}

// currentEnvironment reads this process's environment; a value that itself contains '=' comes back
// whole.
TEST(RunnerLaunch, CurrentEnvironmentIsThisProcesses) {
    ASSERT_EQ(::setenv("QMR_LAUNCH_TEST", "值=带等号", 1), 0);
    const V environment = currentEnvironment();
    ::unsetenv("QMR_LAUNCH_TEST");
    EXPECT_EQ(valueOf(environment, "QMR_LAUNCH_TEST"), "值=带等号");
}

}  // namespace
}  // namespace qmr
