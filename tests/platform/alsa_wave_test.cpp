// ctest-labels: integration tsan
#include "platform/alsa_wave.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <thread>

#include "engine/engine.h"
#include "io/input_feed.h"
#include "io/sound_devices.h"
#include "support/alsa_test_config.h"
#include "support/fake_engine_window.h"
#include "support/fake_rx_sink.h"
#include "support/fake_sound_links.h"
#include "support/hang_limit.h"

namespace vestrel {
namespace {

namespace fs = std::filesystem;

// Turns `step` until `done` holds. The bound only keeps a broken backend from hanging the test
// (the file PCM runs far faster than real time).
template <class Done, class Step>
bool TurnUntil(Done done, Step step) {
  // The deadline is taken from the steady clock, so a change of wall-clock time neither cuts the
  // wait short nor stretches it.
  const auto deadline = std::chrono::steady_clock::now() + test::kHangLimit;
  while (!done()) {
    // The deadline is checked before each step, so no step runs after it. Giving up returns false
    // and leaves it to the caller to assert.
    if (std::chrono::steady_clock::now() > deadline) return false;
    step();
    // The 1 ms pause hands the processor to the backend's own thread between polls instead of
    // spinning on the condition.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Runs the GUI side of `devices` until `done` holds.
template <class Done>
bool RunGuiSideUntil(SoundDevices& devices, Done done) {
  return TurnUntil(done, [&] {
    // ProcessSoundInput runs only when the shared atomic count of filled capture buffers is above
    // zero. While nothing is full, the GUI side just waits, as it would between window messages.
    if (devices.capture.full.load() > 0) devices.ProcessSoundInput();
  });
}

// Returns n samples of a sine at an 11025 Hz sample rate, rounded to the nearest integer. The
// amplitude must stay within the int16 range. For example, hz 1000 at i = 11 gives a phase of
// 2π·1000·11/11025 ≈ 6.27 rad.
std::vector<int16_t> Tone(size_t n, double hz, double amplitude) {
  std::vector<int16_t> s(n);
  for (size_t i = 0; i < n; ++i)
    s[i] = static_cast<int16_t>(
        std::lround(amplitude * std::sin(2 * M_PI * hz * static_cast<double>(i) / 11025.0)));
  return s;
}

// Writes the samples headerless, two bytes each in host byte order, which is the layout the file
// PCM reads.
void WriteRaw(const fs::path& path, const std::vector<int16_t>& samples) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 2));
}

// An odd trailing byte is dropped by the division by 2, so a half-written sample never appears.
std::vector<int16_t> ReadRaw(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::vector<int16_t> s(bytes.size() / 2);
  std::memcpy(s.data(), bytes.data(), s.size() * 2);
  return s;
}

// The real backend over the test's own ALSA configuration; the receive chain and the window
// are recorded.
class AlsaWaveTest : public testing::Test {
 protected:
  // Writes the capture file first and then points the ALSA configuration at a PCM that reads
  // in.raw and writes out.raw. It has to run before any device is opened or listed.
  void UseFilePcm(const std::vector<int16_t>& input) {
    WriteRaw(dir.path() / "in.raw", input);
    test::AlsaTestConfig::Use(
        test::AlsaTestConfig::WriteFilePcm(dir.path(), dir.path() / "in.raw", OutPath()));
  }
  fs::path OutPath() const { return dir.path() / "out.raw"; }

  template <class Done>
  bool PumpUntil(Done done) {
    return RunGuiSideUntil(devices, done);
  }

