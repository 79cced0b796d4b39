// The start-stop transmitter's FSK characters alone, one after another into one buffer:
// samples per second and a multiple of real time (11025 samples/s).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/harness/null_engine_window.h"
#include "engine/engine.h"
#include "engine/mode_number.h"

namespace vestrel {
namespace {

void SynthFsk(benchmark::State& state, int32_t mode, int32_t samplesPerBitMilli) {
  harness::NullEngineWindow window;
  harness::NullRxSink rx;
  auto engine = std::make_unique<TEngine>(window, rx);
  engine->params.Mode = mode;
  engine->params.TxSamplesPerBitMilli = samplesPerBitMilli;
  const TRttyTransmitter& tx = engine->rttyTx;
  std::vector<int16_t> out(engine->synth.MaxSymbolSamples());
  uint32_t phase = 0;
  int64_t samples = 0;
  int code = 0;
  for (auto _ : state) {
    samples += tx.SynthFskChar(code, out.data(), phase);
    code = (code + 7) & 31;
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["samples_per_second"] =
      benchmark::Counter(static_cast<double>(samples), benchmark::Counter::kIsRate);
  state.counters["x_realtime"] =
      benchmark::Counter(static_cast<double>(samples) / 11025.0, benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(SynthFsk, rtty_45, kModeRtty, 242574);
BENCHMARK_CAPTURE(SynthFsk, ascii8_1200, kModeAscii8, 9188);

}  // namespace
}  // namespace vestrel
