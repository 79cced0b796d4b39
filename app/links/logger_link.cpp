/*
 * Ties the main window's four QSO fields to an external logger. Leaving a field, choosing a popup
 * item on a picked word, and contest-mode capture all end in ExportQsoField or ExportCall. Those
 * copy to the clipboard if set, write ini keys and send a bus broadcast when MessageChannel is
 * nonzero, and always fire an automation event. HandleCommand takes the logger's messages back and
 * turns them into macros, pause, transmit, beacon and callsign highlighting. Attach must run
 * first, because nearly every method reads through l_.
 */
#include "app/links/logger_link.h"

#include <QClipboard>
#include <QEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolButton>

#include "app/links/message_bus.h"
#include "app/window/message_boxes.h"
#include "app/window/qso_panel.h"
#include "engine/engine.h"
#include "memo/code_pages.h"
#include "memo/qt/styled_memo_widget.h"
#include "platform/ini_file.h"

namespace vestrel {

// Shared by every instance; each broadcast ORs it into the message word and then advances it.
uint32_t TLoggerLink::broadcastSequence = 0;

namespace {

using QsoField = TQsoPanel::Field;

// With the mask the counter runs 0, 0x200 … 0x7E00 and then wraps, since 0x7E00 + 0x200 = 0x8000
// and 0x8000 & 0x7F00 = 0, so 64 values cycle.
constexpr uint32_t kSequenceStep = 0x200;
constexpr uint32_t kSequenceMask = 0x7F00;

// The popup's items: caption, the field code the fourth field must stand for to take the word,
// the export key and code. "Call", "Name" and "Copy" are handled apart.
struct PopupItem {
  const char* caption;
  const char* key;
  uint32_t code;
};
// Matched by caption in ChoosePopupItem; the code is both the exported field bit and the UseOther
// value under which the word also lands in the Other field.
constexpr PopupItem kPopupItems[] = {
    {"Number", "NumberRcvd", kQsoNumberRcvd}, {"RST", "RprtRcvd", kQsoRstRcvd}, {"QTH", "QTH", kQsoQth},
    {"State", "State", kQsoState},            {"Subdiv", "Subdiv", kQsoSubdiv}, {"Grid", "Grid", kQsoGrid},
    {"IOTA", "IOTA", kQsoIota},               {"QSL via", "QSLVia", kQsoQslVia}, {"Remarks", "Note", kQsoNote},
};

// Only ASCII a to z are raised; bytes above that range pass through unchanged.
std::string Upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return u;
}

}  // namespace

TLoggerLink::TLoggerLink() = default;

// The menu is made without a parent, so it is deleted here by hand.
TLoggerLink::~TLoggerLink() { delete popup_; }

void TLoggerLink::Attach(const LoggerLinks& links) {
  l_.emplace(links);
}

// wired_ keeps a repeated call from installing the filter and the connections twice.
void TLoggerLink::SetDefaults() {
  if (wired_) return;
  wired_ = true;
  for (QLineEdit* e : {qso().CallEdit, qso().RSTEdit, qso().NameEdit, qso().OtherEdit})
    e->installEventFilter(this);
  // Enter moves on through the fields, the last into Input.
  connect(qso().CallEdit, &QLineEdit::returnPressed, this, [this] { qso().RSTEdit->setFocus(); });
  connect(qso().RSTEdit, &QLineEdit::returnPressed, this, [this] { qso().NameEdit->setFocus(); });
  connect(qso().NameEdit, &QLineEdit::returnPressed, this, [this] { qso().OtherEdit->setFocus(); });
  connect(qso().OtherEdit, &QLineEdit::returnPressed, this, [this] { l_->input.setFocus(); });
  popup_ = new QMenu();
  popup_->setObjectName(QStringLiteral("PopupMenu1"));
  // The first, captionless action serves as the menu's title; PickWord sets it to the picked word
  // each time.
  QAction* title = popup_->addAction(QString());
  title->setObjectName(QStringLiteral("Title1"));
  for (const char* caption :
       {"Call", "Number", "RST", "Name", "QTH", "State", "Subdiv", "Grid", "IOTA", "QSL via", "Remarks"}) {
    // Captions are string literals, so the captured pointer stays valid; the lambda reads
    // popupWord_ at click time, not when the menu is built.
    connect(popup_->addAction(QString::fromLatin1(caption)), &QAction::triggered, this,
            [this, caption] { ChoosePopupItem(caption, popupWord_); });
  }
  popup_->addSeparator();
  connect(popup_->addAction(QStringLiteral("Copy")), &QAction::triggered, this,
          [this] { ChoosePopupItem("Copy", popupWord_); });
}

