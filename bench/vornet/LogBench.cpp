// The library's log as a busy peer makes it work: a line the level setting
// drops, and a line that comes again and again and is counted instead of
// written. Every line but a dropped one takes the log lock.
#include <benchmark/benchmark.h>

#include "vornet/src/vornet_log.h"
#include "vornet/vornet.h"

namespace {

void ignoreLine(const char*)
{
}

// At level 1 a verbose line is dropped before it is formatted; at level 2
// it is formatted and, repeated, only counted.
void BM_LogLine(benchmark::State& state)
{
    Vornet library(ignoreLine);
    library.setLogLevel(uint8_t(state.range(0)));
    int i = 0;
    for (auto _ : state) Vornet_Private::logMessage(Vornet_Private::LogVerbose, "dropped packet %d", ++i);
}
BENCHMARK(BM_LogLine)->ArgName("level")->Arg(1)->Arg(2);

}  // namespace
