/*
 * Implements every seam interface of the main window, plus its engine driver, sound control,
 * message-box sink and application control, in one object that records calls. Most calls append a
 * readable entry to `log`, which tests check for order and count through Count and Has. A few
 * calls are kept out of the log and go to counters or vectors instead. Public fields set the
 * answers the window gets back, such as rig setup, exchange init, port-driver state and queued
 * buffers. Optional hooks let a test act at set moments. The open/closed and transmit flags are
 * kept in step with the calls, so queries report what the window last switched.
 */
#pragma once
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/core/form_parts.h"
#include "app/window/engine_driver.h"
#include "app/window/message_boxes.h"
#include "engine/sound_control.h"
#include "io/message_box.h"

namespace vestrel::test {

// Every seam of the main window in one recorder: each call appends its name to `log`.
class RecordingFormParts : public SettingsPart,
                           public LoggerLinkPart,
                           public DisplayPart,
                           public TransmitPart,
                           public MacroPart,
                           public RigPart,
                           public CapturePart,
                           public PortsPart,
                           public ExchangeLibraryPart,
                           public AutomationPart,
                           public CallsignPart,
                           public EngineDriver,
                           public SoundControl,
                           public MessageBoxSink,
                           public AppControl {
 public:
  void Log(std::string s) { log.push_back(std::move(s)); }
  // Counts exact entries only. Example: "SetTransmit 1" does not match "SetTransmit".
  int Count(const std::string& s) const {
    int n = 0;
    for (const auto& e : log) n += (e == s);
    return n;
  }
  bool Has(const std::string& s) const { return Count(s) > 0; }

  // SettingsPart
  void LoadSettings(const std::string&, const SettingsTargets& t) override {
    Log("LoadSettings");
    // These values are written before the hook runs, so a hook can change them further.
    t.settings.ExCanal = exCanal;
    t.settings.UseDuplex = useDuplex;
    if (onLoadSettings) onLoadSettings(t.settings);
  }
  // LoggerLinkPart
  void NotifyCommand(int code) override { Log("Notify " + std::to_string(code)); }
  // Logs both parameters in decimal, in the form "LoggerCommand w l".
  void HandleCommand(uint32_t w, uint32_t l) override {
    Log("LoggerCommand " + std::to_string(w) + " " + std::to_string(l));
  }
  void ClearQsoPanel() override { Log("ClearQsoPanel"); }
  void PickWord(const std::string& text, int, int) override { Log("PickWord " + text); }
  // DisplayPart
  void BuildWaterfallPalette() override { Log("BuildWaterfallPalette"); }
  void SetZoom(int z) override { Log("SetZoom " + std::to_string(z)); }
  void PaintSpectrum() override { Log("PaintSpectrum"); }
  // Always reports that no signal was found.
  bool TuneToSignal() override {
    Log("TuneToSignal");
    return false;
  }
  void ReplayLastAudio(int seconds) override { Log("ReplayLastAudio " + std::to_string(seconds)); }
  void RepaintOscillogram() override { Log("RepaintOscillogram"); }
  void LayoutChanged() override { Log("LayoutChanged"); }
  // TransmitPart
  void PumpTxText() override {
    Log("PumpTxText");
    if (onPumpTxText) onPumpTxText();
  }
  void SetTransmit(bool on) override {
    Log(std::string("SetTransmit ") + (on ? "1" : "0"));
    // Stored so that Transmitting() returns the last value set.
    transmitting = on;
  }
  void SetPause(bool on) override { Log(std::string("SetPause ") + (on ? "1" : "0")); }
  bool Transmitting() const override { return transmitting; }
  void ClearPausePoint() override { Log("ClearPausePoint"); }
  // MacroPart
  void RunMacro(int n) override { Log("RunMacro " + std::to_string(n)); }
  // RigPart
  void Open() override { Log("RigOpen"); }
  void Restart() override {
    Log("RigRestart");
    if (onRigRestart) onRigRestart();
  }
  // Returns whatever the test put in rigSetupResult, 0 by default.
  int ShowSetupDialog() override {
    Log("RigSetupDialog");
    return rigSetupResult;
  }
  // CapturePart
  void OpenTextCapture(const std::string& name) override { Log("OpenTextCapture " + name); }
  void CloseCaptureFiles() override { Log("CloseCaptureFiles"); }
  void ToggleTextCapture() override { Log("ToggleTextCapture"); }
  void ToggleWaveCapture() override { Log("ToggleWaveCapture"); }
  void DecodeFromFile1Click() override { Log("DecodeFromFile"); }
  // PortsPart
  void ClosePorts(bool abandoned) override { Log(std::string("ClosePorts ") + (abandoned ? "1" : "0")); }
  void ClosePortsToReopen() override { Log("ClosePortsToReopen"); }
  void SetPttPort(int type, int number, int pttPin, int powerPin1, int powerPin2) override {
    Log("SetPttPort " + std::to_string(type) + " " + std::to_string(number) + " " + std::to_string(pttPin) + " " +
        std::to_string(powerPin1) + " " + std::to_string(powerPin2));
  }
  void SetDataExchangePort(int n) override { Log("SetDataExchangePort " + std::to_string(n)); }
  void ClosePortDriver() override { Log("ClosePortDriver"); }
  // Sets the flag once and for good: no call here clears it.
  void SetPortDriverMissing() override {
    Log("SetPortDriverMissing");
    portDriverMissing = true;
  }
  bool PortDriverMissing() const override { return portDriverMissing; }
  void SetPtt(bool on) override { Log(std::string("SetPtt ") + (on ? "1" : "0")); }
  // ExchangeLibraryPart
  bool Init(int channel) override {
    Log("ExchangeInit " + std::to_string(channel));
    return exchangeOk;
  }
  // Counted instead of logged, so it does not disturb order checks on the log.
  void Deactivate() override { ++exchangeDeactivations; }
  // AutomationPart
  void SetClientCount(int n) override { Log("SetClientCount " + std::to_string(n)); }
  // CallsignPart
  void SetOwnCall(const std::string& call) override { Log("SetOwnCall " + call); }
  // EngineDriver (the converter's rates and the devices kept apart from the log, which the
  // start-up order is checked against)
  void InitInputConverter(double rate) override { inputRates.push_back(rate); }
  void SetSoundDevices(const SoundSettings& s) override { soundDevices.push_back(s); }
  void StartObjects() override { Log("StartObjects"); }
  void ApplySpeedShiftMode() override { Log("ApplySpeedShiftMode"); }
  void ProcessSoundInput() override { Log("ProcessSoundInput"); }
  uint32_t PlaybackBuffersQueued() const override { return queued; }
  void SetEngineClosing() override { Log("SetEngineClosing"); }
  void StopSlotTimer() override { Log("StopSlotTimer"); }
  void ForceFiguresCase() override { Log("ForceFigures"); }
  void ForceLettersCase() override { Log("ForceLetters"); }
  // Also counted, not logged.
  void ResumeDisplays() override { ++displayResumes; }
  void ShiftRxFrequency(int units) override { Log("ShiftRxFrequency " + std::to_string(units)); }
  void ShiftTxFrequency(int units) override { Log("ShiftTxFrequency " + std::to_string(units)); }
  // The object serves as its own SoundControl, so sound calls land in the same log.
  SoundControl* Sound() override { return this; }
  // SoundControl
  bool InputOpen() const override { return inputOpen; }
  bool OutputOpen() const override { return outputOpen; }
  void OpenSoundInput() override {
    Log("OpenSoundInput");
    // The flag is set before the hook runs, so the hook already sees the input as open.
    inputOpen = true;
    if (onOpenSoundInput) onOpenSoundInput();
  }
  void CloseSoundInput() override {
    Log("CloseSoundInput");
    inputOpen = false;
  }
  void OpenSoundOutput() override {
    Log("OpenSoundOutput");
    outputOpen = true;
  }
  void CloseSoundOutput() override {
    Log("CloseSoundOutput");
    outputOpen = false;
  }
  // Accepts every write and reports 0.
  int WriteOutput(uint32_t) override { return 0; }
  // MessageBoxSink
  void ShowMessage(std::string_view caption, std::string_view text) override {
    // The caption goes only to `boxes`; the log entry carries just the text.
    boxes.emplace_back(std::string(caption), std::string(text));
    Log("Box " + std::string(text));
    if (onBox) onBox();
  }
  // AppControl
  void Terminate() override { Log("Terminate"); }
  // Each round of message processing is counted, and the hook lets a test change state between the
  // rounds.
  void ProcessMessages() override {
    ++processRounds;
    if (onProcessMessages) onProcessMessages();
  }
  void SleepMs(int ms) override {
    // With realSleep false every sleep returns at once.
    if (realSleep) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }

  std::vector<std::string> log;
  std::vector<std::pair<std::string, std::string>> boxes;  // (caption, text)
  std::function<void()> onPumpTxText;
  std::function<void()> onProcessMessages;
  std::function<void()> onBox;
  std::function<void()> onOpenSoundInput;  // runs while the box is shown (its own message loop)
  std::function<void()> onRigRestart;
  std::function<void(TAppSettings&)> onLoadSettings;
  std::vector<double> inputRates;
  std::vector<SoundSettings> soundDevices;
  int rigSetupResult = 0;
  int exchangeDeactivations = 0;
  bool portDriverMissing = false;
  int exCanal = 0;
  int useDuplex = 0;
  bool exchangeOk = true;
  bool transmitting = false;
  bool inputOpen = false, outputOpen = false;
  // Returned by PlaybackBuffersQueued; set it to simulate audio still waiting to play.
  uint32_t queued = 0;
  int processRounds = 0;
  int displayResumes = 0;
  // Setting this false makes the shutdown's wait rounds pass at once.
  bool realSleep = true;  // false: the shutdown's wait rounds pass at once
};

}  // namespace vestrel::test
