/*
 * Handles both directions of the data-exchange port on the GUI thread. Bytes from the port and
 * from the exchange library each pass through their own parser. That parser calls back into the
 * private hooks to queue packet frames, apply KISS commands, expand macro words or append text to
 * the shared buffer. AppendText then posts WM_PUMP_TX, and the text pump collects the buffer
 * through PullExchangeText. Outgoing bytes, KISS frames included, are queued only while the port
 * is open.
 */
#include "app/links/exchange_port.h"

#include "engine/mode_table.h"
#include "io/com_writer.h"
#include "io/exchange_port.h"

namespace vestrel {

namespace {

// Bytes of the port parsed per message: a peer that never pauses cannot hold the GUI thread;
// what is left is announced again.
constexpr int kMaxPortBytesPerMessage = 4096;

}  // namespace

bool TExchangePort::IsOpen() const {
  return links_.shared && links_.shared->ExchangeComHandle.IsOpen();
}

bool TExchangePort::QueueExchangeByte(uint8_t c) {
  return links_.shared && vestrel::QueueExchangeByte(*links_.shared, c) == 1;
}

void TExchangePort::WriteKiss(std::span<const uint8_t> kissFrame) {
  if (!IsOpen()) return;
  for (uint8_t b : kissFrame) QueueExchangeByte(b);
}

void TExchangePort::TakePortInput() {
  // takingInput_ stops a nested call made from the parser from draining the same queue again.
  if (!links_.shared || takingInput_) return;
  takingInput_ = true;
  WorkerShared& s = *links_.shared;
  // Cleared before the look: bytes that arrive from here on are announced again.
  s.ExchangeInPosted.store(false);
  for (int n = 0; n < kMaxPortBytesPerMessage; ++n) {
    const int b = s.ExchangeIn.Take();
    if (b < 0) break;
    portInput_.PutByte(b, *this);
  }
  takingInput_ = false;
  // Bytes left past the 4096 cap, or arriving after the drain, get one new message; exchange(true)
  // keeps a second message from being posted while one is pending.
  if (s.ExchangeIn.Pending() != 0 && !s.ExchangeInPosted.exchange(true)) s.Post(WM_EXCHANGE_INPUT);
}

void TExchangePort::ShowExchangeWriteError() {
  if (!links_.shared) return;
  // exchange(0) takes the error and clears it, so each failure is shown once.
  const int error = links_.shared->ExchangeWriteError.exchange(0);
  if (error == 0 || links_.boxes == nullptr) return;
  links_.boxes->ShowMessage(ExchangeWriteErrorCaption(error), ComWriteErrorText(error));
}

int TExchangePort::PullExchangeTxSymbol() {
  // pulling_ blocks re-entry while the parser runs, in which case this reports 0.
  if (pulling_ || links_.library == nullptr) return 0;
  pulling_ = true;
  const int b = links_.library->Get();
  if (b >= 0) libraryInput_.PutByte(b, *this);
  pulling_ = false;
  return b >= 0 ? 1 : 0;
}

void TExchangePort::PullExchangeText(const std::function<void(const std::string&)>& append) {
  for (int n = 0; n < kMaxPullPerPump && PullExchangeTxSymbol() == 1; ++n) {
  }
  preBuff_.Take(append);
}

void TExchangePort::OpenPttRig() {
  if (links_.others != nullptr) links_.others->OpenPttRig();
}

void TExchangePort::RigSetPtt(bool on) {
  if (links_.others != nullptr) links_.others->RigSetPtt(on);
}

void TExchangePort::OpenExchangePort() {
  if (ports_ != nullptr) ports_->OpenExchangePort();
  if (links_.others != nullptr) links_.others->OpenExchangePort();
}

bool TExchangePort::KissInput() const {
  // KISS input applies only when the setting is non-zero and the current mode transmits without
  // sending text.
  if (links_.params == nullptr || links_.isKiss == nullptr || *links_.isKiss == 0) return false;
  const ModeRow& row = ModeRowOf(links_.params->Mode);
  return row.Transmits() && !row.sendsText;
}

void TExchangePort::QueueFrame(std::span<const int16_t> items) {
  if (links_.frames != nullptr) links_.frames->PutFrame(items);
}

void TExchangePort::KissCommand(int command, uint8_t value) {
  if (links_.channel != nullptr) links_.channel->ApplyKissCommand(command, value);
}

bool TExchangePort::ExpandMacroEscape(std::string& word) {
  return links_.macros != nullptr && links_.macros->ExpandMacroEscape(word);
}

void TExchangePort::AppendText(const std::string& text) {
  preBuff_.Append(text);
  if (links_.poster != nullptr) links_.poster->Post(WM_PUMP_TX);
}

}  // namespace vestrel