  // Member order matters: window and rx are built before the engine that takes them, and devices
  // comes last so that everything it refers to outlives it.
  test::SoundTestDir dir;
  test::FakeEngineWindow window;
  test::FakeRxSink rx;
  TEngine engine{window, rx};
  AlsaWaveBackend backend;
  // The transmit buffers live on the heap and are handed to devices by reference. The tests fill
  // them directly, as the transmit pump would.
  std::unique_ptr<TxAudioBuffers> tx = std::make_unique<TxAudioBuffers>();
  test::RecordingReceiveInput input;
  test::RecordingMessageBox messages;
  test::RecordingTermination termination;
  // These are the devices under test; each test opens, pumps and closes them through the GUI-side
  // calls only.
  SoundDevices devices{engine.window, engine.tx, backend, *tx, input, messages, termination};
};

TEST_F(AlsaWaveTest, ToneFromTheCaptureFileArrivesInBlocksOf2048) {
  // Twelve blocks of 2048 samples make 24576 samples, and every one of them must arrive.
  constexpr size_t kBlocks = 12;
  const std::vector<int16_t> tone = Tone(kBlocks * 2048, 1000.0, 12000.0);
  UseFilePcm(tone);
  devices.OpenSoundInput();
  // On failure, the text of the last message box is streamed so the ALSA open error is visible.
  ASSERT_TRUE(devices.InputOpen()) << (messages.shown.empty() ? "" : messages.shown.back().second);
  ASSERT_TRUE(PumpUntil([&] { return input.blocks.size() >= kBlocks; }));
  // Closing before the checks stops the backend from appending to input.blocks while they are
  // read.
  devices.CloseSoundInput();
  EXPECT_TRUE(messages.shown.empty());
  for (size_t b = 0; b < kBlocks; ++b) {
    ASSERT_EQ(input.blocks[b].size(), 2048u);
    // Block b must equal tone samples b·2048 to b·2048+2047, so any lost, repeated or reordered
    // frame fails here with the block number.
    ASSERT_TRUE(std::equal(input.blocks[b].begin(), input.blocks[b].end(), tone.begin() + b * 2048)) << b;
  }
  EXPECT_GT(window.PostCount(WM_WAVEIN_DATA), 0);
  // After close, no capture buffer may still be queued with the device.
  EXPECT_EQ(devices.capture.queued.load(), 0u);
}

// Into the engine's block processor, as the program runs it. The file device runs faster than
// real time, so the backlog keeps the spectra from the display: the samples are counted on their
// way in, and the peak-held spectrum shows the tone at 1500 / (11025 / 2048) = 278.6 bins.
TEST_F(AlsaWaveTest, ToneReachesTheBlockProcessor) {
  // This wrapper counts the samples passing into the real InputFeed and forwards every call
  // unchanged.
  struct Counting final : ReceiveInput {
    explicit Counting(ReceiveInput& next) : next(next) {}
    void FeedInputBlock(const int16_t* samples, uint32_t count, int source) override {
      fed += count;
      next.FeedInputBlock(samples, count, source);
    }
    void ClearPeakHold() override { next.ClearPeakHold(); }
    void SetCaptureBuffersWaiting(uint32_t waiting) override { next.SetCaptureBuffersWaiting(waiting); }
    ReceiveInput& next;
    uint64_t fed = 0;
  };
  InputFeed feed(engine.rxBlocks);
  Counting counting(feed);
  // A second SoundDevices over the same backend feeds the counting chain; the fixture's devices is
  // never opened in this test.
  SoundDevices live{engine.window, engine.tx, backend, *tx, counting, messages, termination};
  // The file outlasts what the ring can read ahead, so every block processed is tone.
  constexpr uint64_t kBlocks = 6;
  // The file holds kBlocks plus twice the ring's buffer count. Even after the ring reads ahead,
  // the processed blocks all fall inside the tone.
  UseFilePcm(Tone((kBlocks + 2 * CaptureRing::kCount) * 2048, 1500.0, 20000.0));
  live.OpenSoundInput();
  ASSERT_TRUE(live.InputOpen());
  // The result is not asserted here; the ASSERT_GE on the count below reports a timeout instead.
  RunGuiSideUntil(live, [&] { return counting.fed >= kBlocks * 2048; });
  live.CloseSoundInput();
  ASSERT_GE(counting.fed, kBlocks * 2048);
  const auto& peak = engine.rxBlocks.Spectrum.SpectrumPeak;
  // The peak search covers only the displayed bins, kFirstBin through kLastBin inclusive.
  const auto top =
      std::max_element(peak.begin() + SpectrumArrays::kFirstBin, peak.begin() + SpectrumArrays::kLastBin + 1);
  // A 1500 Hz tone at 11025/2048 ≈ 5.38 Hz per bin lands at 278.6, so bin 279 ± 1.
  EXPECT_NEAR(top - peak.begin(), 279, 1);
  EXPECT_EQ(engine.rxBlocks.FeedMode, 0);
}

TEST_F(AlsaWaveTest, StereoCaptureKeepsTheRightChannel) {
  std::vector<int16_t> frames(4 * 2048 * 2);
  for (size_t k = 0; k < frames.size() / 2; ++k) {
    // The left channel is a constant, and the right one carries the frame index masked to 14 bits.
    // A block that took the left channel, or mixed both, would not match. Frame 16385, for
    // example, carries 1.
    frames[2 * k] = 1111;
    frames[2 * k + 1] = static_cast<int16_t>(k & 0x3FFF);
  }
  UseFilePcm(frames);
  // A channel setting of 2 makes the device open in the stereo case this test checks.
  devices.settings.InputCardChannel = 2;
  devices.OpenSoundInput();
  ASSERT_TRUE(devices.InputOpen());
  ASSERT_TRUE(PumpUntil([&] { return input.blocks.size() >= 4; }));
  devices.CloseSoundInput();
  for (size_t b = 0; b < 4; ++b)
    for (size_t k = 0; k < 2048; ++k)
      ASSERT_EQ(input.blocks[b][k], static_cast<int16_t>((b * 2048 + k) & 0x3FFF));
}

TEST_F(AlsaWaveTest, TransmittedSamplesLandInThePlaybackFile) {
  UseFilePcm(Tone(2048, 500.0, 1000.0));
  devices.OpenSoundOutput();
  ASSERT_TRUE(devices.OutputOpen()) << (messages.shown.empty() ? "" : messages.shown.back().second);
  // As the transmit pump does it: fill, write, count in flight.
  std::vector<int16_t> sent;
  // The six parts run from 2000 to 2185 samples, none a whole block, with a different pitch each,
  // so every boundary between buffers shows in the file.
  for (uint32_t i = 0; i < 6; ++i) {
    TxAudioBuffer& b = tx->buffers[i];
    const std::vector<int16_t> part = Tone(2000 + 37 * i, 700.0 + 100 * i, 9000.0);
    std::copy(part.begin(), part.end(), b.samples.begin());
    b.length = static_cast<uint32_t>(part.size());
    sent.insert(sent.end(), part.begin(), part.end());
    ASSERT_EQ(devices.WriteOutput(i), kWaveOk);
    tx->InFlight += 1;
  }
  // Completed is counted as each buffer is handed back; six means every write has finished.
  ASSERT_TRUE(PumpUntil([&] { return tx->Completed.load() == 6; }));
  EXPECT_EQ(tx->InFlight.load(), 0u);
  // Each finished buffer posts exactly one WM_WAVEOUT_DONE to the window.
  EXPECT_EQ(window.PostCount(WM_WAVEOUT_DONE), 6);
  devices.CloseSoundOutput();
  const std::vector<int16_t> written = ReadRaw(OutPath());
  // The file may be longer than what was sent, so only its leading samples are compared.
  ASSERT_GE(written.size(), sent.size());
  EXPECT_TRUE(std::equal(sent.begin(), sent.end(), written.begin()));
}

// The card runs dry between buffers (an underrun once the last frame has played) and the GUI
// stalls with every capture buffer full (an overrun): both sides recover and count on.
TEST_F(AlsaWaveTest, PlaybackAndCaptureRecoverAfterRunningDryAndAStall) {
  // Input for the 16 buffers the stall fills, the 4 processed after it, and to spare.
  const std::vector<int16_t> tone = Tone(40 * 2048, 900.0, 11000.0);
  UseFilePcm(tone);
  devices.OpenSoundOutput();
  ASSERT_TRUE(devices.OutputOpen());
  std::vector<int16_t> sent;
  for (uint32_t i = 0; i < 3; ++i) {
    const std::vector<int16_t> part = Tone(1500 + 11 * i, 600.0 + 200 * i, 8000.0);
    std::copy(part.begin(), part.end(), tx->buffers[i].samples.begin());
    tx->buffers[i].length = static_cast<uint32_t>(part.size());
    sent.insert(sent.end(), part.begin(), part.end());
    tx->InFlight += 1;
    ASSERT_EQ(devices.WriteOutput(i), kWaveOk);
    // Each buffer must be finished before the next is written. The 20 ms sleep that follows leaves
    // the card with nothing to play.
    ASSERT_TRUE(PumpUntil([&] { return tx->Completed.load() == i + 1; })) << i;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // let the card run dry
  }
  EXPECT_EQ(tx->InFlight.load(), 0u);
  devices.CloseSoundOutput();
  const std::vector<int16_t> written = ReadRaw(OutPath());
  ASSERT_GE(written.size(), sent.size());
  EXPECT_TRUE(std::equal(sent.begin(), sent.end(), written.begin()));

  devices.OpenSoundInput();
  ASSERT_TRUE(devices.InputOpen());
  // No processing until the whole ring is full and the device has nowhere to put frames.
  TurnUntil([&] { return devices.capture.full.load() >= CaptureRing::kCount; }, [] {});
  // The count of full buffers must stop at the ring size and never pass it.
  ASSERT_EQ(devices.capture.full.load(), CaptureRing::kCount);
  // With the ring full, the device keeps running for 50 ms with nowhere to store frames.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // Four blocks beyond the ring prove that capture continues after the stall.
  ASSERT_TRUE(PumpUntil([&] { return input.blocks.size() >= CaptureRing::kCount + 4; }));
  devices.CloseSoundInput();
  EXPECT_EQ(devices.capture.queued.load(), 0u);
  // Only the blocks filled before the stall are compared with the tone; what follows the overrun
  // need not continue it.
  for (size_t b = 0; b < CaptureRing::kCount; ++b)
    ASSERT_TRUE(std::equal(input.blocks[b].begin(), input.blocks[b].end(), tone.begin() + b * 2048)) << b;
  EXPECT_TRUE(messages.shown.empty());
}

// Full duplex: both sides of the test device at once, each with its own file.
TEST_F(AlsaWaveTest, CaptureAndPlaybackRunTogether) {
  const std::vector<int16_t> tone = Tone(4 * 2048, 1200.0, 15000.0);
  UseFilePcm(tone);
  devices.OpenSoundInput();
  devices.OpenSoundOutput();
  ASSERT_TRUE(devices.InputOpen());
  ASSERT_TRUE(devices.OutputOpen());
  const std::vector<int16_t> part = Tone(2100, 2100.0, 7000.0);
  std::copy(part.begin(), part.end(), tx->buffers[0].samples.begin());
  tx->buffers[0].length = static_cast<uint32_t>(part.size());
  ASSERT_EQ(devices.WriteOutput(0), kWaveOk);
  tx->InFlight += 1;
  // The pump ends only once both the capture side and the playback side have finished.
  ASSERT_TRUE(PumpUntil([&] { return input.blocks.size() >= 4 && tx->Completed.load() == 1; }));
  devices.CloseSoundInput();
  devices.CloseSoundOutput();
  for (size_t b = 0; b < 4; ++b)
    ASSERT_TRUE(std::equal(input.blocks[b].begin(), input.blocks[b].end(), tone.begin() + b * 2048)) << b;
  const std::vector<int16_t> written = ReadRaw(OutPath());
  ASSERT_GE(written.size(), part.size());
  EXPECT_TRUE(std::equal(part.begin(), part.end(), written.begin()));
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(AlsaWaveTest, TheTestDeviceIsListedAndOpensByIndex) {
  UseFilePcm(Tone(8 * 2048, 300.0, 5000.0));
  // The listings are read from the configuration that UseFilePcm just installed.
  const std::vector<WaveDeviceInfo> in = backend.InputDevices();
  const std::vector<WaveDeviceInfo> out = backend.OutputDevices();
  ASSERT_EQ(in.size(), 1u);
  EXPECT_EQ(in[0].name, "vestrel_test");
  EXPECT_EQ(in[0].description, "Vestrel test device");
  ASSERT_EQ(out.size(), 1u);
  // Index 0 is the single listed input device, so this open must succeed.
  devices.settings.SoundCardNumber = 0;
  devices.OpenSoundInput();
  EXPECT_TRUE(devices.InputOpen());
  // With one output device listed, index 1 is out of range. The open fails with the one message
  // box checked below.
  devices.settings.OutSoundCardNumber = 1;  // no such device
  devices.OpenSoundOutput();
  EXPECT_FALSE(devices.OutputOpen());
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].first, "Vestrel - Output Sound Device Open Error");
  EXPECT_EQ(messages.shown[0].second, "  Specified device identifier is out of range");
  devices.CloseSoundInput();
}

