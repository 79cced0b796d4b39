#pragma once
#include <QAction>
#include <array>
#include <functional>
#include <memory>

#include "app/core/app_window.h"
#include "app/core/call_find.h"
#include "app/core/form_parts.h"
#include "app/core/received_text_sink.h"
#include "app/window/engine_driver.h"
#include "app/window/message_boxes.h"
#include "app/window/qt_file_dialogs.h"
#include "app/window/qt_shell_opener.h"
#include "engine/engine.h"
#include "engine/sound_control.h"
#include "engine/tx_seams.h"
#include "io/rig/rig_server.h"
#include "io/serial_workers.h"
#include "io/termination_request.h"
#include "platform/clock.h"
#include "platform/port_backend.h"
#include "platform/serial_port.h"
#include "platform/wave_device.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace vestrel {

class MessageBus;
class NoSoundDevices;
class StyledMemoWidget;
class TQsoPanel;
class TextCaptureStream;

// The parts a test replaces. Null entries get the program's own.
struct TAppPartsGiven {
  MessageBoxSink* boxes = nullptr;
  WaveBackend* waveBackend = nullptr;  // null: ALSA
  AppControl* app = nullptr;
  SoundControl* sound = nullptr;
  EngineDriver* engine = nullptr;
  SerialWorkers* workers = nullptr;
  SettingsPart* settings = nullptr;
  LoggerLinkPart* logger = nullptr;
  DisplayPart* display = nullptr;
  TransmitPart* transmit = nullptr;
  MacroPart* macros = nullptr;
  RigPart* rig = nullptr;
  RigServer* rigServer = nullptr;  // for the program's rig link; null: rigctld at the "Rigctld" addresses
  CapturePart* capture = nullptr;
  PortsPart* ports = nullptr;              // null: the keying ports over the two below
  ModemLineControl* modemLines = nullptr;  // null: the system's
  PortBackend* portBackend = nullptr;      // null: ppdev
  ExchangeLibraryPart* exchange = nullptr;
  ExchangePortPart* exchangePort = nullptr;
  AutomationPart* automation = nullptr;
  CallsignPart* callsigns = nullptr;
  FileDialogs* dialogs = nullptr;  // null: QFileDialog
  ShellOpener* opener = nullptr;   // null: the desktop's
  Clock* clock = nullptr;          // null: the system's clocks
};

// The window's controls and state that the parts are built over.
struct TAppWindowControls {
  QWidget& window;
  StyledMemoWidget& rxMemo;
  StyledMemoWidget& input;
  QPlainTextEdit& sent;
  TQsoPanel& qso;
  QWidget& replayButton;
  QWidget& saveButton;
  QLabel& fileLabel;
  QToolButton& txButton;
  QToolButton& pauseButton;
  QToolButton& afcButton;
  QToolButton& txAfcButton;
  QSpinBox& beaconUpDown;
  QWidget& fftBox;
  QWidget& scalePanel;
  QWidget& oscillogram;
  QAction* sendTextFile;
  QAction* sendFileBypass;
  const std::array<QPushButton*, 37>& macroButtons;
  const std::array<QPushButton*, 37>& butMacro;
  // The window's state: the start-up, the shutdown and the beacon.
  const bool& engineStarted;
  const int& shutdownDone;
  const int& startupCountdown;
  bool& beaconOn;
  int& beaconSeconds;
};

// What the window does for its parts: the interfaces it implements, and its calls that the parts
// make through plain functions.
struct TAppWindowHosts {
  AppWindow& engineWindow;
  TerminationRequest& termination;
  ReceivedTextHost& receivedText;
  CallHighlighter& highlighter;
  FormCommands& commands;
  AutomationHost& automation;
  std::function<void(bool)> setTransmit;
  std::function<bool()> transmitting;
  std::function<MessageBus*()> bus;  // null before the engine start
  std::function<void()> scaleMouseUp;
};

// The application's composition: the engine and every part of the main window, each the one a
// test gave or the program's own. The window makes it first, then its controls, then has it
// build the engine and the parts over them (Build); the parts the window needs before that
// (boxes, dialogs, settings file, logger link, displays, macros, capture files, exchange,
// automation) exist from the start. The parts are destroyed after the engine and its workers.
class TAppParts {
  struct Owned;
  class PumpHost;
  TAppPartsGiven given_;
  TAppSettings& settings_;
  TMacroTable& macroTable_;
  TextCaptureStream& textCaptureFile_;
  std::unique_ptr<Owned> own_;  // before the references below, which it backs

 public:
  TAppParts(const TAppPartsGiven& given, TAppSettings& settings, TMacroTable& macroTable,
            TextCaptureStream& textCaptureFile);
  ~TAppParts();
  TAppParts(const TAppParts&) = delete;
  TAppParts& operator=(const TAppParts&) = delete;

  // The engine, its driver and the parts that need it or the window's controls.
  void Build(const TAppWindowControls& controls, const TAppWindowHosts& hosts);

  MessageBoxSink& boxes;
  FileDialogs& dialogs;
  ShellOpener& opener;
  Clock& clock;
  AppControl& app;
  SettingsPart& settingsPart;
  LoggerLinkPart& logger;
  DisplayPart& display;
  MacroPart& macros;
  CapturePart& capture;
  ExchangeLibraryPart& exchange;
  ExchangePortPart& exchangePort;
  AutomationPart& automation;
  // Made by Build.
  CallsignPart* callsigns = nullptr;
  ReceivedTextSink* rxSink = nullptr;
  TEngine* engine = nullptr;
  EngineDriver* driver = nullptr;
  SoundControl* sound = nullptr;
  SerialWorkers* workers = nullptr;
  RigPart* rig = nullptr;
  PortsPart* ports = nullptr;
  TransmitPart* transmit = nullptr;
};

}  // namespace vestrel
