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

void BM_LogLineDropped(benchmark::State& state)
{
    Vornet library(ignoreLine);
    library.setLogLevel(1);
    int i = 0;
    for (auto _ : state) Vornet_Private::logMessage(Vornet_Private::LogVerbose, "dropped packet %d", ++i);
}
BENCHMARK(BM_LogLineDropped);

void BM_LogLineCounted(benchmark::State& state)
{
    Vornet library(ignoreLine);
    library.setLogLevel(2);
    int i = 0;
    for (auto _ : state) Vornet_Private::logMessage(Vornet_Private::LogVerbose, "dropped packet %d", ++i);
}
BENCHMARK(BM_LogLineCounted);

}  // namespace