bool TLoggerLink::eventFilter(QObject* watched, QEvent* e) {
  // Leaving a field for another control exports it; the window losing the focus (another
  // program, a menu or a popup) does not.
  if (e->type() == QEvent::FocusOut && static_cast<QFocusEvent*>(e)->reason() != Qt::ActiveWindowFocusReason &&
      static_cast<QFocusEvent*>(e)->reason() != Qt::PopupFocusReason) {
    if (watched == qso().CallEdit) CallEditExit();
    if (watched == qso().RSTEdit) RSTEditExit();
    if (watched == qso().NameEdit) NameEditExit();
    if (watched == qso().OtherEdit) OtherEditExit();
  }
  // Returning false lets each field still receive its own focus event.
  return false;
}

std::string TLoggerLink::KeyFor(const std::string& key) const {
  const int channel = l_->settings.MessageChannel;
  // Channel 0 or 1 leaves the key bare; channel 3 turns "Call" into "Call3".
  return channel >= 2 ? key + std::to_string(channel) : key;
}

void TLoggerLink::ToClipboard(const std::string& text) {
  // Field text is bytes in the receive font's code page, so it is decoded through that charset
  // before reaching the clipboard.
  const std::u16string u = ToUtf16(ToBytes(text), CodePageOfCharset(l_->settings.RxFont.FontCharset));
  if (QClipboard* c = QGuiApplication::clipboard()) c->setText(QString::fromStdU16String(u));
}

void TLoggerLink::ReportExportFailure(const std::string& why) {
  // The flag is never cleared here, so only this object's first failure shows a box and later ones
  // pass silently.
  if (exportFailureShown_) return;
  exportFailureShown_ = true;
  l_->boxes.ShowMessage("Error", "The logger's file cannot be written: " + why);
}

template <typename F>
void TLoggerLink::UpdateExportIni(F&& change) {
  const std::string path = LoggerIniPath(l_->settings.ExportIniFile);
  IniFile ini;
  std::string error;
  // A file that exists but cannot be read is not replaced by one holding only our keys.
  if (ini.Load(path, &error) == IniFile::LoadResult::kFailed) {
    ReportExportFailure(error);
    return;
  }
  // change works on the loaded contents, so keys written by others survive the save.
  change(ini);
  error = ini.Save(path);
  if (!error.empty()) ReportExportFailure(error);
}

void TLoggerLink::WriteExportKey(const std::string& key, const std::string& value) {
  const std::string& section = l_->settings.ExportIniSection;
  UpdateExportIni([&](IniFile& ini) { ini.WriteText(section, key, value); });
}

void TLoggerLink::NotifyCommand(int code) {
  const int channel = l_->settings.MessageChannel;
  if (channel != 0) {
    // The channel goes into bits 24 to 27: channel 3 gives 0x02000000, while channel 17 gives
    // 0x10000000, which the mask clears to 0. Unlike BroadcastQsoChange, no sequence value is
    // added.
    const uint32_t w = static_cast<uint32_t>(code) | ((static_cast<uint32_t>(channel - 1) << 24) & 0x0F000000u);
    if (MessageBus* bus = l_->bus()) bus->BroadcastTandelMessage(w, 0);
  }
  // The automation event fires even when channel 0 has turned the bus message off.
  l_->automation.FireOnCommand(static_cast<uint32_t>(code));
}

void TLoggerLink::BroadcastQsoChange(int code, uint32_t fields) {
  const int channel = l_->settings.MessageChannel;
  // Channel 0 means no broadcast, and the sequence does not advance.
  if (channel == 0) return;
  const uint32_t w = static_cast<uint32_t>(code) | broadcastSequence |
                     ((static_cast<uint32_t>(channel - 1) << 24) & 0x0F000000u);
  if (MessageBus* bus = l_->bus()) bus->BroadcastTandelMessage(w, fields);
  // Advances even when no bus exists yet, so the next message still carries a new value.
  broadcastSequence = (broadcastSequence + kSequenceStep) & kSequenceMask;
}

void TLoggerLink::FireCommandExEvent(uint32_t code, uint32_t fields, const std::string& text) {
  l_->automation.FireOnCommandEx(code, fields, text);
}

void TLoggerLink::ExportQsoField(const std::string& key, const std::string& value, uint32_t code) {
  const TAppSettings& s = l_->settings;
  // The clipboard copy does not depend on the channel; only the ini write and the broadcast do.
  if (s.CopyTransferredData != 0) ToClipboard(value);
  if (s.MessageChannel != 0) {
    UpdateExportIni([&](IniFile& ini) { ini.WriteString(s.ExportIniSection, KeyFor(key), value); });
    BroadcastQsoChange(kLinkFieldsChanged, code);
  }
  FireCommandExEvent(kLinkFieldsChanged, code, value);
}

