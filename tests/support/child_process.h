#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace test_support {

/// A program run in a process of its own beside the test, killed with the object if still running.
class ChildProcess {
  public:
    ChildProcess() = default;
    ~ChildProcess() { Kill(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    /// Starts `args` (the program first) with its output and errors appended to `log`, or thrown
    /// away when `log` is empty; whether it started.
    bool Start(std::vector<std::string> args, const std::filesystem::path& log = {}) {
        Kill();
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const std::string out = log.empty() ? "/dev/null" : log.string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                         0600);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        return pid_ != 0;
    }
    bool running() const { return pid_ != 0; }
    pid_t pid() const { return pid_; }

    /// Asks the program to end, as a system shutting down would (SIGTERM), and kills it when it has
    /// not ended within `grace`; its exit code, or -1 when it did not exit by itself.
    int Stop(std::chrono::milliseconds grace = std::chrono::seconds(5)) {
        if (!pid_)
            return -1;
        ::kill(pid_, SIGTERM);
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + grace;
        pid_t ended = 0;
        while ((ended = ::waitpid(pid_, &status, WNOHANG)) == 0 &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (ended == 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
        }
        pid_ = 0;
        return ended != 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    /// Kills the program with SIGKILL; whether it was still running and died of it.
    bool Kill() {
        if (!pid_)
            return false;
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = 0;
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

  private:
    pid_t pid_ = 0;
};

}  // namespace test_support
