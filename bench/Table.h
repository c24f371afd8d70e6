// The one table the benchmark prints: every figure, its ratio to pugixml, memory and scaling.
#pragma once

#include "bench/Isolated.h"
#include "bench/Throughput.h"

namespace pelmora::bench {

void PrintTable(const TResults& results, const TChildMeasurements& children);

} // namespace pelmora::bench