void TLoggerLink::ClearQsoPanel() {
  const TAppSettings& s = l_->settings;
  l_->engine.ResumeDisplays();
  // The fields take the configured clear values and are read back below, so the exports carry what
  // the panel actually holds.
  qso().SetText(QsoField::kCall, s.CallOnClear);
  qso().SetText(QsoField::kRst, s.RSTOnClear);
  qso().SetText(QsoField::kName, s.NameOnClear);
  qso().SetText(QsoField::kOther, s.OtherOnClear);
  const std::string call = qso().Text(QsoField::kCall), rst = qso().Text(QsoField::kRst),
                    name = qso().Text(QsoField::kName), other = qso().Text(QsoField::kOther);
  // UseOther is the field code the Other field stands for; it is added into the broadcast mask and
  // picks the ini key, and 0 skips the Other field's automation event.
  const auto useOther = static_cast<uint32_t>(s.UseOther);
  if (s.MessageChannel != 0) {
    UpdateExportIni([&](IniFile& ini) {
      ini.WriteText(s.ExportIniSection, KeyFor("Call"), call);
      ini.WriteText(s.ExportIniSection, KeyFor("RprtSent"), rst);
      ini.WriteText(s.ExportIniSection, KeyFor("Name"), name);
      if (const char* key = OtherFieldKey(useOther)) ini.WriteText(s.ExportIniSection, KeyFor(key), other);
    });
    BroadcastQsoChange(kLinkFieldsChanged, kQsoCall + kQsoRstSent + kQsoName + useOther);
  }
  FireCommandExEvent(kLinkFieldsChanged, kQsoCall, call);
  FireCommandExEvent(kLinkFieldsChanged, kQsoRstSent, rst);
  FireCommandExEvent(kLinkFieldsChanged, kQsoName, name);
  if (useOther != 0) FireCommandExEvent(kLinkFieldsChanged, useOther, other);
  // Focus returns to Call so the next contact starts there.
  qso().CallEdit->setFocus();
}

void TLoggerLink::ExportCall(const std::string& call) {
  const TAppSettings& s = l_->settings;
  if (s.CopyTransferredData != 0) ToClipboard(call);
  // With WithCall set, the current mode's report name travels with the call; an out-of-range mode
  // gives an empty name, and then no Mode key or event.
  const std::string modeName =
      s.WithCall != 0 ? ModeName() : std::string();
  if (s.MessageChannel != 0) {
    UpdateExportIni([&](IniFile& ini) {
      ini.WriteText(s.ExportIniSection, KeyFor("Call"), call);
      if (!modeName.empty()) ini.WriteText(s.ExportIniSection, KeyFor("Mode"), modeName);
    });
  }
  uint32_t flags = kQsoCall;
  if (!modeName.empty()) {
    flags |= kQsoMode;
    // The mode event fires before the call event, and both come before the single broadcast that
    // carries both bits.
    FireCommandExEvent(kLinkFieldsChanged, kQsoMode, modeName);
  }
  FireCommandExEvent(kLinkFieldsChanged, kQsoCall, call);
  BroadcastQsoChange(kLinkFieldsChanged, flags);
}

std::string TLoggerLink::ModeName() {
  const int32_t mode = l_->engine.params.Mode;
  // Keeps the index into ModeReportNames inside the table.
  if (mode < 0 || mode >= kModeCount) return {};
  return l_->engine.modeSwitch.ModeReportNames[static_cast<size_t>(mode)];
}

void TLoggerLink::CallEditExit() {
  ExportCall(qso().Text(QsoField::kCall));
}
void TLoggerLink::RSTEditExit() {
  ExportQsoField("RprtSent", qso().Text(QsoField::kRst), kQsoRstSent);
}
void TLoggerLink::NameEditExit() {
  ExportQsoField("Name", qso().Text(QsoField::kName), kQsoName);
}

void TLoggerLink::OtherEditExit() {
  const auto code = static_cast<uint32_t>(l_->settings.UseOther);
  // When OtherFieldKey gives no key for the UseOther code, leaving the Other field exports
  // nothing.
  if (const char* key = OtherFieldKey(code)) ExportQsoField(key, qso().Text(QsoField::kOther), code);
}

