// Clocks and resident-memory readings shared by the benchmark's programs.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace pelmora::bench {

inline double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A "Vm..." figure of /proc/self/status in KiB (VmHWM: peak resident, VmRSS: resident now),
// or -1. Unlike getrusage's ru_maxrss, these belong to this program alone: the kernel carries
// the high-water mark of the image a process replaced into ru_maxrss, so a child started by a
// large parent would report the parent's peak.
inline int64_t ProcStatusKiB(const char* field)
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return -1;
    char line[256];
    int64_t value = -1;
    const size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, field, length) == 0 && line[length] == ':')
            value = std::strtoll(line + length + 1, nullptr, 10);
    std::fclose(status);
    return value;
}

// The peak resident memory of this process image so far, in KiB.
inline int64_t PeakResidentKiB() { return ProcStatusKiB("VmHWM"); }

// The resident memory now, in KiB.
inline int64_t ResidentKiB() { return ProcStatusKiB("VmRSS"); }

// getrusage's peak, in KiB (see ProcStatusKiB for why it can exceed PeakResidentKiB).
inline int64_t RusagePeakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

inline double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace pelmora::bench
