/*
 * Starts a program as a separate process, gathers what it prints and how it ends, and returns both
 * as a TChildResult. RunChild empties the child's standard output through a pipe while it checks
 * for the exit, kills the child past the time limit, and then has ParseLines split the text into
 * keys and values. Number and Outcome interpret that record afterwards. A child that cannot be
 * started shows as Started being false, not as an exception.
 */
#include "bench/Children.h"

#include "bench/Measure.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace pelmora::bench {

// The fallback covers only a missing key; a value that is not a number comes back as 0 from
// strtod.
double TChildResult::Number(const std::string& key, double fallback) const
{
    const auto found = Values.find(key);
    return found == Values.end() ? fallback : std::strtod(found->second.c_str(), nullptr);
}

// The order of the tests matters: a timed-out child has neither Signal nor ExitCode filled in, and
// a reported "error" line says more than the exit code, so it is looked at first.
std::string TChildResult::Outcome() const
{
    if (!Started)
        return "could not start";
    if (TimedOut)
        return "over the limit";
    if (Signal != 0) {
        std::string name = sigdescr_np(Signal) ? sigdescr_np(Signal) : "signal";
        return "CRASH (" + name + ")";
    }
    const auto error = Values.find("error");
    if (error != Values.end())
        return "raises: " + error->second;
    if (ExitCode != 0)
        return "exit " + std::to_string(ExitCode);
    return "ok";
}

namespace {

struct TPipe {
    int Fd[2] = {-1, -1};
    ~TPipe()
    {
        for (int fd : Fd)
            if (fd >= 0)
                ::close(fd);
    }
};

void ParseLines(const std::string& output, TChildResult& result)
{
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        result.Lines.push_back(line);
        // Splits at the first blank only, so "error out of memory" stores "out of memory" under
        // "error". A line without a blank is kept in Lines alone.
        const auto blank = line.find(' ');
        if (blank != std::string::npos)
            result.Values[line.substr(0, blank)] = line.substr(blank + 1);
    }
}

} // namespace

TChildResult RunChild(const std::string& program, const std::vector<std::string>& args,
                      double timeoutSeconds)
{
    TChildResult result;
    TPipe pipe;
    if (::pipe2(pipe.Fd, O_CLOEXEC) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe.Fd[1], STDOUT_FILENO);
    std::vector<std::string> argvStrings{program};
    argvStrings.insert(argvStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : argvStrings)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    const int spawned =
        posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe.Fd[1]);
    // Marks the write end as closed so that ~TPipe does not close it again. The parent must give
    // it up, or the last read loop would never see end of file.
    pipe.Fd[1] = -1;
    if (spawned != 0)
        return result;
    result.Started = true;

    std::string output;
    int status = 0;
    bool exited = false;
    while (!exited) {
        pollfd readable{pipe.Fd[0], POLLIN, 0};
        // Reading while the child runs keeps a full pipe from blocking it. The 20 ms wait also
        // bounds how late an exit or the time limit is noticed.
        if (::poll(&readable, 1, 20) > 0) {
            char buffer[4096];
            const ssize_t got = ::read(pipe.Fd[0], buffer, sizeof buffer);
            if (got > 0)
                output.append(buffer, size_t(got));
        }
        exited = ::waitpid(pid, &status, WNOHANG) == pid;
        if (!exited && SecondsSince(start) > timeoutSeconds) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            result.TimedOut = true;
            exited = true;
        }
    }
    result.Seconds = SecondsSince(start);
    // The child may have written more between the last read and its exit, and that is still in the
    // pipe.
    char buffer[4096];
    for (ssize_t got; (got = ::read(pipe.Fd[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, size_t(got));
    if (!result.TimedOut) {
        if (WIFSIGNALED(status))
            result.Signal = WTERMSIG(status);
        else if (WIFEXITED(status))
            result.ExitCode = WEXITSTATUS(status);
    }
    ParseLines(output, result);
    return result;
}

} // namespace pelmora::bench