// While it lives, no sound server listens for this process: the runtime directory is one of
// the test's own.
class NoSoundServer {
 public:
  // Points XDG_RUNTIME_DIR at the test directory and clears PULSE_SERVER and PIPEWIRE_REMOTE,
  // saving the old runtime directory first.
  explicit NoSoundServer(const fs::path& runtime) {
    if (const char* v = std::getenv("XDG_RUNTIME_DIR")) saved_ = v;
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    for (const char* v : {"PULSE_SERVER", "PIPEWIRE_REMOTE"}) unsetenv(v);
  }
  // Restores the runtime directory that was saved, or removes the variable if it was unset before.
  ~NoSoundServer() {
    if (saved_)
      setenv("XDG_RUNTIME_DIR", saved_->c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
  }

 private:
  // This stays empty when XDG_RUNTIME_DIR was unset at construction.
  std::optional<std::string> saved_;
};

// A machine without a sound card but with the plug-in packages: their PCMs are no devices.
TEST_F(AlsaWaveTest, PluginsAloneAreNoDevices) {
  // The guard is made before the configuration is installed and lives until the test ends.
  const NoSoundServer noServer(dir.path());
  test::AlsaTestConfig::Use(test::AlsaTestConfig::WritePlugins(dir.path()));
  EXPECT_TRUE(backend.InputDevices().empty());
  EXPECT_TRUE(backend.OutputDevices().empty());
  devices.OpenSoundInput();
  devices.OpenSoundOutput();
  using Message = std::pair<std::string, std::string>;
  ASSERT_EQ(messages.shown.size(), 2u);
  EXPECT_EQ(messages.shown[0], Message("Error", "No sound input device"));
  EXPECT_EQ(messages.shown[1], Message("Error", "No sound output device"));
}

// A card among the plug-ins is listed, by its description, and alone.
TEST_F(AlsaWaveTest, ACardIsListedByItsDescriptionWithoutThePlugins) {
  const NoSoundServer noServer(dir.path());
  test::AlsaTestConfig::Use(test::AlsaTestConfig::WritePlugins(dir.path(), "USB Audio CODEC"));
  // Both directions must list exactly the one card, under its description rather than a plug-in
  // name.
  for (const auto& list : {backend.InputDevices(), backend.OutputDevices()}) {
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, "vestrel_card");
    EXPECT_EQ(list[0].description, "USB Audio CODEC");
  }
}

