// Runner file places, leftovers and the signal line.
#include "run/RunnerFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "support/TempProgramFolder.h"

namespace qmr {
namespace {

// A runner file name is exactly five lowercase letters or digits followed by lowercase ".tmp".
TEST(RunnerFile, Names) {
    struct Case { const char* name; bool runner; };
    const Case cases[] = {
        {"ab3de.tmp", true}, {"00000.tmp", true}, {"abcd.tmp", false}, {"abcdef.tmp", false},
        {"Abcde.tmp", false}, {"ab-de.tmp", false}, {"abcde.tmp~", false}, {"abcde.TMP", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isRunnerFileName(c.name), c.runner) << c.name;
}

// Copies of /bin/sleep stand in for runner files, since a leftover must be executable.
TEST(RunnerFile, LeftoversGoButRunningRunnersAndOtherFilesStay) {
    test::TempProgramFolder dir;
    namespace fs = std::filesystem;
    auto executable = [&dir](const char* name) {
        fs::copy_file("/bin/sleep", dir.file(name));
        ::chmod(dir.file(name).c_str(), 0755);
    };
    executable("ab3de.tmp");   // left by a killed run
    executable("zz999.tmp");   // another workstation's game, still running
    dir.write("notes.tmp", "mine");
    dir.write("abcde.tmp", "not a program");  // a runner file is always executable
    // The child execs the runner-named copy with "30" so it is still running when the removal
    // happens.
    const pid_t running = ::fork();
    if (running == 0) {
        ::execl(dir.file("zz999.tmp").c_str(), "zz999.tmp", "30", nullptr);
        std::_Exit(127);
    }
    // The running one is busy only once exec has happened.
    for (int i = 0; i < 200 && ::access(("/proc/" + std::to_string(running) + "/exe").c_str(), F_OK) == 0; ++i) {
        if (fs::read_symlink("/proc/" + std::to_string(running) + "/exe").filename() == "zz999.tmp") break;
        ::usleep(10000);
    }
    // The removal runs while zz999.tmp is running; the child is killed and reaped only afterwards.
    const auto removed = removeLeftoverRunnerFiles(dir.path());
    ::kill(running, SIGKILL);
    ::waitpid(running, nullptr, 0);
    // Only ab3de.tmp goes: notes.tmp has no runner name, abcde.tmp is not executable, and
    // zz999.tmp is running.
    EXPECT_EQ(removed, std::vector<std::string>{dir.file("ab3de.tmp")});
    EXPECT_FALSE(fs::exists(dir.file("ab3de.tmp")));
    EXPECT_TRUE(fs::exists(dir.file("zz999.tmp")));
    EXPECT_TRUE(fs::exists(dir.file("notes.tmp")));
    EXPECT_TRUE(fs::exists(dir.file("abcde.tmp")));
}

// The placed file sits in the given folder under a runner name and is the same file as the runner,
// not a copy of it.
TEST(RunnerFile, PlacedAsASecondNameOfTheRunner) {
    test::TempProgramFolder dir;
    namespace fs = std::filesystem;
    dir.write("qmr-runner", "runner");
    std::string tried;
    const std::string file = placeRunnerFile(dir.path(), dir.file("qmr-runner"), tried);
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(fs::path(file).parent_path(), fs::path(dir.path()).parent_path());
    EXPECT_TRUE(isRunnerFileName(fs::path(file).filename().string())) << file;
    EXPECT_TRUE(fs::equivalent(file, dir.file("qmr-runner")));
    EXPECT_TRUE(tried.empty());

    // No runner program: neither a link nor a copy, and the path it tried is named.
    const std::string none = placeRunnerFile(dir.path(), dir.file("missing"), tried);
    EXPECT_TRUE(none.empty());
    EXPECT_TRUE(isRunnerFileName(fs::path(tried).filename().string())) << tried;
    EXPECT_FALSE(fs::exists(tried));
}

// A folder the user can write is used as it is.
TEST(RunnerFile, AProgramFolderTheUserCannotWriteSendsTheFileToTheRuntimeFolder) {
    test::TempProgramFolder dir;
    EXPECT_EQ(runnerFileFolder(dir.path()), dir.path());
    // Root writes anywhere: the case runs as an unprivileged user in a child.
    const pid_t child = ::fork();
    // The child unsets XDG_RUNTIME_DIR, so the fallback it checks is /tmp/quillmoor-<uid>/, which
    // must have mode 0700 and belong to the user.
    if (child == 0) {
        ::unsetenv("XDG_RUNTIME_DIR");
        // As root, the child drops to uid and gid 65534 and makes the folder 0755, which that user
        // cannot write; any other user makes it 0500.
        if (::geteuid() == 0) {
            ::chmod(dir.path().c_str(), 0755);
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) std::_Exit(3);
        } else {
            ::chmod(dir.path().c_str(), 0500);
        }
        const std::string expected = "/tmp/quillmoor-" + std::to_string(::getuid()) + "/";
        const std::string folder = runnerFileFolder(dir.path());
        struct stat st {};
        const bool ok = folder == expected && ::stat(folder.c_str(), &st) == 0 && (st.st_mode & 0777) == 0700 &&
                        st.st_uid == ::getuid();
        std::_Exit(ok ? 0 : 1);
    }
    // The parent restores 0700 so the temporary folder can be removed; exit code 3 means the child
    // could not drop to 65534.
    int status = 0;
    ::waitpid(child, &status, 0);
    ::chmod(dir.path().c_str(), 0700);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 3) GTEST_SKIP() << "no unprivileged user (65534) to run as";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(RunnerFile, SignalLine) {
    // The text names the signal and its number.
    EXPECT_EQ(signalEndText(SIGSEGV), "调试器被信号 SIGSEGV (11) 终止");
    EXPECT_EQ(signalEndText(SIGKILL), "调试器被信号 SIGKILL (9) 终止");
}

}  // namespace
}  // namespace qmr
