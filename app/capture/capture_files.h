#pragma once
#include <optional>
#include <string>

class QLabel;
class QWidget;

#include "app/core/capture_streams.h"
#include "app/core/form_parts.h"
#include "io/file_dialogs.h"
#include "io/message_box.h"
#include "io/shell_opener.h"
#include "io/wave_commands.h"
#include "platform/clock.h"

namespace vestrel {

class AppControl;
class EngineDriver;
class AppWindow;
class StyledMemoWidget;
class TEngine;

// What the capture files work on, handed over once the engine and the window's controls exist.
struct CaptureLinks {
  AppWindow& window;     // panel 4, the capture menu items, the posted input message
  TEngine& engine;       // the display pause, the engine's closing flag
  EngineDriver& driver;  // decoding from a file feeds its input blocks
  const TAppSettings& settings;
  AppControl& app;
  StyledMemoWidget& rxMemo;
  QWidget& replayButton;
  QWidget& saveButton;
  QWidget& sent;
  QLabel& fileLabel;
};

// The window's capture files and audio files: the text and KISS capture files, the wave
// capture, decoding from a file and the audio history, with the capture indicator of status
// panel 4, and the receive window opened in the text editor.
class TCaptureFiles final : public CapturePart, private WaveCommandsHost, private CaptureStreamsHost {
 public:
  TCaptureFiles(TextCaptureStream& textFile, MessageBoxSink& boxes, FileDialogs& dialogs, ShellOpener& opener,
                Clock& clock);
  // Before the first capture or decode.
  void Attach(const CaptureLinks& links) { l_.emplace(links); }

  void OpenTextCapture(const std::string& name) override { streams_.OpenTextCaptureFile(name); }
  void OpenCaptureFile1Click() override { streams_.OpenCaptureFile1Click(); }
  void CloseCaptureFile1Click() override { streams_.CloseCaptureFile1Click(); }
  void ToggleTextCapture() override { streams_.ToggleTextCapture(); }
  void OpenKISSCaptureFile1Click() override { streams_.OpenKISSCaptureFile1Click(); }
  void CloseKISSCaptureFile1Click() override { streams_.CloseKISSCaptureFile1Click(); }
  void CloseCaptureFiles() override { streams_.CloseAll(); }
  KissOutput* KissCapture() override { return &streams_.kiss(); }
  void OpenBufferInEditor() override;

  void OpenWaveCaptureFile1Click() override { wave_.OpenWaveCaptureFile1Click(); }
  void CloseWaveCaptureFile1Click() override { wave_.CloseWaveCaptureFile1Click(); }
  void ToggleWaveCapture() override { wave_.ToggleWaveCapture(); }
  void DecodeFromFile1Click() override { wave_.DecodeFromFile1Click(); }
  void DecodeWavFile(const std::string& name, bool paced) override { wave_.DecodeWavFile(name, paced); }
  void ReplayButtonClick() override { wave_.ReplayButtonClick(); }
  void SaveButtonClick() override { wave_.SaveButtonClick(); }
  void ReplayLastAudio(int seconds) override { wave_.ReplayLastAudio(seconds); }
  void SaveLastAudio(int seconds, bool decodeAfter) override { wave_.SaveLastAudio(seconds, decodeAfter); }
  void ShowCaptureStatus() override;
  void StartAudioHistory() override { wave_.StartHistory(); }
  CaptureAudioLink* AudioLink() override { return &wave_; }

  WaveCommands& wave() { return wave_; }
  TCaptureStreams& streams() { return streams_; }

 private:
  // WaveCommandsHost
  // WaveCommandsHost and CaptureStreamsHost
  void SetMenuEnabled(std::string_view item, bool enabled) override;
  void SetReplayButtonEnabled(bool enabled) override;
  void SetSaveButtonEnabled(bool enabled) override;
  void FocusSentMemo() override;
  void SetFileLabel(std::string_view text) override;
  void SetDisplayPause(int ticks) override;
  int32_t UtcOffsetSetting() const override;
  bool EngineClosing() const override;
  void FeedInputBlock(const int16_t* samples, int source) override;
  uint32_t CaptureBuffersFull() const override;
  void ProcessSoundInput() override;
  void ProcessMessages() override;
  void PostWaveInData() override;

  std::optional<CaptureLinks> l_;
  WaveCommands wave_;
  TCaptureStreams streams_;
};

}  // namespace vestrel