TEST_F(AlsaWaveTest, NoSoundDeviceAtAll) {
  test::AlsaTestConfig::Use(test::AlsaTestConfig::WriteNoDevice(dir.path()));
  EXPECT_TRUE(backend.InputDevices().empty());
  EXPECT_TRUE(backend.OutputDevices().empty());
  devices.OpenSoundInput();
  devices.OpenSoundOutput();
  EXPECT_FALSE(devices.InputOpen());
  EXPECT_FALSE(devices.OutputOpen());
  using Message = std::pair<std::string, std::string>;
  ASSERT_EQ(messages.shown.size(), 2u);
  EXPECT_EQ(messages.shown[0], Message("Error", "No sound input device"));
  EXPECT_EQ(messages.shown[1], Message("Error", "No sound output device"));
  // With nothing open, processing and closing must return quietly; they only have to survive the
  // calls.
  devices.ProcessSoundInput();
  devices.CloseSoundInput();
  devices.CloseSoundOutput();
}

// Reset hands every queued buffer back, also those still waiting to be played.
TEST_F(AlsaWaveTest, ResetReturnsEveryQueuedBuffer) {
  UseFilePcm(Tone(2048, 500.0, 1000.0));
  struct Counter final : WaveCallback {
    // Only capture-done messages are counted. The atomic counter is read from the test thread.
    void WaveMessage(uint32_t message, WaveHeader*) override { done += message == WIM_DATA; }
    std::atomic<int> done{0};
  } counter;
  std::unique_ptr<WaveIn> wave;
  WaveFormat format;
  // The backend is opened directly with a default format, without SoundDevices, to reach the
  // buffer calls.
  ASSERT_EQ(backend.OpenIn(kWaveDefaultDevice, format, counter, wave), kWaveOk);
  std::vector<int16_t> data(3 * 2048);
  WaveHeader headers[3];
  for (int i = 0; i < 3; ++i) {
    headers[i].data = data.data() + i * 2048;
    // A length of 4096 bytes holds the 2048 samples of each slice of data.
    headers[i].bufferLength = 4096;
    ASSERT_EQ(wave->Prepare(headers[i]), kWaveOk);
    ASSERT_EQ(wave->AddBuffer(headers[i]), kWaveOk);
  }
  // A buffer still queued with the device cannot be unprepared.
  EXPECT_EQ(wave->Unprepare(headers[0]), kWaveStillPlaying);
  // Reset returns every queued buffer through the callback, each with zero bytes recorded.
  EXPECT_EQ(wave->Reset(), kWaveOk);  // never started: all three come back unfilled
  EXPECT_EQ(counter.done.load(), 3);
  for (WaveHeader& h : headers) {
    EXPECT_EQ(h.bytesRecorded, 0u);
    EXPECT_EQ(wave->Unprepare(h), kWaveOk);
  }
  EXPECT_EQ(wave->Close(), kWaveOk);
  // A second Close on the same handle is refused as invalid.
  EXPECT_EQ(wave->Close(), kWaveInvalidHandle);
}

