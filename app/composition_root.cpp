/*
 * Builds the application's composition in two stages. The constructor picks each part needed
 * before the window's controls exist, either the one a test gave or a new program-owned one kept
 * in Owned. Build then makes the received-text sink, the engine, the driver, sound, serial
 * workers, rig link and keying ports, and the transmit control. It also attaches the early parts
 * to the controls and the engine. PumpHost forwards the driver's transmit callbacks to parts read
 * through the TAppParts reference, and Owned's member order fixes what is destroyed first.
 */
#include "app/composition_root.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

#include "app/capture/capture_files.h"
#include "app/core/callsigns.h"
#include "app/core/no_sound_devices.h"
#include "app/core/settings_file.h"
#include "app/core/text_capture_stream.h"
#include "app/displays/displays.h"
#include "app/links/automation_server.h"
#include "app/links/exchange_port.h"
#include "app/links/keying_ports.h"
#include "app/links/linked_exchange_library.h"
#include "app/links/logger_link.h"
#include "app/links/rig_link.h"
#include "app/macros/form_macros.h"
#include "app/transmit/transmit_control.h"
#include "app/window/qso_panel.h"
#include "memo/qt/styled_memo_widget.h"

namespace vestrel {

// What the transmit pump calls back: the transmit control's text, the window's pause command and
// TX button, the logger, the keying port and the error box. The driver is made before the
// transmit control and the ports, so each call finds them in the composition.
class TAppParts::PumpHost final : public TxTextPump,
                                  public LoggerLink,
                                  public PttControl,
                                  public TxKeyingPort,
                                  public FatalErrorSink {
 public:
  // It holds the whole composition rather than the parts themselves, because transmit and ports
  // are still null when Build makes the pump; both are read at each call.
  PumpHost(const TAppParts& parts, FormCommands& commands, QToolButton& txButton,
           TerminationRequest& termination)
      : parts_(parts), commands_(commands), txButton_(txButton), termination_(termination) {}

  // parts_.transmit stays null until Build reaches the transmit control, so the driver must not
  // pump text before Build has finished.
  void PumpTxText() override { parts_.transmit->PumpTxText(); }
  void ShowSentChar() override { parts_.transmit->ShowSentChar(); }
  bool InputAllSent() const override { return parts_.transmit->InputAllSent(); }
  void SetPause(bool on) override { commands_.SetPause(on); }
  void SetTxButton(bool down) override { txButton_.setChecked(down); }
  void NotifyCommand(int command) override { parts_.logger.NotifyCommand(command); }
  // parts_.ports is set later in Build than this host is made, after the rig link and the exchange
  // port.
  void SetPtt(bool on) override { parts_.ports->SetPtt(on); }
  bool KeyingPortOpen() const override { return parts_.ports->KeyingPortOpen(); }
  void WriteTxdByte(uint8_t code) override { parts_.ports->WriteTxdByte(code); }
  void ShowError(std::string_view text, std::string_view caption) override {
    // The sink takes the caption first, so the interface's text and caption arguments are swapped
    // here.
    parts_.boxes.ShowMessage(caption, text);
  }
  void RequestTerminate() override { termination_.RequestTermination(); }

 private:
  const TAppParts& parts_;
  FormCommands& commands_;
  QToolButton& txButton_;
  TerminationRequest& termination_;
};

// The program's own parts, in the order they are destroyed last to first: the engine and its
// workers go before the parts they call.
struct TAppParts::Owned {
  // This is the first member, so when the program owns the boxes they are destroyed after every
  // part that was given a reference to them.
  std::unique_ptr<QtMessageBoxes> boxes;
  std::unique_ptr<AppControl> app;
  std::unique_ptr<SettingsPart> settings;
  std::unique_ptr<LoggerLinkPart> logger;
  std::unique_ptr<DisplayPart> display;
  std::unique_ptr<TransmitPart> transmit;
  std::unique_ptr<MacroPart> macros;
  std::unique_ptr<RigPart> rig;
  std::unique_ptr<CapturePart> capture;
  std::unique_ptr<PortsPart> ports;
  std::unique_ptr<ExchangeLibraryPart> exchange;
  std::unique_ptr<ExchangePortPart> exchangePort;
  std::unique_ptr<AutomationPart> automation;
  std::unique_ptr<CallsignPart> callsigns;
  std::unique_ptr<QtFileDialogs> dialogs;
  std::unique_ptr<QtShellOpener> opener;
  std::unique_ptr<SystemClock> clock;
  std::unique_ptr<PumpHost> pump;  // outlives the driver that calls it
  // Declared before engine, so it outlives the engine, which is built over a reference to it.
  std::unique_ptr<ReceivedTextSink> rxSink;
  std::unique_ptr<TEngine> engine;
  std::unique_ptr<EngineDriver> driver;
  std::unique_ptr<NoSoundDevices> sound;
  // As the last member, this is destroyed first, before the keying ports and the exchange port
  // that were given its shared() handle.
  std::unique_ptr<SerialWorkers> workers;
};

namespace {

// The part given, or a new one of the program's own kept in own.
template <typename D, typename T, typename O, typename... Args>
T& Use(T* given, std::unique_ptr<O>& own, Args&&... args) {
  // A given part is returned as is and own stays empty, so the composition never deletes a test's
  // part, and the extra arguments are ignored.
  if (given != nullptr) return *given;
  // D is the concrete type that is made; it is stored under own's element type O and returned as
  // the interface T.
  own = std::make_unique<D>(std::forward<Args>(args)...);
  return *own;
}

}  // namespace

// The reference members are initialised after own_, which the class declares before them. Boxes,
// dialogs, opener and clock are bound before the capture files and macros take them. Macros bypass
// Use: MakeFormMacros's result is assigned into own_->macros and dereferenced in the same
// expression.
TAppParts::TAppParts(const TAppPartsGiven& given, TAppSettings& settings, TMacroTable& macroTable,
                     TextCaptureStream& textCaptureFile)
    : given_(given),
      settings_(settings),
      macroTable_(macroTable),
      textCaptureFile_(textCaptureFile),
      own_(std::make_unique<Owned>()),
      boxes(Use<QtMessageBoxes>(given_.boxes, own_->boxes)),
      dialogs(Use<QtFileDialogs>(given_.dialogs, own_->dialogs)),
      opener(Use<QtShellOpener>(given_.opener, own_->opener)),
      clock(Use<SystemClock>(given_.clock, own_->clock)),
      app(Use<AppControl>(given_.app, own_->app)),
      settingsPart(Use<TSettingsFile>(given_.settings, own_->settings)),
      logger(Use<TLoggerLink>(given_.logger, own_->logger)),
      display(Use<TDisplays>(given_.display, own_->display)),
      macros(given_.macros != nullptr ? *given_.macros
                                      : *(own_->macros = MakeFormMacros(macroTable_, settings_, clock))),
      capture(
          Use<TCaptureFiles>(given_.capture, own_->capture, textCaptureFile_, boxes, dialogs, opener, clock)),
      exchange(Use<LinkedExchangeLibrary>(given_.exchange, own_->exchange)),
      exchangePort(Use<TExchangePort>(given_.exchangePort, own_->exchangePort)),
      automation(Use<TAutomationServer>(given_.automation, own_->automation)) {}

// Defined here, where Owned and PumpHost are complete types, so their unique_ptrs can delete them.
TAppParts::~TAppParts() = default;

// The order of steps follows dependencies. The sink comes before the engine that takes it, and the
// engine before the logger link, driver, rig link, ports and transmit control. The driver comes
// before sound and the rig link, and the ports and rig link before the transmit control, macros
// and automation server.
void TAppParts::Build(const TAppWindowControls& c, const TAppWindowHosts& hosts) {
  Owned& own = *own_;
  // Made here rather than in the constructor because it needs the receive memo and the window's
  // highlighter.
  callsigns = &Use<TCallsigns>(given_.callsigns, own.callsigns, c.rxMemo, hosts.highlighter, settings_,
                               hosts.receivedText);
  // The sink is always the program's own; it uses the callsigns made just above.
  own.rxSink = std::make_unique<ReceivedTextSink>(
      c.rxMemo, ReceivedTextLinks{hosts.receivedText, settings_, clock, textCaptureFile_, exchange,
                                  exchangePort, *callsigns, automation, logger});
  rxSink = own.rxSink.get();
  // The engine is always made here, even when a test gives the driver, so the packet outputs below
  // are always connected.
  own.engine = std::make_unique<TEngine>(hosts.engineWindow, *rxSink);
  engine = own.engine.get();
  // When the logger was given, own.logger is null and so is the cast, so only the program's own
  // TLoggerLink gets attached.
  if (auto* link = dynamic_cast<TLoggerLink*>(own.logger.get())) {
    link->Attach(
        {settings_, c.qso, c.input, *engine, boxes, automation, *callsigns, hosts.commands, hosts.bus});
  }
  // The block modes' message files are named by their start time.
  engine->SetBlockMessageClock(&clock);
  // Received packet frames are also written to the KISS capture file while it is open.
  engine->packetOutput.SetCaptureOutput(capture.KissCapture());
  // Received packet frames leave as KISS through the exchange library's link and the port.
  engine->packetOutput.SetExchangeOutputs(exchange.Kiss(), exchangePort.Kiss());
  // With a given driver, no PumpHost is made and the capture part's audio link is not handed to
  // any driver.
  if (given_.engine != nullptr) {
    driver = given_.engine;
  } else {
    own.pump = std::make_unique<PumpHost>(*this, hosts.commands, c.txButton, hosts.termination);
    // The single PumpHost fills all five pump roles.
    TxPumpLinks pump;
    pump.ptt = own.pump.get();
    pump.text = own.pump.get();
    pump.logger = own.pump.get();
    pump.keying = own.pump.get();
    pump.fatal = own.pump.get();
    own.driver = std::make_unique<TEngineDriver>(*engine, boxes, hosts.termination, given_.waveBackend, pump,
                                                 capture.AudioLink());
    driver = own.driver.get();
  }
  // Sound is the given one, else the driver's. If neither exists, an owned NoSoundDevices is used,
  // so sound is non-null from here on.
  sound = given_.sound != nullptr ? given_.sound : driver->Sound();
  if (sound == nullptr) {
    own.sound = std::make_unique<NoSoundDevices>(boxes);
    sound = own.sound.get();
  }
  workers = &Use<SerialWorkers>(given_.workers, own.workers);
  // The rig link keys the rig for the keying ports, so it is made first.
  TRigLink* rigLink = nullptr;
  // With a given rig, rigLink stays null, so the keying hooks can only come from the program's
  // exchange port.
  if (given_.rig != nullptr) {
    rig = given_.rig;
  } else {
    auto made = std::make_unique<TRigLink>(
        RigLinks{settings_, *engine, *driver, boxes, hosts.engineWindow, c.txAfcButton}, given_.rigServer);
    rigLink = made.get();
    rig = rigLink;
    own.rig = std::move(made);
  }
  // The program's own exchange port opens with the keying port and passes the rig's keying
  // paths on.
  auto* ownExchangePort = static_cast<TExchangePort*>(own.exchangePort.get());
  // The ports' hooks are the rig link unless the program's exchange port exists. In that case the
  // exchange port receives the rig link and the ports use the exchange port.
  KeyingPortHooks* hooks = rigLink;
  // own.exchangePort is non-null only when the constructor made a TExchangePort, which is the type
  // the static_cast assumes.
  if (ownExchangePort != nullptr) {
    // The exchange port connects before any keying ports exist; it receives them below, at
    // AttachPorts.
    ownExchangePort->Connect({workers->shared(), &boxes, &hosts.engineWindow, &macros, &exchange,
                              &engine->params, &settings_.IsKISS, &engine->bufFifo, &engine->packetChannel,
                              rigLink});
    hooks = ownExchangePort;
  }
  // Given ports are never attached to the program's exchange port.
  if (given_.ports != nullptr) {
    ports = given_.ports;
  } else {
    TKeyingPorts::Links links;
    links.boxes = &boxes;
    links.lines = given_.modemLines;
    links.backend = given_.portBackend;
    links.hooks = hooks;
    links.transmitting = hosts.transmitting;
    links.useTxD = &engine->tx.UseTxD;
    links.modem = &engine->params;
    auto made = std::make_unique<TKeyingPorts>(settings_, workers->shared(), links);
    // The exchange port gets the new ports' list before ownership of the ports moves into own.
    if (ownExchangePort != nullptr) ownExchangePort->AttachPorts(&made->ports());
    ports = made.get();
    own.ports = std::move(made);
  }
  // The capture files receive their links only here, so their host calls must not run before this
  // step.
  if (auto* files = dynamic_cast<TCaptureFiles*>(own.capture.get())) {
    files->Attach({hosts.engineWindow, *engine, *driver, settings_, app, c.rxMemo, c.replayButton,
                   c.saveButton, c.sent, c.fileLabel});
  }
  // The program's displays draw the engine's spectrum and levels into the window's boxes.
  if (auto* displays = dynamic_cast<TDisplays*>(own.display.get())) {
    // Only the program's own displays are attached; the engine, the clock and the three window
    // boxes are needed for drawing.
    DisplayLinks links;
    links.engine = engine;
    links.settings = &settings_;
    links.window = &hosts.engineWindow;
    links.clock = &clock;
    links.box = &c.fftBox;
    links.scalePanel = &c.scalePanel;
    links.strip = &c.oscillogram;
    links.scaleMouseUp = hosts.scaleMouseUp;
    displays->Attach(links);
  }
  // A given transmit part leaves the PumpHost's transmit forwards pointing at that part.
  if (given_.transmit != nullptr) {
    transmit = given_.transmit;
  } else {
    TEngine& e = *engine;
    // Every reference dereferenced here is non-null at this point: sound was filled above, and
    // ports, rig and callsigns are set on both of their branches.
    own.transmit = std::make_unique<TTransmitControl>(TransmitLinks{e.tx,
                                                                    e.TxQueue,
                                                                    e.SentEcho,
                                                                    e.params,
                                                                    *driver,
                                                                    *sound,
                                                                    settings_,
                                                                    app,
                                                                    *ports,
                                                                    *rig,
                                                                    exchangePort,
                                                                    macros,
                                                                    *callsigns,
                                                                    dialogs,
                                                                    *rxSink,
                                                                    logger,
                                                                    hosts.engineWindow,
                                                                    hosts.setTransmit,
                                                                    c.beaconOn,
                                                                    c.beaconSeconds,
                                                                    c.input,
                                                                    c.sent,
                                                                    c.txButton,
                                                                    c.pauseButton,
                                                                    c.sendTextFile,
                                                                    c.sendFileBypass});
    // From here on, the PumpHost's transmit forwards have a target.
    transmit = own.transmit.get();
  }
  // This comes after the transmit control because the macros take *transmit; a given macro part is
  // not attached.
  if (auto* formMacros = dynamic_cast<FormMacros*>(own.macros.get())) {
    formMacros->Attach({*engine, *driver, *transmit, logger, automation, capture, exchangePort,
                        hosts.commands, c.qso, c.input, c.rxMemo, c.sent, c.afcButton, c.txAfcButton,
                        c.window, c.shutdownDone});
  }
  if (auto* server = dynamic_cast<TAutomationServer*>(own.automation.get())) {
    // Attached last, since it needs the ports, the transmit control and the callsigns made above.
    server->Attach({settings_,
                    engine->params,
                    macroTable_,
                    macros,
                    *callsigns,
                    *ports,
                    *transmit,
                    hosts.commands,
                    hosts.automation,
                    c.window,
                    c.input,
                    c.rxMemo,
                    c.sent,
                    c.beaconUpDown,
                    c.macroButtons,
                    c.butMacro,
                    c.engineStarted,
                    c.shutdownDone,
                    c.startupCountdown,
                    c.beaconOn});
  }
}

}  // namespace vestrel
