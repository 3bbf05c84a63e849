// A node seen by every connection: its table of connection states as the
// connections come and go in the order they came, which is how a server's
// clients mostly leave. The time per state must not grow with their number.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "vornet/src/vornet_node_state_table.h"

namespace {

using Vornet_Private::NodeConnState;
using Vornet_Private::NodeStateTable;

void BM_NodeStatesComeAndGoOldestFirst(benchmark::State& state)
{
    const auto count = uint32_t(state.range(0));
    // The table keeps the pointers only.
    static char place;
    auto* standIn = reinterpret_cast<NodeConnState*>(&place);
    NodeStateTable table;
    uint32_t firstId = 1;
    for (auto _ : state) {
        for (uint32_t id = firstId; id < firstId + count; ++id) table.insert(id, standIn);
        for (uint32_t id = firstId; id < firstId + count; ++id) table.remove(id);
        // Connection ids are never reused.
        firstId += count;
    }
    state.counters["per_state"] = benchmark::Counter(double(count), benchmark::Counter::kIsIterationInvariantRate |
                                                                        benchmark::Counter::kInvert);
}
BENCHMARK(BM_NodeStatesComeAndGoOldestFirst)->Arg(500)->Arg(2000)->Arg(8000)->Arg(32000);

// A steady count of connections, the oldest leaving as a new one comes, at
// counts that fill the table's storage exactly.
void BM_NodeStatesTurnOverAtASteadyCount(benchmark::State& state)
{
    const auto count = uint32_t(state.range(0));
    static char place;
    auto* standIn = reinterpret_cast<NodeConnState*>(&place);
    NodeStateTable table;
    for (uint32_t id = 1; id <= count; ++id) table.insert(id, standIn);
    uint32_t oldest = 1;
    for (auto _ : state) {
        table.remove(oldest);
        table.insert(oldest + count, standIn);
        ++oldest;
    }
}
BENCHMARK(BM_NodeStatesTurnOverAtASteadyCount)->Arg(512)->Arg(2048)->Arg(8192)->Arg(32768);

}  // namespace
