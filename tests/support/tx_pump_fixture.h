#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/engine.h"
#include "support/fake_engine_window.h"
#include "support/fake_rx_sink.h"
#include "support/fake_tx_links.h"

namespace vestrel::test {

// An engine of its own with every fake connected, for a test that runs a table of cases.
struct FreshEngine {
  FreshEngine() { engine->txPump.Connect(links.Links()); }
  FakeEngineWindow window;
  FakeRxSink sink;
  std::unique_ptr<TEngine> engine = std::make_unique<TEngine>(window, sink);
  FakeTxLinks links{engine->txBuffers};
};

// A transmitting engine keyed on the fake playback device, PTT on, with every fake connected.
class TxPumpFixture : public ::testing::Test {
 protected:
  TxPumpFixture() {
    engine->txPump.Connect(links.Links());
    links.sound.OpenSoundOutput();
    links.ptt.SetPtt(true);
    engine->tx.TxActive = true;
  }

  // What the transmit switch queues: two LTRS, the text, LTRS and the end code.
  void Start(std::string_view text, bool end = true) { StartTransmission(*engine, text, end); }

  void Pump() { engine->txPump.PumpTxAudio(); }

  // Plays buffer after buffer until the transmission has ended; false if it never does.
  bool PlayToEnd(size_t maxBuffers = 100000) {
    Pump();
    while (engine->tx.TxState != 0) {
      if (!links.sound.Complete() || links.sound.completed > maxBuffers) return false;
      Pump();
    }
    return true;
  }

  std::string Echo() {
    std::string s;
    int32_t c;
    while (engine->SentEcho.Take(c)) s.push_back(static_cast<char>(c));
    return s;
  }

  FakeEngineWindow window;
  FakeRxSink sink;
  std::unique_ptr<TEngine> engine = std::make_unique<TEngine>(window, sink);
  FakeTxLinks links{engine->txBuffers};
};

}  // namespace vestrel::test
