// The setup dialog filled from the settings, its handlers, and the settings applied to the
// running program.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <algorithm>
#include <cmath>

#include "app/core/settings_file.h"
#include "app/core/setup_tables.h"
#include "app/core/status_panels.h"
#include "app/setup/setup_form.h"
#include "app/window/engine_driver.h"
#include "app/window/font_dialogs.h"
#include "app/window/font_setting_qt.h"
#include "app/window/message_boxes.h"
#include "engine/engine.h"
#include "engine/sound_control.h"
#include "memo/code_pages.h"
#include "memo/sm_support.h"

namespace vestrel {

namespace {

// Each byte becomes the character with the same code, so the formatted numbers and fixed captions
// put into the controls pass through unchanged.
QString Latin(std::string_view s) {
  return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

// An index the list holds, else its first item.
void Select(QComboBox* box, int index) {
  // Any index outside the list falls back to item 0. For example, a stored pin of 7 on a
  // three-item list shows item 0, and so does a stored -1.
  box->setCurrentIndex(index >= 0 && index < box->count() ? index : 0);
}

// Strips spaces and tabs from both ends, and a string of blanks only gives an empty one. For
// example, "  DL0ABC \t" has its first non-blank at 2 and its last at 7, so the result is
// substr(2, 6) = "DL0ABC".
std::string TrimBlanks(std::string s) {
  const size_t first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// Gives the value that Changed compares. An editable combo box is compared by its text, because
// typing does not move its index. A widget of any other type gives a null QVariant, which always
// equals itself, so such a control never counts as changed.
QVariant StateOf(const QWidget* w) {
  if (const auto* c = qobject_cast<const QComboBox*>(w)) {
    return c->isEditable() ? QVariant(c->currentText()) : QVariant(c->currentIndex());
  }
  if (const auto* e = qobject_cast<const QLineEdit*>(w)) return e->text();
  if (const auto* b = qobject_cast<const QAbstractButton*>(w)) return b->isChecked();
  if (const auto* s = qobject_cast<const QSpinBox*>(w)) return s->value();
  return {};
}

// The waterfall coefficients in the order of the six edits.
constexpr double TWaterfallSettings::*kCoefficients[6] = {&TWaterfallSettings::H0, &TWaterfallSettings::H1,
                                                          &TWaterfallSettings::S0, &TWaterfallSettings::S1,
                                                          &TWaterfallSettings::L0, &TWaterfallSettings::L1};
// The display colours in the order of DisplayColours.
constexpr int32_t TAppSettings::*kDisplayColours[8] = {
    &TAppSettings::FFTBackground, &TAppSettings::CurrSpectrumColor, &TAppSettings::PeakSpectrumColor,
    &TAppSettings::RxMarkColor,   &TAppSettings::TxMarkColor,       &TAppSettings::OscBackground,
    &TAppSettings::SignalColor,   &TAppSettings::ThresholdColor};

// Hands the earlier value to the parser. A result that is not finite keeps the earlier value, and
// any other result is clamped to ±9.99, so a typed 12.5 becomes 9.99.
double Coefficient(const QLineEdit* edit, double earlier) {
  const double v = ParseDecimalText(edit->text().toStdString(), earlier);
  return std::isfinite(v) ? std::clamp(v, -9.99, 9.99) : earlier;
}

}  // namespace

// --- state of the controls -------------------------------------------------------------

void TSetupForm::TakeSnapshot() {
  // Records one state per entry of controls_. It is called at the end of both load and apply, so
  // each apply compares against what the controls showed after the last load or apply.
  snapshot_.clear();
  for (const QWidget* w : controls_) snapshot_.emplace_back(w, StateOf(w));
}

// Does a linear search of the snapshot. A control that is not in it counts as unchanged, so Flag
// and Index return the stored value for it.
bool TSetupForm::Changed(const QWidget* control) const {
  for (const auto& [w, state] : snapshot_) {
    if (w == control) return StateOf(w) != state;
  }
  return false;
}

// An untouched box returns the stored value as it is, even one other than 0 or 1. A box that was
// toggled yields exactly 0 or 1.
int TSetupForm::Flag(const QCheckBox* box, int32_t current) const {
  if (!Changed(box)) return current;
  return box->isChecked() ? 1 : 0;
}

// The offset maps the list position to the stored number. In InputCardNumBox "DEFAULT" is item 0,
// so with -1, item 0 gives -1 and device "0  name" at item 1 gives 0.
int TSetupForm::Index(const QComboBox* box, int current, int offset) const {
  if (!Changed(box)) return current;
  return box->currentIndex() + offset;
}

int TSetupForm::CodePage() const {
  // Reads the charset from the stored receive font, not the working copy RxFont, so a font chosen
  // in the dialog affects this conversion only once ApplyFonts has stored it.
  return CodePageOfCharset(l_.settings.RxFont.FontCharset);
}

QString TSetupForm::FromCodePage(const std::string& bytes) const {
  return QString::fromStdU16String(ToUtf16(ToBytes(bytes), CodePage()));
}

std::string TSetupForm::ToCodePage(const QString& text) const {
  return ToChars(FromUtf16(text.toStdU16String(), CodePage()));
}

bool TSetupForm::Closing() const {
  // Nonzero once shutdown has begun. Each apply step checks it before it reopens ports, devices or
  // libraries.
  return l_.shutdownDone != 0;
}

void TSetupForm::Pause100Ms() {
  // Ten 10 ms sleeps with message processing between them. The window keeps repainting and clicks
  // are handled during the wait, which is why ApplySetupDialog guards with applying_.
  AppControl& app = l_.app;
  for (int i = 0; i < 10; ++i) {
    app.SleepMs(10);
    app.ProcessMessages();
  }
}

// --- filling ---------------------------------------------------------------------------

void TSetupForm::LoadSetupDialog() {
  const TAppSettings& s = l_.settings;
  TEngine& engine = l_.engine;
  // 1. The port address; without the port driver the parallel-port types read "NONE".
  XPortEdit->setText(Latin(FormatPortAddress(s.XPortAddress)));
  // Items 2 and 3 of the type list are the parallel-port types. Without the driver, FillPortLists
  // and ApplyPorts also force them back to type 0.
  const bool noDriver = l_.ports.PortDriverMissing();
  for (int type : {2, 3})
    PortTypeBox->setItemText(type, Latin(noDriver ? "NONE" : PortTypeCaptions()[size_t(type)]));
  // 2. The type with its lists, the port, the pins, the FSK line.
  PortTypeBox->setCurrentIndex(s.PttPortType >= 0 && s.PttPortType <= 6 ? s.PttPortType : 0);
  // The stored port number counts from 1 and the list from 0, so COM3 (3) selects index 2.
  FillPortLists(s.PttPortNumber - 1);
  // The pins are selected after FillPortLists, which has just put in the type's default pins, so
  // the stored pins win.
  Select(PttPinBox, s.PttPin);
  Select(Power1PinBox, s.PowerPin1);
  Select(Power2PinBox, s.PowerPin2);
  // Kept for PortNumberBoxChange, which sets the FSK box from this value rather than from the
  // box's current check.
  loadedUseTxD_ = s.UseTxD;
  // 3. The exchange port, its speed, the channels.
  Select(DataExBox, s.ExchangePortNumber);
  // ExSpeedBox is compared by its text, so the speed is written as text, not picked by index.
  ExSpeedBox->setEditText(QString::number(s.ExchangeSpeed));
  // Runs again now that DataExBox and loadedUseTxD_ hold this load's values. The call inside
  // FillPortLists still saw the previous ones, so this call decides the FSK box.
  PortNumberBoxChange();
  Select(MessageChannelBox, s.MessageChannel);
  Select(ExCanalBox, s.ExCanal);
  // 4. Sound devices and rates, then the other pages' controls.
  FillDeviceLists();
  // The input list has one fixed item first and the output list two, matching the offsets -1 and
  // -2 in ApplySoundDevices. For example, stored output -2 gives "The same as Input", -1 gives
  // "DEFAULT", and device 0 gives item 2.
  Select(InputCardNumBox, s.SoundCardNumber + 1);
  Select(OutputCardNumBox, s.OutSoundCardNumber + 2);
  Select(InputCardChannelBox, s.InputCardChannel);
  Select(OutputCardChannelBox, s.OutputCardChannel);
  InSamplingRateEdit->setText(Latin(FormatSampleRate(s.SamplingFreq)));
  OutSamplingRateEdit->setText(Latin(FormatSampleRate(s.OutSamplingFreq)));
  DuplexCardBox->setChecked(s.UseDuplex != 0);
  WholeWordBox->setChecked(s.WordMode != 0);
  AfcAtMouseBox->setChecked(s.AfcAtClick != 0);
  // Filled from the member, not the settings, because ContinuousCarrier is never saved.
  ContCarrierBox->setChecked(ContinuousCarrier);
  TxAtKeyboardBox->setChecked(s.TxAtKeyboard != 0);
  RxAtFreeBufferBox->setChecked(s.RxAtFreeBuffer != 0);
  BeaconOffAtClickBox->setChecked(s.BeaconOffAtClick != 0);
  BeaconOffAtMyCallBox->setChecked(s.BeaconOffAtMyCall != 0);
  BeaconOffAtTwoCallsBox->setChecked(s.BeaconOffAtTwoCalls != 0);
  MyCallEdit->setText(FromCodePage(s.MyCall));
  Select(TuneRigByBox, s.TuneRig);
  // The rig number counts from 1 and the list from 0, the reverse of the +1 offset in ApplyRig.
  Select(RigNumberBox, s.RigNumber - 1);
  TuneBABox->setChecked(s.TuneVFOBtoA != 0);
  TuneBAEdit->setText(Latin(FormatVfoOffset(s.VFOBoffset)));
  UseWheelBox->setChecked(s.UseWheel != 0);
  WheelSpeedEdit->setValue(s.WheelSpeed);
  const int codeSet = engine.params.BaudotCodeSet;
  // A code set outside 0..3 checks the first button. Checking one radio button clears the others
  // in its group.
  AlphabetButtons[size_t(codeSet >= 0 && codeSet <= 3 ? codeSet : 0)]->setChecked(true);
  UnshiftOnSpaceBox->setChecked(s.UnshiftOnSpace != 0);
  ExtendedBaudotBox->setChecked(s.ExtendedBaudot != 0);
  BackspaceHandlingBox->setChecked(s.BackspaceHandling != 0);
  CatchWordByOneClickBox->setChecked(s.CatchWordByOneClick != 0);
  ContestModeBox->setChecked(s.ContestMode != 0);
  CopyTransferredDataBox->setChecked(s.CopyTransferredData != 0);
  UseOtherAsBox->setCurrentIndex(IndexOfCode(UseOtherItems(), s.UseOther));
  OscShowBox->setChecked(s.OscShow != 0);
  PhaseShowBox->setChecked(s.PhaseShow != 0);
  EditFieldsShowBox->setChecked(s.EditFieldsShow != 0);
  LogOscillogramBox->setChecked(s.LogarithmicOscillogram != 0);
  LogSpectrumBox->setChecked(s.LogarithmicSpectrum != 0);
  WaterFallBox->setChecked(s.WaterFall != 0);
  ShowSentInRxBox->setChecked(s.ShowSentInRx != 0);
  // The row count comes from the window, not the settings. ApplyViewPage compares against the same
  // source.
  Select(NumOfMacroBox, l_.window.MacroRows());
  // 5. The samples in the windows' fonts and colours; the display colours.
  RxFont = s.RxFont;
  SentFont = s.SentFont;
  TxFont = s.InputFont;
  ButtonFont = s.ButtonFont;
  CallColor = s.CallColor;
  SentColor = s.SentColor;
  // kDisplayColours lists the settings fields in the order of Colours, so Colours[i] and the i-th
  // colour button always name the same field.
  for (size_t i = 0; i < Colours.size(); ++i) Colours[i] = s.*kDisplayColours[i];
  ShowSamples();
  // 6. The waterfall.
  for (size_t i = 0; i < CoefficientEdits.size(); ++i) {
    // Formats each coefficient into its edit. ShowWaterfall then reads these edits back to build
    // the preview.
    CoefficientEdits[i]->setText(Latin(FormatCoefficient(s.Waterfall.*kCoefficients[i])));
  }
  WfRxMarkColor = s.Waterfall.RxMarkColor;
  WfTxMarkColor = s.Waterfall.TxMarkColor;
  ShowWaterfall();
  // 7. KISS, time zone, the logger's mode names, the capture flags.
  KissBox->setChecked(s.IsKISS != 0);
  TimeZoneBox->setCurrentIndex(IndexOfCode(TimeZoneItems(), s.UTCoffset));
  WhenChangedBox->setChecked(engine.modeSwitch.ReportModeWhenChanged);
  WithCallBox->setChecked(s.WithCall != 0);
  // The names are edited in this copy through ModeAsEditChange and reach the engine only in
  // ApplyOtherPage. Each load drops unapplied edits.
  ReportNames = engine.modeSwitch.ModeReportNames;
  // Keeps the mode chosen at the last showing. Only an empty selection, -1, is reset to the first
  // item.
  if (ModeAsBox->currentIndex() < 0) ModeAsBox->setCurrentIndex(0);
  ModeAsBoxChange();
  BinaryTransferBox->setChecked(s.BinaryTransfer != 0);
  PutTimeToFileBox->setChecked(s.PutTimeToFile != 0);
  SavePs2x5Box->setChecked(s.SavePs2x5 != 0);

  // The flags are cleared and the snapshot taken only after every control is filled, so filling
  // itself never counts as a change.
  FontsChanged = WaterfallChanged = OmniSetupUsed = false;
  TakeSnapshot();
}

void TSetupForm::FillDeviceLists() {
  // "n  name": the number the settings keep, two blanks, the ALSA name.
  auto fill = [](QComboBox* box, std::initializer_list<const char*> first,
                 const std::vector<WaveDeviceInfo>& list) {
    box->clear();
    for (const char* item : first) box->addItem(QString::fromLatin1(item));
    for (size_t n = 0; n < list.size(); ++n) {
      box->addItem(QStringLiteral("%1  %2").arg(n).arg(QString::fromStdString(list[n].name)));
      box->setItemData(box->count() - 1, QString::fromStdString(list[n].description), Qt::ToolTipRole);
    }
  };
  fill(InputCardNumBox, {"DEFAULT"}, devices_->InputDevices());
  fill(OutputCardNumBox, {"The same as Input", "DEFAULT"}, devices_->OutputDevices());
}

void TSetupForm::ShowSamples() {
  // Every preview is drawn from the working copies, so a choice not yet applied is already
  // visible. The call sign at 32..37 of the receive sample takes CallColor, and the first 30
  // characters of the transmit sample take SentColor.
  RxSample->SetFontSetting(RxFont);
  RxSample->ClearStyleRange();
  RxSample->SetDynStyle(kRxSampleCallStart, kRxSampleCallLength, CallColor);
  SentSample->SetFontSetting(SentFont);
  SentSample->ClearStyleRange();
  TxSample->SetFontSetting(TxFont);
  TxSample->ClearStyleRange();
  TxSample->SetDynStyle(0, kTxSampleSentLength, SentColor);
  ApplyFontSetting(*MacroSampleButton, ButtonFont, QPalette::ButtonText, false);
  SpectrumPreview->SetColours(Colours);
  OscPreview->SetColours(Colours);
}

void TSetupForm::ShowWaterfall() {
  // Starts from a copy of the stored waterfall settings, so an unreadable edit shows the stored
  // coefficient. Nothing here writes the settings.
  TWaterfallSettings w = l_.settings.Waterfall;
  for (size_t i = 0; i < CoefficientEdits.size(); ++i) {
    w.*kCoefficients[i] = Coefficient(CoefficientEdits[i], w.*kCoefficients[i]);
  }
  w.RxMarkColor = WfRxMarkColor;
  w.TxMarkColor = WfTxMarkColor;
  WfImage->SetPalette(w);
}

// --- handlers --------------------------------------------------------------------------

void TSetupForm::FillPortLists(int numberIndex) {
  int type = PortTypeBox->currentIndex();
  if (type < 0 || type > 6) type = 0;
  // Without the port driver, the parallel-port types 2 and 3 fall back to type 0 here as well, so
  // a selection made while the driver was missing cannot stay.
  if (l_.ports.PortDriverMissing() && (type == 2 || type == 3)) type = 0;
  PortTypeBox->setCurrentIndex(type);

  QStringList numbers;
  int highest = 0;  // the largest index kept
  // highest is the last index the list has. For example, COM1..COM99 occupy 0..98, so a stored
  // port 100 (index 99) shows COM1.
  switch (type) {
    case 2:
    case 3:
      numbers = {QStringLiteral("LPT1"), QStringLiteral("LPT2"), QStringLiteral("LPT3"),
                 QStringLiteral("LPT at address:")};
      highest = 3;
      break;
    case 4:
    case 5:
      numbers = {QStringLiteral("RIG1"), QStringLiteral("RIG2")};
      highest = 1;
      break;
    case 1:
    case 6:
      for (int n = 1; n <= 99; ++n) numbers << QStringLiteral("COM%1").arg(n);
      highest = 98;
      break;
    default:
      numbers = {QString()};
      break;
  }
  PortNumberBox->clear();
  PortNumberBox->addItems(numbers);
  PortNumberBox->setCurrentIndex(numberIndex >= 0 && numberIndex <= highest ? numberIndex : 0);

  QStringList pins;
  int ptt = 0, power1 = 0, power2 = 0;
  // Parallel pins list "NONE" and then D0..D7 as pins 2..9, so index k is D(k-1) on pin k+1. The
  // default PTT is index 2, D1 on pin 3, for type 2, and index 6, D5 on pin 7, for type 3, with
  // the power pins at D6 and D7. Serial types default PTT to RTS.
  switch (type) {
    case 1:
    case 4:
      pins = {QStringLiteral("NONE"), QStringLiteral("DTR"), QStringLiteral("RTS")};
      ptt = 2;
      break;
    case 2:
    case 3:
      pins << QStringLiteral("NONE");
      for (int d = 0; d < 8; ++d) pins << QStringLiteral("D%1 (pin%2)").arg(d).arg(d + 2);
      ptt = type == 2 ? 2 : 6;
      power1 = 7;
      power2 = 8;
      break;
    case 6:
      pins = {QStringLiteral("PTT1"), QStringLiteral("PTT2")};
      break;
    default:
      pins = {QString()};
      break;
  }
  PttPinBox->clear();
  PttPinBox->addItems(pins);
  for (QComboBox* power : {Power1PinBox, Power2PinBox}) {
    power->clear();
    // Type 6 has no power pins, so both power boxes get one empty item.
    power->addItems(type == 6 ? QStringList{QString()} : pins);
  }
  PttPinBox->setCurrentIndex(ptt);
  Power1PinBox->setCurrentIndex(power1);
  Power2PinBox->setCurrentIndex(power2);
  WexlinPinsLabel->setVisible(type == 3);
  // Updates the address edit and the FSK box for the new lists.
  PortNumberBoxChange();
}

void TSetupForm::PortTypeBoxChange() {
  // Keeps the port number's index where the new list has it. From COM3 (index 2), LPT gives LPT3,
  // and RIG falls back to RIG1 because its last index is 1.
  FillPortLists(PortNumberBox->currentIndex());
}

void TSetupForm::PortNumberBoxChange() {
  const int type = PortTypeBox->currentIndex();
  // The address edit is shown only for the fourth parallel item, "LPT at address:".
  XPortEdit->setVisible((type == 2 || type == 3) && PortNumberBox->currentIndex() == 3);
  // FSK on TxD needs a COM keying port of its own.
  const bool own = type == 1 && DataExBox->currentIndex() != PortNumberBox->currentIndex() + 1;
  FskCheckBox->setEnabled(own);
  // Restores the check from the loaded value whenever the port changes, so a check the operator
  // set by hand is lost when type, port or exchange port change.
  FskCheckBox->setChecked(own && loadedUseTxD_ != 0);
}

void TSetupForm::PttPinBoxChange() {
  const int ptt = PttPinBox->currentIndex();
  for (QComboBox* power : {Power1PinBox, Power2PinBox}) {
    // A power pin equal to the PTT pin goes back to "NONE". Index 0 is never cleared, and the two
    // power boxes are not compared with each other.
    if (power->currentIndex() != 0 && power->currentIndex() == ptt) power->setCurrentIndex(0);
  }
}

void TSetupForm::ChooseSampleFont(TFontSetting& font, bool effects) {
  // The dialog works on a copy, so cancelling it leaves the working font untouched and
  // FontsChanged unset.
  TFontSetting chosen = font;
  if (!dialogs_.ChooseFont(chosen, effects)) return;
  font = chosen;
  ShowSamples();
  FontsChanged = true;
}

void TSetupForm::ChooseColour(int32_t& colour) {
  int32_t chosen = colour;
  if (!dialogs_.ChooseColour(chosen)) return;
  colour = chosen;
  ShowSamples();
  FontsChanged = true;
}

void TSetupForm::RxFontButtonClick() {
  ChooseSampleFont(RxFont, true);
}
void TSetupForm::RxBackButtonClick() {
  ChooseColour(RxFont.Background);
}
void TSetupForm::SentFontButtonClick() {
  ChooseSampleFont(SentFont, true);
}
void TSetupForm::SentBackButtonClick() {
  ChooseColour(SentFont.Background);
}
void TSetupForm::TxFontButtonClick() {
  ChooseSampleFont(TxFont, true);
}
void TSetupForm::TxBackButtonClick() {
  ChooseColour(TxFont.Background);
}
void TSetupForm::TxSentFontButtonClick() {
  // This button sets the colour of the sent part of the transmit sample, not a font.
  ChooseColour(SentColor);
}
void TSetupForm::SetMacroFontButtonClick() {
  // The macro buttons' font is chosen without the effects that the text windows' fonts offer.
  ChooseSampleFont(ButtonFont, false);
}
void TSetupForm::CallColorButtonClick() {
  ChooseColour(CallColor);
}
void TSetupForm::SpecBackButtonClick() {
  // Colours[0..7] go back to the fields in kDisplayColours in the same order when ApplyFonts runs.
  ChooseColour(Colours[0]);
}
void TSetupForm::FastSpecButtonClick() {
  ChooseColour(Colours[1]);
}
void TSetupForm::SlowSpecButtonClick() {
  ChooseColour(Colours[2]);
}
void TSetupForm::RxMarkColorButtonClick() {
  ChooseColour(Colours[3]);
}
void TSetupForm::TxMarkColorButtonClick() {
  ChooseColour(Colours[4]);
}
void TSetupForm::OscBackButtonClick() {
  ChooseColour(Colours[5]);
}
void TSetupForm::OscColorButtonClick() {
  ChooseColour(Colours[6]);
}
void TSetupForm::OscMarkButtonClick() {
  ChooseColour(Colours[7]);
}

void TSetupForm::H0EditChange() {
  // A change to any of the six edits sets the flag. ApplyWaterfall still parses only the edits
  // whose text differs from the snapshot.
  ShowWaterfall();
  WaterfallChanged = true;
}

void TSetupForm::RxMarkButtonClick() {
  // The working colour itself is handed to the dialog, not a copy as in ChooseColour.
  if (!dialogs_.ChooseColour(WfRxMarkColor)) return;
  ShowWaterfall();
  WaterfallChanged = true;
}

void TSetupForm::TxMarkButtonClick() {
  if (!dialogs_.ChooseColour(WfTxMarkColor)) return;
  ShowWaterfall();
  WaterfallChanged = true;
}

void TSetupForm::WfImageMouseDown(int x) {
  // Moves the mark in the preview only; no setting depends on it.
  WfImage->SetMarkColumn(x);
}

void TSetupForm::WfImageMouseMove(int x, bool leftButton) {
  if (leftButton) WfImage->SetMarkColumn(x);
}

void TSetupForm::ModeAsBoxChange() {
  if (ModeAsBox->currentIndex() < 0) ModeAsBox->setCurrentIndex(0);
  // The mode comes from the item's value, not from its position in the list. The -1 guard above
  // keeps the index inside the list.
  ModeAsMode = ModeAsItems()[size_t(ModeAsBox->currentIndex())].value;
  ModeAsEdit->setText(FromCodePage(ReportNames[size_t(ModeAsMode)]));
}

void TSetupForm::ModeAsEditChange() {
  // Each keystroke stores the trimmed text in the current mode's slot, so edits to several modes
  // accumulate in ReportNames until apply or the next load.
  ReportNames[size_t(ModeAsMode)] = TrimBlanks(ToCodePage(ModeAsEdit->text()));
}

void TSetupForm::ShowOmniSetupButton1Click() {
  // Set before the call, so ApplyRig restarts rig control even when no rig control changed.
  OmniSetupUsed = true;
  const int result = l_.rig.ShowSetupDialog();
  std::string text =
      "rigctld has no setup dialog of its own: the rig is set up where rigctld is started. Vestrel "
      "reaches RIG1 and RIG2 at the addresses in section [Rigctld] of the settings file (Rig1Host, "
      "Rig1Port, Rig2Host, Rig2Port).";
  // A nonzero result puts a problem line in front of the explanation and changes the title.
  if (result != 0) text.insert(0, "Problem with OmniRig starting!\r\n\r\n");
  l_.boxes.ShowMessage(result != 0 ? "OmniRig Error" : "OmniRig", text);
}

// --- applying --------------------------------------------------------------------------

void TSetupForm::ApplySetupDialog() {
  // The waits inside process messages: a second click on OK, Apply or Save returns at once.
  if (applying_ || Closing()) return;
  // From here on every step compares with the settings as the previous steps left them. The
  // message channel is taken right after the ports.
  applying_ = true;
  ApplyPorts();
  TAppSettings& s = l_.settings;
  s.MessageChannel = Index(MessageChannelBox, s.MessageChannel);
  ApplyExchangeLibrary();
  ApplySoundDevices();
  ApplyRates();
  ApplyDuplex();
  ApplyMoxPage();
  ApplyRig();
  ApplyTextPage();
  ApplyViewPage();
  ApplyFonts();
  ApplyWaterfall();
  ApplyOtherPage();
  // The new snapshot makes the applied state the baseline, so a second Apply with nothing touched
  // reopens nothing.
  TakeSnapshot();
  applying_ = false;
}

void TSetupForm::ApplyPorts() {
  TAppSettings& s = l_.settings;
  PortsPart& ports = l_.ports;
  // 1. The parallel-port types are "NONE" without the port driver.
  const int shownType = PortTypeBox->currentIndex();
  // Reverting the type rebuilds the lists. This also makes the type box differ from the snapshot,
  // so the ports below are applied.
  if (ports.PortDriverMissing() && (shownType == 2 || shownType == 3)) {
    PortTypeBox->setCurrentIndex(0);
    PortTypeBoxChange();
  }
  // 2. The keying and exchange ports, when any of their controls was changed.
  const bool touched = std::ranges::any_of(
      std::initializer_list<const QWidget*>{PortTypeBox, PortNumberBox, FskCheckBox, DataExBox, ExSpeedBox,
                                            PttPinBox, Power1PinBox, Power2PinBox, XPortEdit},
      [this](const QWidget* w) { return Changed(w); });
  if (!touched) return;
  // Copies only the keying-port part of the settings, so k can be compared with it as a whole.
  KeyingPortSettings k = s;
  k.PttPortType = PortTypeBox->currentIndex();
  k.PttPortNumber = PortNumberBox->currentIndex() + 1;
  k.PttPin = PttPinBox->currentIndex();
  k.PowerPin1 = Power1PinBox->currentIndex();
  k.PowerPin2 = Power2PinBox->currentIndex();
  k.ExchangePortNumber = DataExBox->currentIndex();
  k.ExchangeSpeed = ParseExchangeSpeed(ExSpeedBox->currentText().toStdString());
  // An address that cannot be parsed keeps the stored one.
  k.XPortAddress = ParsePortAddress(XPortEdit->text().toStdString()).value_or(s.XPortAddress);
  const bool useTxD = FskCheckBox->isChecked();
  // Ports are reopened only if one of these values, or the FSK choice, really differs.
  if (static_cast<const KeyingPortSettings&>(s) == k && (s.UseTxD != 0) == useTxD) return;
  if (Closing()) return;
  // The ports close before the new values are stored and set up again. The exchange port follows
  // the keying port.
  ports.ClosePortsToReopen();
  static_cast<KeyingPortSettings&>(s) = k;
  s.UseTxD = useTxD ? 1 : 0;
  l_.engine.SetUseTxD(useTxD);
  ports.SetPttPort(k.PttPortType, k.PttPortNumber, k.PttPin, k.PowerPin1, k.PowerPin2);
  l_.window.SetDataExchangePort(k.ExchangePortNumber);
}

void TSetupForm::ApplyExchangeLibrary() {
  TAppSettings& s = l_.settings;
  const int channel = Index(ExCanalBox, s.ExCanal);
  // Nothing is restarted unless the channel number differs. Channel 0 leaves the library off.
  if (channel == s.ExCanal) return;
  l_.exchangeLibraryActive = false;
  l_.exchangeLibrary.Deactivate();
  s.ExCanal = channel;
  if (channel == 0) return;
  // The library has 100 ms between deactivation and the new Init. Shutdown may begin during the
  // wait, so it is checked again.
  Pause100Ms();
  if (Closing()) return;
  l_.exchangeLibraryActive = l_.exchangeLibrary.Init(channel);
  if (!l_.exchangeLibraryActive) l_.boxes.ShowMessage("Error", "ZOZARIRI.DLL initialization error!");
}

void TSetupForm::ApplySoundDevices() {
  TAppSettings& s = l_.settings;
  // These offsets undo the ones used in LoadSetupDialog: -1 for the input's "DEFAULT", -2 for the
  // output's two fixed items.
  const int input = Index(InputCardNumBox, s.SoundCardNumber, -1);
  const int output = Index(OutputCardNumBox, s.OutSoundCardNumber, -2);
  const int inChannel = Index(InputCardChannelBox, s.InputCardChannel);
  const int outChannel = Index(OutputCardChannelBox, s.OutputCardChannel);
  if (input == s.SoundCardNumber && output == s.OutSoundCardNumber && inChannel == s.InputCardChannel &&
      outChannel == s.OutputCardChannel) {
    return;
  }
  if (Closing()) return;
  // A transmission would lose its playback device with nothing left to end it: back to
  // receive first, PTT off.
  l_.window.StopTransmissionNow();
  TEngine& engine = l_.engine;
  SoundControl& sound = l_.sound;
  // Held until the function returns, so the engine sees the switch during the closing, the new
  // settings and the reopening.
  const TEngine::SoundDeviceSwitch busy(engine);
  Pause100Ms();
  sound.CloseSoundOutput();
  sound.CloseSoundInput();
  s.SoundCardNumber = input;
  s.OutSoundCardNumber = output;
  s.InputCardChannel = inChannel;
  s.OutputCardChannel = outChannel;
  engine.SetOutputCardChannel(outChannel);
  l_.driver.SetSoundDevices({input, inChannel, output});
  // The playback device opens again with the next transmission.
  if (!Closing()) sound.OpenSoundInput();
}

void TSetupForm::ApplyRates() {
  TAppSettings& s = l_.settings;
  bool changed = false;
  for (auto [edit, rate] :
       {std::pair{InSamplingRateEdit, &s.SamplingFreq}, std::pair{OutSamplingRateEdit, &s.OutSamplingFreq}}) {
    if (!Changed(edit)) continue;
    const std::optional<double> r = ParseSampleRate(edit->text().toStdString());
    // A difference of no more than 0.0001 counts as the same rate, so a parsed 11025.00005 against
    // 11025 changes nothing.
    if (r && std::fabs(*r - *rate) > 0.0001) {
      *rate = *r;
      changed = true;
    }
    // A refused rate gives way to the one in use.
    edit->setText(Latin(FormatSampleRate(*rate)));
  }
  if (!changed || Closing()) return;
  EngineDriver& driver = l_.driver;
  driver.InitInputConverter(s.SamplingFreq);
  l_.engine.SetOutputRate(s.OutSamplingFreq);
  // Every count derived from the rates follows: speed, shift and mode set again.
  driver.ApplySpeedShiftMode();
}

void TSetupForm::ApplyDuplex() {
  TAppSettings& s = l_.settings;
  const int duplex = Flag(DuplexCardBox, s.UseDuplex);
  if (duplex == s.UseDuplex) return;
  s.UseDuplex = duplex;
  TEngine& engine = l_.engine;
  engine.SetDuplex(duplex != 0);
  // Turning full duplex on only informs the engine; both devices stay as they are.
  if (duplex != 0 || Closing()) return;
  // Half duplex: the device the other direction does not use now closes.
  const TEngine::SoundDeviceSwitch busy(engine);
  Pause100Ms();
  // While transmitting, the input closes; otherwise the output closes.
  if (l_.window.Transmitting()) {
    l_.sound.CloseSoundInput();
  } else {
    l_.sound.CloseSoundOutput();
  }
}

void TSetupForm::ApplyMoxPage() {
  TAppSettings& s = l_.settings;
  s.WordMode = Flag(WholeWordBox, s.WordMode);
  s.AfcAtClick = Flag(AfcAtMouseBox, s.AfcAtClick);
  // Sent to the engine on every apply, whether the box changed or not.
  l_.engine.SetAfcAtClick(s.AfcAtClick != 0);
  s.TxAtKeyboard = Flag(TxAtKeyboardBox, s.TxAtKeyboard);
  s.RxAtFreeBuffer = Flag(RxAtFreeBufferBox, s.RxAtFreeBuffer);
  l_.engine.SetRxAtFreeBuffer(s.RxAtFreeBuffer != 0);
  s.BeaconOffAtClick = Flag(BeaconOffAtClickBox, s.BeaconOffAtClick);
  s.BeaconOffAtMyCall = Flag(BeaconOffAtMyCallBox, s.BeaconOffAtMyCall);
  s.BeaconOffAtTwoCalls = Flag(BeaconOffAtTwoCallsBox, s.BeaconOffAtTwoCalls);
  if (!Changed(MyCallEdit)) {
    // Without an own call there is nothing to watch for: the own-call watch switches
    // BeaconOffAtMyCall off.
    if (s.MyCall.empty() && s.BeaconOffAtMyCall != 0) {
      l_.callsigns.SetOwnCall(s.MyCall);
      // The box is read back from the setting, so it shows what SetOwnCall left.
      BeaconOffAtMyCallBox->setChecked(s.BeaconOffAtMyCall != 0);
    }
    return;
  }
  // Trimmed, upper case in the code page, at most 15 characters (trimmed again after the cut,
  // as the settings file reads it).
  std::string call = TrimBlanks(ToCodePage(MyCallEdit->text()));
  // Upper case is taken through the receive window's code page, not by ASCII rules.
  for (char& c : call) c = static_cast<char>(smUpperChar(static_cast<unsigned char>(c), CodePage()));
  // For example, "VERYLONGCALL12 X" cut to 15 is "VERYLONGCALL12 ", and trimming gives
  // "VERYLONGCALL12".
  call = TrimBlanks(call.substr(0, 15));
  if (call != s.MyCall) {
    s.MyCall = call;
    l_.callsigns.SetOwnCall(call);
  }
  // The edit shows the stored form, so "dl0abc " typed reads "DL0ABC" after apply.
  MyCallEdit->setText(FromCodePage(s.MyCall));
  BeaconOffAtMyCallBox->setChecked(s.BeaconOffAtMyCall != 0);
}

void TSetupForm::ApplyRig() {
  TAppSettings& s = l_.settings;
  // The list counts from 0 and the stored rig number from 1.
  const int rigNumber = Index(RigNumberBox, s.RigNumber, 1);
  const int tuneRig = Index(TuneRigByBox, s.TuneRig);
  const int tuneBA = Flag(TuneBABox, s.TuneVFOBtoA);
  const bool restart =
      tuneRig != s.TuneRig || rigNumber != s.RigNumber || tuneBA != s.TuneVFOBtoA || OmniSetupUsed;
  // The rig number is stored even when no restart follows. TuneRig and TuneVFOBtoA are stored only
  // when rig control restarts.
  s.RigNumber = rigNumber;
  if (Changed(TuneBAEdit))
    s.VFOBoffset = ParseVfoOffset(TuneBAEdit->text().toStdString()).value_or(s.VFOBoffset);
  // An offset that cannot be parsed keeps the stored one, and the edit shows that value again.
  TuneBAEdit->setText(Latin(FormatVfoOffset(s.VFOBoffset)));
  if (restart && !Closing()) {
    s.TuneRig = tuneRig;
    s.TuneVFOBtoA = tuneBA;
    l_.rig.Restart();
    // Rig control may have switched both off.
    Select(TuneRigByBox, s.TuneRig);
    TuneBABox->setChecked(s.TuneVFOBtoA != 0);
    OmniSetupUsed = false;
  }
  s.UseWheel = Flag(UseWheelBox, s.UseWheel);
  if (Changed(WheelSpeedEdit)) s.WheelSpeed = WheelSpeedEdit->value();
}

void TSetupForm::ApplyTextPage() {
  TAppSettings& s = l_.settings;
  TEngine& engine = l_.engine;
  // The code set is applied only if a radio button changed. It is then read back from the engine,
  // which holds the code set in use.
  if (std::ranges::any_of(AlphabetButtons, [this](const QRadioButton* b) { return Changed(b); })) {
    const auto checked =
        std::ranges::find_if(AlphabetButtons, [](const QRadioButton* b) { return b->isChecked(); });
    if (checked != AlphabetButtons.end()) {
      engine.SetBaudotCodeSet(static_cast<int32_t>(checked - AlphabetButtons.begin()));
      s.CodeSet = engine.params.BaudotCodeSet;
    }
  }
  s.UnshiftOnSpace = Flag(UnshiftOnSpaceBox, s.UnshiftOnSpace);
  engine.SetUnshiftOnSpace(s.UnshiftOnSpace != 0);
  // The status panel shows "UoS" while unshift on space is on, and is empty otherwise.
  l_.window.SetPanelText(kUnshiftOnSpacePanel, s.UnshiftOnSpace != 0 ? "UoS" : "");
  const int extended = Flag(ExtendedBaudotBox, s.ExtendedBaudot);
  if (extended != s.ExtendedBaudot) {
    s.ExtendedBaudot = extended;
    engine.SetExtendedBaudot(extended != 0);
  }
  // Read straight from the box, not through Flag, because it has no stored setting to keep.
  ContinuousCarrier = ContCarrierBox->isChecked();
  s.BackspaceHandling = Flag(BackspaceHandlingBox, s.BackspaceHandling);
  s.CatchWordByOneClick = Flag(CatchWordByOneClickBox, s.CatchWordByOneClick);
  s.ContestMode = Flag(ContestModeBox, s.ContestMode);
  s.CopyTransferredData = Flag(CopyTransferredDataBox, s.CopyTransferredData);
  // The stored code is the item's value, not its index.
  if (Changed(UseOtherAsBox)) s.UseOther = UseOtherItems()[size_t(UseOtherAsBox->currentIndex())].value;
}

void TSetupForm::ApplyViewPage() {
  TAppSettings& s = l_.settings;
  DisplayPart& display = l_.display;
  const int osc = Flag(OscShowBox, s.OscShow);
  // Only a changed box reaches the window.
  if (osc != s.OscShow) l_.window.ShowOscillogram(osc != 0);
  const int phase = Flag(PhaseShowBox, s.PhaseShow);
  if (phase != s.PhaseShow) {
    s.PhaseShow = phase;
    // Showing or hiding the phase display, or the waterfall below, changes the layout of the
    // display area.
    display.LayoutChanged();
  }
  const int fields = Flag(EditFieldsShowBox, s.EditFieldsShow);
  if (fields != s.EditFieldsShow) {
    s.EditFieldsShow = fields;
    l_.window.ShowEditFields(fields != 0);
  }
  s.LogarithmicOscillogram = Flag(LogOscillogramBox, s.LogarithmicOscillogram);
  s.LogarithmicSpectrum = Flag(LogSpectrumBox, s.LogarithmicSpectrum);
  const int waterfall = Flag(WaterFallBox, s.WaterFall);
  if (waterfall != s.WaterFall) {
    s.WaterFall = waterfall;
    display.LayoutChanged();
  }
  s.ShowSentInRx = Flag(ShowSentInRxBox, s.ShowSentInRx);
  // No offset: the list index is the row count.
  const int rows = Index(NumOfMacroBox, l_.window.MacroRows());
  if (rows != l_.window.MacroRows()) {
    l_.window.ShowMacroRows(rows);
    // The panel's height is how the settings file keeps the rows.
    s.ButMacroHeight = l_.macroPanel.height();
  }
}

void TSetupForm::ApplyFonts() {
  // Every working copy is written back at once, or none, when no button was used.
  if (!FontsChanged) return;
  TAppSettings& s = l_.settings;
  s.RxFont = RxFont;
  s.CallColor = CallColor;
  s.SentFont = SentFont;
  s.InputFont = TxFont;
  s.SentColor = SentColor;
  for (size_t i = 0; i < Colours.size(); ++i) s.*kDisplayColours[i] = Colours[i];
  s.ButtonFont = ButtonFont;
  // The text windows get the new fonts first, then the spectrum and oscillogram repaint with the
  // new colours.
  l_.window.ApplyFontSettings();
  l_.display.PaintSpectrum();
  l_.display.RepaintOscillogram();
  FontsChanged = false;
}

void TSetupForm::ApplyWaterfall() {
  if (!WaterfallChanged) return;
  TWaterfallSettings& w = l_.settings.Waterfall;
  for (size_t i = 0; i < CoefficientEdits.size(); ++i) {
    // Only edits that differ from the snapshot are parsed, but all six are reformatted, so
    // out-of-range text shows the clamped or kept value.
    if (Changed(CoefficientEdits[i]))
      w.*kCoefficients[i] = Coefficient(CoefficientEdits[i], w.*kCoefficients[i]);
    CoefficientEdits[i]->setText(Latin(FormatCoefficient(w.*kCoefficients[i])));
  }
  w.RxMarkColor = WfRxMarkColor;
  w.TxMarkColor = WfTxMarkColor;
  // The palette is rebuilt before the spectrum repaints, so the repaint uses the new colours.
  l_.display.BuildWaterfallPalette();
  l_.display.PaintSpectrum();
  WaterfallChanged = false;
}

void TSetupForm::ApplyOtherPage() {
  TAppSettings& s = l_.settings;
  TEngine& engine = l_.engine;
  s.IsKISS = Flag(KissBox, s.IsKISS);
  // Sent to the engine on every apply, even when the box was left as it was.
  engine.SetKissOutput(s.IsKISS != 0);
  if (Changed(TimeZoneBox)) s.UTCoffset = TimeZoneItems()[size_t(TimeZoneBox->currentIndex())].value;
  // This choice goes only to the engine; it is not stored in the settings.
  if (Changed(WhenChangedBox)) engine.SetReportModeWhenChanged(WhenChangedBox->isChecked());
  s.WithCall = Flag(WithCallBox, s.WithCall);
  // Every apply hands over the names, including edits made to any mode since the last load.
  engine.SetModeReportNames(ReportNames);
  s.BinaryTransfer = Flag(BinaryTransferBox, s.BinaryTransfer);
  s.PutTimeToFile = Flag(PutTimeToFileBox, s.PutTimeToFile);
  s.SavePs2x5 = Flag(SavePs2x5Box, s.SavePs2x5);
  engine.SetSaveBlockMessages(s.SavePs2x5 != 0);
}

}  // namespace vestrel
