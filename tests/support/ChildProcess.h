// Runs a program as a child process and collects what it printed and how it ended.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace pelmora::testsupport {

struct TProcessResult {
    int ExitCode = -1; // -1 when the child did not exit normally
    std::string Out;
    std::string Err;
};

// Runs program with args (argv[0] is program), standard input from /dev/null, the test's
// environment plus the given variables; a child still running after two minutes is killed.
TProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                          const std::vector<std::pair<std::string, std::string>>& env = {});

} // namespace pelmora::testsupport
