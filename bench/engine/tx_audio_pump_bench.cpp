// Transmit synthesis per mode: a whole transmission through the pump, in samples per second
// and as a multiple of real time (11025 samples/s).
#include <benchmark/benchmark.h>

#include <memory>
#include <string_view>

#include "bench/harness/tx_harness.h"
#include "bench/harness/tx_setup.h"
#include "engine/engine.h"
#include "engine/mode_number.h"

namespace vestrel {
namespace {

// One engine is built for the whole run and the same transmission is sent once per iteration, so
// the timing covers the pump's synthesis and the device's draining, not engine construction. The
// centre is 1700 Hz and reverse is off.
void Transmission(benchmark::State& state, int32_t mode, double baud, int shift) {
  harness::NullEngineWindow window;
  harness::NullRxSink rx;
  auto engine = std::make_unique<TEngine>(window, rx);
  SetTxModeForHarness(*engine, mode, baud, 1700, shift, false);
  harness::HarnessPlayback device(engine->txBuffers, nullptr);
  TxPumpLinks links;
  links.sound = &device;
  engine->txPump.Connect(links);
  constexpr std::string_view kText = "CQ CQ CQ DE TEST TEST TEST THE QUICK BROWN FOX 0123456789 PSE K ";
  for (auto _ : state) {
    device.OpenSoundOutput();  // the end of transmission closes it
    engine->tx.TxState = 1;
    // Four passes of the 64-character text, plus kTxEnd, queue 257 symbols per transmission.
    for (int r = 0; r < 4; ++r) {
      for (unsigned char c : kText) engine->TxQueue.QueueTxSymbol(c);
    }
    engine->TxQueue.QueueTxSymbol(kTxEnd);
    // The pump and PlayAll alternate until TxState is back at 0.
    while (engine->tx.TxState != 0) {
      engine->txPump.PumpTxAudio();
      device.PlayAll();
    }
  }
  // device.samples grows over every iteration. As a rate counter it is divided by the run's time,
  // so dividing it by 11025 first gives seconds of audio per second.
  state.counters["samples_per_second"] =
      benchmark::Counter(static_cast<double>(device.samples), benchmark::Counter::kIsRate);
  state.counters["x_realtime"] =
      benchmark::Counter(static_cast<double>(device.samples) / 11025.0, benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(Transmission, rtty_45, kModeRtty, 45.0, 170)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Transmission, ascii7_110, kModeAscii7, 110.0, 425)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Transmission, ascii8_1200, kModeAscii8, 1200.0, 1000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Transmission, amtor_fec_100, kModeAmtorFec, 100.0, 170)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Transmission, bpsk31, kModeBpsk31, 45.0, 170)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Transmission, qpsk63, kModeQpsk63, 45.0, 170)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vestrel
