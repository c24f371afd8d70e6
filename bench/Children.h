// Runs the measuring child program, one measurement per process, with a time limit.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace pelmora::bench {

struct TChildResult {
    bool Started = false;
    bool TimedOut = false;
    int ExitCode = -1;   // when it exited
    int Signal = 0;      // when a signal ended it
    double Seconds = 0;  // wall time of the whole process
    std::map<std::string, std::string> Values;  // its "key value" lines; the last one wins
    std::vector<std::string> Lines;

    bool Succeeded() const { return Started && !TimedOut && Signal == 0 && ExitCode == 0; }
    double Number(const std::string& key, double fallback = -1) const;
    // A short account of how the run ended, for the table.
    std::string Outcome() const;
};

TChildResult RunChild(const std::string& program, const std::vector<std::string>& args,
                      double timeoutSeconds);

} // namespace pelmora::bench
