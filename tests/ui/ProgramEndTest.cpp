// Guards the designer program's ending when it is asked to end by a signal: it must leave its
// event loop and exit normally (releasing its link), not die where it stands.
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Whether the process has a handler of its own for the signal (from /proc/<pid>/status).
bool CatchesSignal(pid_t pid, int number)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (number - 1)) & 1;
    return false;
}

// Waits up to `limit` for the child to end; -1 when it did not.
int WaitForExit(pid_t pid, std::chrono::seconds limit, int& status)
{
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return 0;
        std::this_thread::sleep_for(20ms);
    }
    return -1;
}

}  // namespace

TEST(ProgramEnd, TermAndIntEndTheDesignerNormally)
{
    const std::string program = std::string(KORVALIN_PROGRAM_DIR) + "/Korvalin";
    auto home = std::filesystem::temp_directory_path() / ("kv_end_" + std::to_string(::getpid()));
    std::filesystem::create_directories(home);
    for (int number : {SIGTERM, SIGINT}) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            ::setenv("XDG_CONFIG_HOME", home.c_str(), 1);
            ::setenv("XDG_STATE_HOME", home.c_str(), 1);
            ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        auto end = std::chrono::steady_clock::now() + 60s;
        while (!CatchesSignal(pid, number) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(20ms);
        ASSERT_TRUE(CatchesSignal(pid, number)) << "the designer never took over signal " << number;
        std::this_thread::sleep_for(200ms);  // into the event loop or on its way there
        ASSERT_EQ(::kill(pid, number), 0);
        int status = 0;
        if (WaitForExit(pid, 60s, status) != 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            FAIL() << "the designer did not end after signal " << number;
        }
        EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        if (WIFEXITED(status)) {
            EXPECT_EQ(WEXITSTATUS(status), 0);
        }
    }
    std::filesystem::remove_all(home);
}
