// The block viewer's hex text: the whole 512 KB data area and a 2 MB firmware, in process.
#include <benchmark/benchmark.h>

#include "core/hex_dump.h"
#include "sample_image.h"

namespace {

void BM_FillHexView(benchmark::State& state) {
  tolvarin::samples::SampleOptions o;
  o.firmware = state.range(0) > 524288;
  const std::string bytes = tolvarin::samples::MakeSampleImage(o).substr(0, state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(tolvarin::FillHexView(bytes));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FillHexView)->Arg(524288)->Arg(2097152)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
