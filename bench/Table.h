// The one table the benchmark prints: every figure, its ratio to pugixml, memory and scaling.
#pragma once

#include "bench/Isolated.h"
#include "bench/Throughput.h"

namespace pelmora::bench {

void PrintTable(const TResults& results, const TChildMeasurements& children);
// Each of the engine's targets with the figure this run reached; a printout, not a test.
void PrintTargets(const TResults& results, const TChildMeasurements& children);

} // namespace pelmora::bench
