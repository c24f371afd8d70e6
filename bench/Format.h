// How the benchmark's printouts write numbers.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace pelmora::bench {

// 1234567 as "1,234,567".
inline std::string Grouped(int64_t value)
{
    const std::string digits = std::to_string(value < 0 ? -value : value);
    std::string grouped = value < 0 ? "-" : "";
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

inline std::string Fixed(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

inline std::string Megabytes(uint64_t bytes) { return Fixed(double(bytes) / 1e6, 2) + " MB"; }

} // namespace pelmora::bench