void TLoggerLink::PickWord(std::string_view text, QPoint globalPos) {
  const std::string word = CleanPickedWord(text);
  // A word that cleans up to nothing opens no popup and fills no field.
  if (word.empty()) return;
  if (l_->settings.ContestMode != 0) {
    CaptureCallOrNumber(word);
    return;
  }
  // The popup is built on first need if SetDefaults has not run.
  if (popup_ == nullptr) SetDefaults();
  popupWord_ = word;
  // Displays pause while the menu is open; ChoosePopupItem resumes them.
  l_->engine.PauseDisplays(200);
  popup_->actions().first()->setText(
      QString::fromStdU16String(ToUtf16(ToBytes(word), CodePageOfCharset(l_->settings.RxFont.FontCharset))));
  popup_->popup(globalPos);
}

void TLoggerLink::ChoosePopupItem(std::string_view item, const std::string& picked) {
  // The word is cleaned again because callers other than PickWord may pass it raw.
  const std::string word = CleanPickedWord(picked);
  l_->engine.ResumeDisplays();
  if (item == "Copy") {
    ToClipboard(word);
    return;
  }
  if (item == "Call") {
    qso().SetText(QsoField::kCall, word);
    ExportCall(word);
    return;
  }
  if (item == "Name") {
    qso().SetText(QsoField::kName, word);
    ExportQsoField("Name", word, kQsoName);
    return;
  }
  for (const PopupItem& p : kPopupItems) {
    if (item != p.caption) continue;
    // The Other field takes the word only when UseOther matches this item, but the export happens
    // either way.
    if (static_cast<uint32_t>(l_->settings.UseOther) == p.code) qso().SetText(QsoField::kOther, word);
    ExportQsoField(p.key, word, p.code);
    return;
  }
}

void TLoggerLink::CaptureCallOrNumber(const std::string& picked) {
  // Upper-cased before the test, so "dl1abc" is tested and stored as "DL1ABC".
  const std::string w = Upper(CleanPickedWord(picked));
  if (w.empty()) return;
  if (LooksLikeCall(w)) {
    qso().SetText(QsoField::kCall, w);
    ExportQsoField("Call", w, kQsoCall);
    return;
  }
  // Anything not taken for a call counts as a received number.
  if (static_cast<uint32_t>(l_->settings.UseOther) == kQsoNumberRcvd) qso().SetText(QsoField::kOther, w);
  ExportQsoField("NumberRcvd", w, kQsoNumberRcvd);
}

void TLoggerLink::HandleCommand(uint32_t wParam, uint32_t lParam) {
  const TAppSettings& s = l_->settings;
  // Without a message channel the logger's commands are ignored.
  if (s.MessageChannel == 0) return;
  if (!CommandAddresses(wParam, s.MessageChannel)) return;
  // Low 24 bits up to kLinkMacroLast name a macro to run; only beyond that does the low byte
  // select a command.
  if ((wParam & 0xFFFFFFu) <= kLinkMacroLast) {
    l_->commands.RunMacro(static_cast<int>(wParam & 0xFFFFFFu));
    return;
  }
  switch (wParam & 0xFFu) {
    case kLinkColourCall: {
      // The top byte picks the key: a top byte of 0x02 reads "FoundCall3", and no top byte reads
      // plain "FoundCall".
      const std::string key = wParam < 0x1000000u ? std::string("FoundCall")
                                                  : "FoundCall" + std::to_string((wParam >> 24) + 1);
      IniFile ini;
      ini.Load(LoggerIniPath(s.ExternIniFile));
      const std::string call = TrimmedWord(ini.ReadString(s.ExternIniSection, key, "."));
      l_->callsigns.Highlight(call, static_cast<int32_t>(lParam));
      break;
    }
    case kLinkPauseOff:
      l_->commands.SetPause(false);
      break;
    case kLinkPauseOn:
      l_->commands.SetPause(true);
      break;
    case kLinkPauseToggle:
      l_->commands.PauseButtonClick();
      break;
    case kLinkReceive:
      l_->commands.SetTransmit(false);
      break;
    case kLinkTransmit:
      l_->commands.SetTransmit(true);
      break;
    case kLinkTransmitToggle:
      l_->commands.TxButtonClick();
      break;
    case kLinkBeaconOff:
      l_->commands.SwitchBeacon(false);
      break;
    case kLinkBeaconOn:
      l_->commands.SwitchBeacon(true);
      break;
    case kLinkNotSaved1:
    case kLinkNotSaved2:
      // One box at a time: a logger that repeats itself meanwhile is not heard again.
      if (lParam == 0 && !notSavedOpen_) {
        notSavedOpen_ = true;
        l_->boxes.ShowMessage("Error", "QSO not saved into the log!");
        notSavedOpen_ = false;
      }
      break;
    default: break;
  }
}

}  // namespace vestrel
