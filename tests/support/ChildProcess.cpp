/*
 * Starts a program with its output led into pipes, gathers what it prints and turns its end into
 * one exit number. The constructor prepares the pipes, arguments and environment and spawns the
 * child; Wait then drains both pipes, kills the child if the time runs out, and reaps it. The
 * destructor does the killing and reaping when Wait was not called. A descriptor or process id of
 * -1 means there is nothing left to close or reap, and the cleanup code relies on that.
 */
#include "tests/support/ChildProcess.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace pelmora::testsupport {

namespace {

// One limit for the whole collection of output, not for each wait.
constexpr auto kChildTimeLimit = std::chrono::minutes(2);

// Reads errno, so it must be called before anything else can change it.
[[noreturn]] void Fail(const std::string& what)
{
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

// Setting -1 makes a second call harmless and takes the descriptor out of the poll loop.
void CloseHandle(int& handle)
{
    if (handle >= 0)
        close(handle);
    handle = -1;
}

// Both ends of a pipe, each closed unless handed over.
struct TPipe {
    int Read = -1;
    int Write = -1;
    TPipe()
    {
        int ends[2];
        // Close-on-exec keeps these ends out of spawned programs; a stray copy of a write end
        // would hold back the end of output. The copies dup2 makes in the child do not carry the
        // flag.
        if (pipe2(ends, O_CLOEXEC) != 0)
            Fail("pipe2");
        Read = ends[0];
        Write = ends[1];
    }
    ~TPipe()
    {
        CloseHandle(Read);
        CloseHandle(Write);
    }
    TPipe(const TPipe&) = delete;
    TPipe& operator=(const TPipe&) = delete;
};

// Frees the action list on every way out, including a failed spawn.
struct TSpawnActions {
    posix_spawn_file_actions_t Actions;
    TSpawnActions() { posix_spawn_file_actions_init(&Actions); }
    ~TSpawnActions() { posix_spawn_file_actions_destroy(&Actions); }
    TSpawnActions(const TSpawnActions&) = delete;
    TSpawnActions& operator=(const TSpawnActions&) = delete;
};

// Our environment with the given variables set (replacing ours of the same name).
std::vector<std::string> MergedEnvironment(const TEnvironment& overrides)
{
    std::vector<std::string> merged;
    for (char** entry = environ; *entry; ++entry) {
        std::string line(*entry);
        bool replaced = false;
        // The comparison includes the equals sign, so overriding PATH leaves a variable such as
        // PATH_X alone.
        for (const auto& [name, value] : overrides)
            replaced = replaced || line.compare(0, name.size() + 1, name + "=") == 0;
        if (!replaced)
            merged.push_back(std::move(line));
    }
    for (const auto& [name, value] : overrides)
        merged.push_back(name + "=" + value);
    return merged;
}

// The pointers lead into the given strings, which must stay alive and unchanged until the spawn.
// The closing null ends the list, as argv and envp require.
std::vector<char*> PointersTo(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& text : strings)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Reads both descriptors to their end, closing each; false when the time limit ran out first.
bool CollectOutput(int& out, int& err, TProcessResult& result)
{
    const auto deadline = std::chrono::steady_clock::now() + kChildTimeLimit;
    while (out >= 0 || err >= 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        // Waiting on both at once keeps a child from blocking on one full pipe while the other is
        // read. poll skips a descriptor of -1, so a finished stream costs nothing.
        pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
        int ready = poll(fds, 2, int(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            Fail("poll");
        int* handles[2] = {&out, &err};
        std::string* sinks[2] = {&result.Out, &result.Err};
        for (int i = 0; i < 2; ++i) {
            // Tests for any event, not just POLLIN: a hang-up may come alone, and the read then
            // returns 0 and closes the stream.
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[65536];
            ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0)
                sinks[i]->append(buffer, size_t(got));
            else if (got == 0 || errno != EINTR)
                CloseHandle(*handles[i]);
        }
    }
    return true;
}

// A child ended by SIGKILL (9) gives 128 + 9 = 137.
int Reap(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            Fail("waitpid");
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

TChildProcess::TChildProcess(const std::string& program, const std::vector<std::string>& args,
                             const TEnvironment& env, TCapture capture)
{
    TPipe out;
    TPipe err;
    TSpawnActions spawn;
    posix_spawn_file_actions_addopen(&spawn.Actions, 0, "/dev/null", O_RDONLY, 0);
    // In this mode no one in the child writes to the out pipe, so FOut reaches its end as soon as
    // the constructor has closed the write end. The err pipe behaves the same way under Together.
    if (capture == TCapture::StdoutToDevFull)
        posix_spawn_file_actions_addopen(&spawn.Actions, 1, "/dev/full", O_WRONLY, 0);
    else
        posix_spawn_file_actions_adddup2(&spawn.Actions, out.Write, 1);
    posix_spawn_file_actions_adddup2(&spawn.Actions,
                                     capture == TCapture::Together ? out.Write : err.Write, 2);

    std::vector<std::string> argvStrings{program};
    argvStrings.insert(argvStrings.end(), args.begin(), args.end());
    std::vector<std::string> envStrings = MergedEnvironment(env);
    std::vector<char*> argv = PointersTo(argvStrings);
    std::vector<char*> envp = PointersTo(envStrings);

    int spawned = posix_spawn(&FPid, program.c_str(), &spawn.Actions, nullptr, argv.data(),
                              envp.data());
    if (spawned != 0) {
        // posix_spawn returns its error instead of setting errno, which Fail reads.
        errno = spawned;
        Fail("posix_spawn " + program);
    }
    // Only the read ends are kept. The write ends close as the pipes go out of scope; if they
    // stayed open here, CollectOutput would wait until its time limit.
    FOut = std::exchange(out.Read, -1);
    FErr = std::exchange(err.Read, -1);
}

TChildProcess::~TChildProcess()
{
    CloseHandle(FOut);
    CloseHandle(FErr);
    if (FPid > 0) {
        // Killing comes first, or waitpid could block on a child that keeps running.
        kill(FPid, SIGKILL);
        int status = 0;
        while (waitpid(FPid, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

void TChildProcess::Signal(int signal) const
{
    if (FPid > 0 && kill(FPid, signal) != 0)
        Fail("kill");
}

TProcessResult TChildProcess::Wait()
{
    TProcessResult result;
    if (!CollectOutput(FOut, FErr, result)) {
        kill(FPid, SIGKILL);
        result.Err += "\n[killed: the child ran past the time limit]\n";
    }
    CloseHandle(FOut);
    CloseHandle(FErr);
    // FPid is cleared so that the destructor cannot signal a process that has since been given the
    // same id.
    result.ExitCode = Reap(std::exchange(FPid, -1));
    return result;
}

TProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                          const TEnvironment& env, TCapture capture)
{
    return TChildProcess(program, args, env, capture).Wait();
}

} // namespace pelmora::testsupport
