// Runs a program as a child process and collects what it printed and how it ended.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace pelmora::testsupport {

using TEnvironment = std::vector<std::pair<std::string, std::string>>;

struct TProcessResult {
    int ExitCode = -1; // the exit status, or 128 + the signal that ended the child
    std::string Out;
    std::string Err;
};

enum class TCapture {
    Apart,           // standard output and standard error each into its own pipe (Out, Err)
    Together,        // both into one pipe (Out), to see the order in which they arrive
    StdoutToDevFull, // standard output refuses every write; standard error into Err
};

// One child: program with args (argv[0] is program), standard input from /dev/null, the
// test's environment plus env (replacing variables of the same name). Started on
// construction; a child not waited for is killed when this goes.
class TChildProcess {
public:
    TChildProcess(const std::string& program, const std::vector<std::string>& args,
                  const TEnvironment& env = {}, TCapture capture = TCapture::Apart);
    ~TChildProcess();
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;

    pid_t Pid() const { return FPid; }
    void Signal(int signal) const;
    // Reads the output to its end and reaps the child; one still running after two minutes
    // is killed. Call once.
    TProcessResult Wait();

private:
    pid_t FPid = -1;
    int FOut = -1;
    int FErr = -1;
};

// Starts the program and waits for it.
TProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                          const TEnvironment& env = {}, TCapture capture = TCapture::Apart);

} // namespace pelmora::testsupport