TEST(AlsaWaveNames, ListAndErrorMapping) {
  struct Case {
    // Each case gives the PCM name, its configured type, and whether a sound server is running,
    // followed by the listing result expected.
    const char *name, *type;
    bool serverRuns, listed;
  };
  const Case cases[] = {
      {"null", "null", false, false},
      {"hw:CARD=PCH,DEV=0", "", false, false},
      {"dmix:CARD=PCH,DEV=0", "", false, false},
      {"front:CARD=PCH,DEV=0", "", false, false},
      {"default", "", false, true},
      {"pipewire", "", true, true},
      {"pipewire", "", false, false},
      {"pulse", "", true, true},
      {"pulse", "", false, false},
      {"plughw:CARD=PCH,DEV=0", "", false, true},
      {"sysdefault:CARD=PCH", "", false, true},
      {"lavrate", "rate", false, false},
      {"jack", "jack", false, false},
      {"oss", "oss", false, false},
      {"upmix", "upmix", false, false},
      {"speex", "speex", false, false},
      {"my_radio", "plug", false, true},
      {"vestrel_card", "null", false, true},
      {"vestrel_test", "asym", false, true},
  };
  // The name and type are streamed on failure, since names such as pulse appear twice with a
  // different server flag.
  for (const Case& c : cases)
    EXPECT_EQ(IsListedAlsaDevice(c.name, c.type, c.serverRuns), c.listed) << c.name << " " << c.type;
  // Negative errno values from an ALSA open map to wave result codes; EIO here falls through to
  // the general error.
  EXPECT_EQ(AlsaOpenResult(-ENOENT), kWaveBadDeviceId);
  EXPECT_EQ(AlsaOpenResult(-EBUSY), kWaveAllocated);
  EXPECT_EQ(AlsaOpenResult(-ENODEV), kWaveNoDriver);
  EXPECT_EQ(AlsaOpenResult(-ENOMEM), kWaveNoMemory);
  EXPECT_EQ(AlsaOpenResult(-EIO), kWaveError);
}

}  // namespace
}  // namespace vestrel
