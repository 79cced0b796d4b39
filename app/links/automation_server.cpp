/*
 * Publishes the window's automation interface on the D-Bus session bus and keeps one record per
 * calling client. Register exports the object and claims the bus name. Every exported method runs
 * through Guard, which first calls Enter to record the caller, give it a free event slot and lock
 * the window against closing, then runs the body and turns a thrown std::exception into an error
 * reply. The service watcher reports clients that leave the bus to ClientLeft, which frees their
 * slot and unlocks the window once the count reaches zero. Events go out through ToEachClient as
 * targeted signals, and text is converted with the receive font's code page.
 */
#include "app/links/automation_server.h"

#include <QAction>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <cmath>
#include <cstdio>
#include <exception>

#include "app/links/logger_link.h"
#include "app/links/session_bus.h"
#include "engine/modem_params.h"
#include "memo/code_pages.h"
#include "memo/qt/styled_memo_widget.h"

namespace vestrel {

// Shared by every server instance; it starts at 0x100, and with the step and mask below it only
// ever holds odd multiples of 0x100.
uint32_t TAutomationServer::automationSequence = 0x100;

namespace {
// Advancing by 0x200 under the 0x7F00 mask walks 0x100, 0x300, ... 0x7F00 and then wraps: 0x7F00 +
// 0x200 = 0x8100, masked to 0x0100, a cycle of 64 values.
constexpr uint32_t kSequenceStep = 0x200;
constexpr uint32_t kSequenceMask = 0x7F00;

}  // namespace

// The watcher only reports clients leaving the bus; it gets its connection in Register, so nothing
// is reported before then.
TAutomationServer::TAutomationServer() {
  watcher_.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
  connect(&watcher_, &QDBusServiceWatcher::serviceUnregistered, this, &TAutomationServer::ClientLeft);
}

// Only a successful Register exported anything, so a server that never registered leaves the bus
// alone.
TAutomationServer::~TAutomationServer() {
  if (registered_) {
    bus_.unregisterObject(QString::fromLatin1(kPath));
    bus_.unregisterService(QString::fromLatin1(kService));
  }
}

// Emplacing replaces any earlier links; the methods dereference l_ without checking it.
void TAutomationServer::Attach(const AutomationLinks& links) {
  l_.emplace(links);
}

void TAutomationServer::Register(bool activated) {
  // Stored on every call, even when already registered, so a later call can change whether the
  // last client's departure ends the program.
  activated_ = activated;
  if (registered_) return;
  // A failed attempt leaves registered_ false, so the next call tries again on a fresh connection.
  bus_ = SessionBus();
  if (!bus_.isConnected()) {
    std::fprintf(stderr, "Vestrel: no D-Bus session bus; the automation server is off.\n");
    return;
  }
  // The object before the name: a client that started this instance through the bus waits for
  // the name, and its call comes in on the bus thread the moment the name is owned.
  bus_.registerObject(QString::fromLatin1(kPath), this,
                      QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportScriptableSignals);
  // The watcher must use this connection, because the client names it watches are unique names on
  // it.
  watcher_.setConnection(bus_);
  // Fails when another process owns the name; the object is withdrawn again and registered_ stays
  // false, which keeps ToEachClient and the destructor off the bus.
  if (!bus_.registerService(QString::fromLatin1(kService))) {
    bus_.unregisterObject(QString::fromLatin1(kPath));
    std::fprintf(stderr, "Vestrel: the bus name %s is taken by another instance; the automation server is off.\n",
                 kService);
    return;
  }
  registered_ = true;
}

// Clients ---------------------------------------------------------------------------------------

void TAutomationServer::LockWindow(bool locked) {
  // Read before the flag changes, because that change hides the window.
  const bool visible = l_->window.isVisible();
  // The close button is present exactly when unlocked, so a flag equal to locked means the state
  // must flip; otherwise the window is not rebuilt.
  if (l_->window.windowFlags().testFlag(Qt::WindowCloseButtonHint) == locked) {
    l_->window.setWindowFlag(Qt::WindowCloseButtonHint, !locked);
    // Changing a window flag rebuilds the window, which hides it.
    if (visible) l_->window.show();
  }
  // The Exit menu item follows the lock on every call, even when the flag was already right.
  l_->host.SetMenuEnabled("Exit", !locked);
}

void TAutomationServer::Enter() {
  // Calls made from inside the program have no bus caller and create no object.
  if (!calledFromDBus()) return;
  const QString client = message().service();
  // An empty sender or an already known client changes nothing, so repeated calls from one client
  // count once.
  if (client.isEmpty() || objects_.count(client) != 0) return;
  int slot = -1;
  // The first free slot is taken; with all 8 held, slot stays -1 and the client is recorded but
  // receives no events.
  for (int i = 0; i < kSlots; ++i) {
    if (slots_[i].isEmpty()) {
      slot = i;
      slots_[i] = client;
      break;
    }
  }
  objects_.emplace(client, slot);
  watcher_.addWatchedService(client);
  // count_ can also be set through SetClientCount, so it is kept beside objects_ rather than
  // derived from it.
  count_.fetch_add(1);
  LockWindow(true);
}

void TAutomationServer::ClientLeft(const QString& client) {
  const auto it = objects_.find(client);
  if (it == objects_.end()) return;
  // Cleared only if this client still holds the slot; after BeforeDisconnect the record holds -1
  // and the slot may already be another client's.
  if (it->second >= 0 && slots_[it->second] == client) slots_[it->second].clear();
  objects_.erase(it);
  watcher_.removeWatchedService(client);
  // fetch_sub returns the old value, so old minus one is the new count; the window unlocks at zero
  // or below.
  if (count_.fetch_sub(1) - 1 <= 0) {
    LockWindow(false);
    // Started by the bus for a client: ends with its last client.
    if (activated_ && objects_.empty()) l_->host.RequestTermination();
  }
}

// Events ----------------------------------------------------------------------------------------

QDBusMessage TAutomationServer::Signal(int slot, const char* name) const {
  // Addressed to the slot's client name alone, so other listeners on the bus do not receive it.
  return QDBusMessage::createTargetedSignal(slots_[slot], QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
                                            QString::fromLatin1(name));
}

template <typename Fill>
void TAutomationServer::ToEachClient(const char* name, Fill&& fill) {
  // Nothing is built when no client is counted or the bus name was never claimed.
  if (count_.load() <= 0 || !registered_) return;
  for (int i = 0; i < kSlots; ++i) {
    if (slots_[i].isEmpty()) continue;
    QDBusMessage m = Signal(i, name);
    // fill runs once per recipient, so values it computes, such as the sequence number, can differ
    // between clients.
    fill(m);
    bus_.send(m);
  }
}

void TAutomationServer::FireOnCallsign(const std::string& call) {
  ToEachClient("OnCallsign", [&](QDBusMessage& m) { m << Text(call); });
}

void TAutomationServer::FireOnCommand(uint32_t code) {
  ToEachClient("OnCommand", [&](QDBusMessage& m) { m << uint(code); });
}

void TAutomationServer::FireOnCommandEx(uint32_t code, uint32_t fields, const std::string& text) {
  // Each object's event carries a sequence number of its own.
  ToEachClient("OnCommandEx", [&](QDBusMessage& m) {
    // The sequence is ORed into the code: code 0x05 with sequence 0x300 goes out as 0x305.
    m << uint(code | automationSequence) << uint(fields) << Text(text);
    // Advanced after each client's message, so with two clients one event uses 0x100 and 0x300 and
    // the next starts at 0x500.
    automationSequence = (automationSequence + kSequenceStep) & kSequenceMask;
  });
}

// Helpers ---------------------------------------------------------------------------------------

template <typename F>
void TAutomationServer::Guard(F&& body) {
  // Enter runs before the body, so even a method that refuses or throws records its caller and
  // locks the window.
  Enter();
  try {
    body();
  } catch (const std::exception& e) {
    // Only bus callers get a reply; for an internal call the exception is dropped. Exceptions not
    // derived from std::exception are not caught here.
    if (calledFromDBus()) sendErrorReply(QString::fromLatin1(kError), QString::fromLocal8Bit(e.what()));
  }
}

bool TAutomationServer::RefuseBeforeStart() {
  // Returns true when the caller must stop; the error reply tells a bus client why.
  if (l_->engineStarted) return false;
  if (calledFromDBus()) {
    sendErrorReply(QString::fromLatin1(kError), QStringLiteral("Vestrel is starting: the settings are not loaded yet"));
  }
  return true;
}

bool TAutomationServer::ShuttingDown() const {
  return l_->shutdownDone != 0;
}

QString TAutomationServer::Text(const std::string& bytes) const {
  // Bytes are read in the code page of the receive font's charset and Bytes converts back with the
  // same one, so changing that charset changes the mapping in both directions.
  return QString::fromStdU16String(
      ToUtf16(ToBytes(bytes), CodePageOfCharset(l_->settings.RxFont.FontCharset)));
}

std::string TAutomationServer::Bytes(const QString& text) const {
  return ToChars(FromUtf16(text.toStdU16String(), CodePageOfCharset(l_->settings.RxFont.FontCharset)));
}

std::string TAutomationServer::InputBytes() const {
  return ToChars(l_->input.GetTextContent());
}

// Methods ---------------------------------------------------------------------------------------

void TAutomationServer::SendMacro(int MacNum) {
  Guard([&] {
    // Macro numbers 0 to 36 are accepted; out-of-range numbers and shutdown are ignored without an
    // error reply.
    if (ShuttingDown() || MacNum < 0 || MacNum > 36) return;
    l_->commands.RunMacro(MacNum);
  });
}

void TAutomationServer::SetMacro(int MacNum, const QString& MacText) {
  Guard([&] {
    if (MacNum < 0 || MacNum > 36) return;
    l_->macroTable.Macro[static_cast<size_t>(MacNum)] = Bytes(MacText);
    l_->host.UpdateMacroButtonHints();
  });
}

void TAutomationServer::BeaconOnOff(int cmd) {
  Guard([&] {
    // Switching the beacon off is still allowed during shutdown; only switching it on is refused.
    if (cmd != 0 && ShuttingDown()) return;
    l_->commands.SwitchBeacon(cmd != 0);
  });
}

void TAutomationServer::SetBeaconPeriod(int period) {
  Guard([&] {
    // Clamped to 5..999: 3 becomes 5, 1000 becomes 999, 60 stays 60.
    const int p = period < 5 ? 5 : period >= 1000 ? 999 : period;
    l_->settings.BeaconPeriod = p;
    l_->beaconUpDown.setValue(p);
    l_->settings.BeaconPeriod = p;
  });
}

void TAutomationServer::GetBeaconPeriod(int& period) {
  Guard([&] { period = l_->settings.BeaconPeriod; });
}

void TAutomationServer::TxOnOff(int cmd) {
  Guard([&] {
    // Stopping is never refused; starting is skipped while shutting down or when already
    // transmitting.
    if (cmd == 0) {
      l_->commands.SetTransmit(false);
    } else if (!ShuttingDown() && !l_->commands.Transmitting()) {
      l_->commands.SetTransmit(true);
    }
  });
}

void TAutomationServer::PauseOnOff(int cmd) {
  Guard([&] { l_->commands.SetPause(cmd != 0); });
}

void TAutomationServer::GetButtons(int& isbeacon, int& istx, int& ispause, int& issound) {
  Guard([&] {
    isbeacon = l_->beaconOn ? 1 : 0;
    istx = l_->commands.Transmitting() ? 1 : 0;
    ispause = l_->transmit.Paused() ? 1 : 0;
    issound = 0;  // not reported
  });
}

void TAutomationServer::AddSymbol(int symbol) {
  // Only the low byte is passed on: 0x141 becomes 0x41.
  Guard([&] { l_->macros.AddSymbol(symbol & 0xFF); });
}

void TAutomationServer::AddString(const QString& str) {
  Guard([&] {
    for (const char c : Bytes(str)) {
      // A NUL byte ends the string; bytes are widened as unsigned, so values above 127 arrive as
      // 128..255.
      if (c == '\0') break;
      l_->macros.AddSymbol(static_cast<unsigned char>(c));
    }
  });
}

void TAutomationServer::GetInputLength(int& len) {
  Guard([&] {
    // The input's bytes minus those already sent, clamped at zero: 120 bytes with 100 sent gives
    // 20.
    const auto n = static_cast<int32_t>(InputBytes().size()) - l_->transmit.SentChars();
    len = n < 0 ? 0 : n;
  });
}

void TAutomationServer::GetInputText(QString& text) {
  Guard([&] {
    const std::string all = InputBytes();
    const int32_t sent = l_->transmit.SentChars();
    // The unsent tail of the input; empty when everything is sent or the sent count is negative.
    text = sent >= 0 && static_cast<size_t>(sent) < all.size() ? Text(all.substr(static_cast<size_t>(sent)))
                                                                : QString();
  });
}

void TAutomationServer::GetSentText(QString& text) {
  Guard([&] {
    QString t = l_->sent.toPlainText();
    // Line ends go out as CR LF.
    t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    text = t;
  });
}

void TAutomationServer::SetMacroButton(int MacNum, const QString& ButtText) {
  Guard([&] {
    // Button numbers run 1 to 36, while macro texts also accept 0.
    if (MacNum < 1 || MacNum > 36) return;
    const auto n = static_cast<size_t>(MacNum);
    l_->macroTable.ButtonName[n] = Bytes(ButtText);
    // The table filled at engine start takes precedence over the built buttons; with neither, only
    // the stored name changes.
    QPushButton* b = l_->macroButtons[n] != nullptr ? l_->macroButtons[n] : l_->butMacro[n];
    if (b != nullptr) b->setText(ButtText);
  });
}

void TAutomationServer::ShowSetup(int PageNum) {
  Guard([&] {
    if (RefuseBeforeStart() || ShuttingDown()) return;
    l_->host.ShowSetup(PageNum);
  });
}

void TAutomationServer::SetVal(const QString& Name, const QString& Val) {
  Guard([&] { l_->macros.SetVal(Bytes(Name), Bytes(Val)); });
}

void TAutomationServer::CallColor(const QString& Callsign, int Color) {
  Guard([&] { l_->callsigns.Highlight(Bytes(Callsign), Color); });
}

void TAutomationServer::GetInterfaceOptions(int& PttPort, int& PttPins, int& DoFsk, int& ExPort, int& ExSpeed,
                                            int& ExDllChannel, int& InputSoundCard, int& OutputSoundCard,
                                            int& InputSamplingRate, int& OutputSamplingRate,
                                            int& DuplexSoundCard) {
  Guard([&] {
    // During the start-up countdown only PttPort is written, as -999; the other outputs keep what
    // the caller passed.
    if (l_->startupCountdown != 0) {
      PttPort = -999;
      return;
    }
    const TAppSettings& s = l_->settings;
    // Marker 0x40000000, which SetInterfaceOptions recognises; type in bits 24..27, number in
    // 16..23, the low 16 bits of XPortAddress below. Type 1, number 3, address 0x0200 give
    // 0x41030200.
    PttPort = static_cast<int>(0x40000000u | ((static_cast<uint32_t>(s.PttPortType) << 24) & 0x0F000000u) |
                               ((static_cast<uint32_t>(s.PttPortNumber) << 16) & 0x00FF0000u) |
                               (static_cast<uint32_t>(s.XPortAddress) & 0xFFFFu));
    // Same marker; keying pin in bits 16..23, power pins in 8..15 and 0..7: pins 2, 7, 8 give
    // 0x40020708.
    PttPins = static_cast<int>(0x40000000u | ((static_cast<uint32_t>(s.PttPin) << 16) & 0x00FF0000u) |
                               ((static_cast<uint32_t>(s.PowerPin1) & 0xFFu) << 8) |
                               (static_cast<uint32_t>(s.PowerPin2) & 0xFFu));
    DoFsk = s.UseTxD;
    ExPort = s.ExchangePortNumber;
    ExSpeed = s.ExchangeSpeed;
    ExDllChannel = s.ExCanal;
    InputSoundCard = s.SoundCardNumber + 1;
    OutputSoundCard = s.OutSoundCardNumber + 2;
    // The setting times 1000, rounded: 11.025 gives 11025.
    InputSamplingRate = static_cast<int>(std::lround(s.SamplingFreq * 1000.0));
    OutputSamplingRate = static_cast<int>(std::lround(s.OutSamplingFreq * 1000.0));
    DuplexSoundCard = s.UseDuplex;
  });
}

void TAutomationServer::SetInterfaceOptions(int PttPort, int PttPins, int DoFsk) {
  Guard([&] {
    if (RefuseBeforeStart() || ShuttingDown()) return;
    TAppSettings& s = l_->settings;
    const auto port = static_cast<uint32_t>(PttPort);
    // Values 0..21 are short port numbers; 0 sets type 0.
    if (PttPort >= 0 && PttPort <= 21) {
      s.PttPortType = 0;
      // 1..15 keep the number as given with type 1 and leave the pins as they were.
      if (PttPort >= 1 && PttPort <= 15) {
        s.PttPortType = 1;
        s.PttPortNumber = PttPort;
      } else if (PttPort >= 16 && PttPort <= 18) {
        s.PttPortType = 2;
        s.PttPortNumber = PttPort - 15;
        s.PttPin = 2;
        s.PowerPin1 = 7;
        s.PowerPin2 = 8;
      } else if (PttPort >= 19) {
        s.PttPortType = 3;
        s.PttPortNumber = PttPort - 18;
        s.PttPin = 6;
        s.PowerPin1 = 7;
        s.PowerPin2 = 8;
      }
    } else if (PttPort >= 0x40000000) {
      s.PttPortType = static_cast<int32_t>((port >> 24) & 0x0F);
      s.PttPortNumber = static_cast<int32_t>((port >> 16) & 0xFF);
      s.XPortAddress = static_cast<int32_t>((static_cast<uint32_t>(s.XPortAddress) & 0xFFFF0000u) | (port & 0xFFFF));
    }
    const auto pins = static_cast<uint32_t>(PttPins);
    // 0..2 only matter for type 1 ports: 1 selects pin 1, while 0 and 2 select pin 2.
    if (PttPins >= 0 && PttPins <= 2) {
      if (s.PttPortType == 1) s.PttPin = PttPins == 1 ? 1 : 2;
    } else if (PttPins >= 0x40000000) {
      s.PttPin = static_cast<int32_t>((pins >> 16) & 0xFF);
      s.PowerPin1 = static_cast<int32_t>((pins >> 8) & 0xFF);
      s.PowerPin2 = static_cast<int32_t>(pins & 0xFF);
    }
    // A negative DoFsk leaves the setting alone.
    if (DoFsk >= 0) s.UseTxD = DoFsk;
    // The port is reapplied from the merged settings and the exchange port is set again, whether
    // or not anything changed.
    l_->ports.SetPttPort(s.PttPortType, s.PttPortNumber, s.PttPin, s.PowerPin1, s.PowerPin2);
    l_->host.SetDataExchangePort(s.ExchangePortNumber);
  });
}

void TAutomationServer::SaveSetup() {
  Guard([&] {
    if (RefuseBeforeStart()) return;
    l_->host.SaveSettings();
  });
}

void TAutomationServer::GetLastCallsign(QString& Call, int& Position) {
  Guard([&] {
    const std::string call = l_->callsigns.CurrentCall();
    const int32_t pos = l_->callsigns.CallPosition();
    // A missing call or a negative position reads as an empty string and -1.
    if (call.empty() || pos < 0) {
      Call = QString();
      Position = -1;
    } else {
      Call = Text(call);
      Position = pos;
    }
  });
}

void TAutomationServer::PollCallsign() {
  // The empty body means the call only records its caller through Enter.
  Guard([] {});
}

void TAutomationServer::GetFreqs(int& Mode, int& Reverse, int& istx, int& RxFreqL, int& RxFreqH, int& TxFreqL,
                                 int& TxFreqH) {
  Guard([&] {
    const TModemParams& p = l_->params;
    Mode = p.Mode;
    Reverse = p.Reverse;
    istx = l_->commands.Transmitting() ? 1 : 0;
    // Receive tones count at the input converter's 11025 samples per second, transmit tones at
    // the playback rate.
    const double rx = 11025.0 / 32768.0;
    const double tx = l_->settings.OutSamplingFreq / 32768.0;
    // A tone value of 8192 gives 8192 × 11025 / 32768 = 2756.25, rounded to 2756.
    RxFreqL = static_cast<int>(std::lround(p.RxTone[0] * rx));
    RxFreqH = static_cast<int>(std::lround(p.RxTone[1] * rx));
    TxFreqL = static_cast<int>(std::lround(p.TxTone[0] * tx));
    TxFreqH = static_cast<int>(std::lround(p.TxTone[1] * tx));
  });
}

void TAutomationServer::BeforeDisconnect() {
  Guard([&] {
    if (!calledFromDBus()) return;
    const auto it = objects_.find(message().service());
    // Unknown clients and clients already without a slot change nothing.
    if (it == objects_.end() || it->second < 0) return;
    slots_[it->second].clear();
    // The record stays, so the window stays locked and the count unchanged until the client leaves
    // the bus; -1 keeps ClientLeft from clearing a slot that another client may take in the
    // meantime.
    it->second = -1;
  });
}

void TAutomationServer::HideShow(int Show) {
  Guard([&] {
    if (Show != 0) {
      l_->window.showNormal();
      l_->window.raise();
    } else {
      l_->window.showMinimized();
    }
  });
}

void TAutomationServer::GetRxLength(int& Length) {
  Guard([&] { Length = static_cast<int>(l_->rxMemo.GetTextContent().size()); });
}

void TAutomationServer::GetRxText(int StartPosition, QString& RxText) {
  Guard([&] {
    const std::string all = ToChars(l_->rxMemo.GetTextContent());
    const size_t start = StartPosition < 0 ? 0 : static_cast<size_t>(StartPosition);
    // A negative start reads from 0; a start at or past the end gives an empty string.
    RxText = start < all.size() ? Text(all.substr(start)) : QString();
  });
}

}  // namespace vestrel
