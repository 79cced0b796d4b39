// The Mode, Speed, Shift and Filters menus and the four tuning step buttons: thin handlers over
// the mode switch and the engine driver.
#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <vector>

#include "app/core/engine_status_view.h"
#include "app/core/mode_menus_view.h"
#include "app/window/rx_form.h"
#include "engine/mode_table.h"

namespace vestrel {

namespace {

// The step buttons' presses: Ctrl or the right button moves the transmit pair.
class StepButtonFilter : public QObject {
 public:
  // The filter is a child of the form, so Qt deletes it together with the form. ConnectModeMenus
  // installs this single instance on all four step buttons.
  explicit StepButtonFilter(TRxForm& form) : QObject(&form), form_(form) {}

  // Every event other than a mouse press passes through untouched. A press is routed by comparing
  // the watched object with TuneButtons[0] to [3]: single steps left and right, then large steps
  // left and right.
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() != QEvent::MouseButtonPress) return false;
    const auto* m = static_cast<QMouseEvent*>(e);
    // A press picks the transmit pair when it is a right-button press, or when Ctrl is held with
    // any button. For example, Ctrl with a left click on TuneButtons[1] calls
    // ButtonRight1MouseDown(true).
    const bool tx = m->button() == Qt::RightButton || (m->modifiers() & Qt::ControlModifier) != 0;
    if (watched == form_.controls().TuneButtons[0]) form_.ButtonLeft1MouseDown(tx);
    if (watched == form_.controls().TuneButtons[1]) form_.ButtonRight1MouseDown(tx);
    if (watched == form_.controls().TuneButtons[2]) form_.ButtonLeft5MouseDown(tx);
    if (watched == form_.controls().TuneButtons[3]) form_.ButtonRight5MouseDown(tx);
    // The filter always returns false, so the button still receives its own press; the filter only
    // adds the tuning step on top of it.
    return false;
  }

 private:
  // The reference stays valid for the filter's whole life, because the form owns the filter as its
  // Qt parent.
  TRxForm& form_;
};

using Handler = void (TRxForm::*)();

// Pairs a handler's name as text with its member pointer. This lets the text in a ModeRow's
// menuHandler be matched to a method, and a method be matched back to its row.
struct NamedHandler {
  std::string_view name;
  Handler handler;
};
// The macro takes both the text and the pointer from the one token f, using #f for the text. The
// name stored in the table therefore always spells the method it points to.
#define VESTREL_HANDLER(f) \
  NamedHandler {           \
#f, &TRxForm::f        \
  }
// The Mode menu items' handlers that the rows name (menuHandler). The row with the fast-sync
// items has none: its items call NormalSync1Click and FastSync1Click.
constexpr NamedHandler kModeHandlers[] = {
    VESTREL_HANDLER(RTTY1Click),   VESTREL_HANDLER(ASCII71Click),  VESTREL_HANDLER(ASCII81Click),
    VESTREL_HANDLER(BPSK311Click), VESTREL_HANDLER(BPSK631Click),  VESTREL_HANDLER(BPSK1251Click),
    VESTREL_HANDLER(QPSK311Click), VESTREL_HANDLER(QPSK631Click),  VESTREL_HANDLER(AMTORARQ1Click),
    VESTREL_HANDLER(AX251Click),   VESTREL_HANDLER(AX25UHF1Click), VESTREL_HANDLER(DTMF1Click),
    VESTREL_HANDLER(MFSK161Click), VESTREL_HANDLER(MFSK81Click),   VESTREL_HANDLER(PACTORFEC1Click),
    VESTREL_HANDLER(PS2x51Click),  VESTREL_HANDLER(PS33x51Click),
};
#undef VESTREL_HANDLER

// The handler a row names, or null.
Handler HandlerOf(const ModeRow& row) {
  // A linear search through the seventeen entries. A row with an empty menuHandler never matches,
  // so it gets null, and BuildModeMenus then wires that row by its number instead.
  for (const NamedHandler& h : kModeHandlers)
    if (!row.menuHandler.empty() && h.name == row.menuHandler) return h.handler;
  // Null here also covers a menuHandler that names no entry in kModeHandlers.
  return nullptr;
}

// The row whose item calls `handler`, or null.
const ModeRow* RowOf(Handler handler) {
  // The lookup runs in reverse: from the pointer to its name, then to the first assigned row in
  // ModeTable order that carries that name. Rows that are not assigned are skipped.
  for (const NamedHandler& h : kModeHandlers)
    if (h.handler == handler)
      for (const ModeRow& row : ModeTable())
        if (row.assigned && row.menuHandler == h.name) return &row;
  // Null when the handler is not in kModeHandlers or no assigned row names it; ChooseModeItem then
  // does nothing.
  return nullptr;
}

// The Speed menu's handlers in the order of SpeedItems().
constexpr Handler kSpeedHandlers[] = {
    &TRxForm::N1p5625Baud1Click, &TRxForm::N2Baud1Click,    &TRxForm::N3p125Baud1Click,
    &TRxForm::N4Baud1Click,      &TRxForm::N5Baud1Click,    &TRxForm::N6p25Baud1Click,
    &TRxForm::N10Baud1Click,     &TRxForm::N12p5Baud1Click, &TRxForm::N25Baud1Click,
    &TRxForm::N45Baud1Click,     &TRxForm::N50Baud1Click,   &TRxForm::N57Baud1Click,
    &TRxForm::N75Baud1Click,     &TRxForm::N100Baud1Click,  &TRxForm::N110Baud1Click,
    &TRxForm::N150Baud1Click,    &TRxForm::N200Baud1Click,  &TRxForm::N250Baud1Click,
    &TRxForm::N300Baud1Click,    &TRxForm::N500Baud1Click,  &TRxForm::N600Baud1Click,
    &TRxForm::N1000Baud1Click,   &TRxForm::N1200Baud1Click,
};

// The Shift menu's handlers in the order of ShiftItems().
constexpr Handler kShiftHandlers[] = {
    &TRxForm::N4HzShift1Click,    &TRxForm::N5HzShift1Click,    &TRxForm::N10HzShift1Click,
    &TRxForm::N20HzShift1Click,   &TRxForm::N22HzShift1Click,   &TRxForm::N25HzShift1Click,
    &TRxForm::N50HzShift1Click,   &TRxForm::N85HzShift1Click,   &TRxForm::N100HzShift1Click,
    &TRxForm::N150HzShift1Click,  &TRxForm::N170HzShift1Click,  &TRxForm::N182HzShift1Click,
    &TRxForm::N200HzShift1Click,  &TRxForm::N250HzShift1Click,  &TRxForm::N300HzShift1Click,
    &TRxForm::N400HzShift1Click,  &TRxForm::N425HzShift1Click,  &TRxForm::N450HzShift1Click,
    &TRxForm::N500HzShift1Click,  &TRxForm::N600HzShift1Click,  &TRxForm::N850HzShift1Click,
    &TRxForm::N1000HzShift1Click, &TRxForm::N1200HzShift1Click,
};

// A handler's place in its list: the index of the row or item it stands for.
template <size_t N>
size_t PlaceOf(const Handler (&handlers)[N], Handler h) {
  // Pointer comparison gives the index of h. When h is absent the result is N, one past the last
  // index.
  for (size_t i = 0; i < N; ++i)
    if (handlers[i] == h) return i;
  return N;
}

// Returns the first row in menu order with fastSyncItems set. This is the same row that
// BuildModeMenus turns into the submenu, and the one SelectAmtorFec selects.
const ModeRow* FastSyncRow() {
  for (const ModeRow* row : ModeRowsBy(&ModeRow::menuOrder))
    if (row->fastSyncItems) return row;
  return nullptr;
}

}  // namespace

// Every action is recorded in menuItems_ under its caption, so that MenuItem and SetMenuChecked
// can find it later; ConnectModeMenus depends on this having run first.
void TRxForm::BuildModeMenus(QMenu* mode, QMenu* speed, QMenu* shift) {
  // The caption is converted as Latin-1 using its explicit length, because a string_view need not
  // be null-terminated. A null handler leaves the action unconnected.
  auto add = [this](QMenu* menu, std::string_view caption, Handler h) {
    QAction* a = menu->addAction(QString::fromLatin1(caption.data(), static_cast<qsizetype>(caption.size())));
    menuItems_.emplace(std::string(caption), a);
    if (h != nullptr) connect(a, &QAction::triggered, this, [this, h] { (this->*h)(); });
  };
  // ModeRowsBy returns the rows ordered by menuOrder, and the Mode menu is built in that order.
  const std::vector<const ModeRow*> rows = ModeRowsBy(&ModeRow::menuOrder);
  for (size_t i = 0; i < rows.size(); ++i) {
    const ModeRow& row = *rows[i];
    // A separator goes in wherever menuGroup changes between neighbours. For example, groups 1, 1,
    // 2 give one separator, placed before the third item.
    if (i > 0 && row.menuGroup != rows[i - 1]->menuGroup) mode->addSeparator();
    // The fast-sync row becomes a submenu instead of an item. The submenu's own action is recorded
    // under the row's caption, and continue skips the handler lookup for it.
    if (row.fastSyncItems) {
      QMenu* sub = mode->addMenu(
          QString::fromLatin1(row.menuItem.data(), static_cast<qsizetype>(row.menuItem.size())));
      menuItems_.emplace(std::string(row.menuItem), sub->menuAction());
      add(sub, "Normal Sync", &TRxForm::NormalSync1Click);
      add(sub, "Fast Sync", &TRxForm::FastSync1Click);
      continue;
    }
    // A row that names a handler calls that method; the else branch covers rows that do not.
    if (const Handler h = HandlerOf(row)) {
      add(mode, row.menuItem, h);
    } else {
      add(mode, row.menuItem, nullptr);
      // The row number is captured by value. The row is looked up again with ModeRowOf at click
      // time, and SelectModeRow is called directly without passing through RowOf.
      const int number = row.number;
      connect(MenuItem(row.menuItem), &QAction::triggered, this,
              [this, number] { SelectModeRow(ModeRowOf(number)); });
    }
  }
  // Speed captions are paired with kSpeedHandlers by position. An item at index 23 or later gets
  // no handler, and clicking it does nothing.
  const auto speeds = SpeedItems();
  for (size_t i = 0; i < speeds.size(); ++i)
    add(speed, speeds[i].caption, i < std::size(kSpeedHandlers) ? kSpeedHandlers[i] : nullptr);
  // Shift captions pair with kShiftHandlers in the same positional way.
  const auto shifts = ShiftItems();
  for (size_t i = 0; i < shifts.size(); ++i)
    add(shift, shifts[i].caption, i < std::size(kShiftHandlers) ? kShiftHandlers[i] : nullptr);
}

void TRxForm::ShowModeMenus(const ModeMenuStatus& status) {
  ShowModeMenuStatus(status, *this);
}

void TRxForm::ShowEngineStatus(const EngineStatus& status) {
  ShowEngineStatusPanels(status, *this);
}

// Filter items are found by caption among the actions that BuildModeMenus recorded.
void TRxForm::ConnectModeMenus() {
  static constexpr struct {
    const char* caption;
    Handler handler;
  } kFilterItems[] = {
      {"Optimal", &TRxForm::Optimal1Click},
      {"Wide (Polar)", &TRxForm::WidePolar1Click},
      {"Narrow", &TRxForm::Narrow1Click},
  };
  for (const auto& item : kFilterItems) {
    // A caption with no recorded action is skipped silently, leaving that item unconnected.
    if (QAction* a = MenuItem(item.caption)) {
      const Handler h = item.handler;
      connect(a, &QAction::triggered, this, [this, h] { (this->*h)(); });
    }
  }
  // One filter instance, owned by the form, serves the four step buttons.
  auto* steps = new StepButtonFilter(*this);
  for (int i = 0; i < 4; ++i) TuneButtons[i]->installEventFilter(steps);
}

// A Mode menu item: both AFCs off first for a mode whose pair is centred by its row (a fixed
// pair, which nothing may move), then the mode switch does what the row says.
void TRxForm::SelectModeRow(const ModeRow& row) {
  // A row with menuCentreHz of zero or less leaves both AFC settings exactly as they were.
  if (row.menuCentreHz > 0.0) {
    settings_.TxAfc = 0;
    TxAfcButton->setChecked(false);
    AfcButton->setChecked(false);
  }
  // The mode switch receives the row's number, not a mode value, and works out from the row what
  // to change.
  engine_->modeSwitch.ChooseModeItem(row.number);
}

// A handler that RowOf cannot map to a row is ignored.
void TRxForm::ChooseModeItem(Handler handler) {
  if (const ModeRow* row = RowOf(handler)) SelectModeRow(*row);
}

void TRxForm::ChooseSpeedItem(Handler handler) {
  // The handler's place in kSpeedHandlers selects the speed item. For example, N50Baud1Click is at
  // index 10, so SetBaudRate receives SpeedItems()[10].baud.
  const size_t place = PlaceOf(kSpeedHandlers, handler);
  if (place < SpeedItems().size()) engine_->modeSwitch.SetBaudRate(SpeedItems()[place].baud);
}

void TRxForm::ChooseShiftItem(Handler handler) {
  // The same positional lookup is used for shifts. For example, N170HzShift1Click is at index 10,
  // so SetShift receives ShiftItems()[10].hz.
  const size_t place = PlaceOf(kShiftHandlers, handler);
  if (place < ShiftItems().size()) engine_->modeSwitch.SetShift(ShiftItems()[place].hz);
}

// The Mode menu.
void TRxForm::RTTY1Click() {
  // Each Mode handler passes its own pointer. RowOf maps that pointer back, through its name in
  // kModeHandlers, to the row to select.
  ChooseModeItem(&TRxForm::RTTY1Click);
}
void TRxForm::ASCII71Click() {
  ChooseModeItem(&TRxForm::ASCII71Click);
}
void TRxForm::ASCII81Click() {
  ChooseModeItem(&TRxForm::ASCII81Click);
}
void TRxForm::BPSK311Click() {
  ChooseModeItem(&TRxForm::BPSK311Click);
}
void TRxForm::BPSK631Click() {
  ChooseModeItem(&TRxForm::BPSK631Click);
}
void TRxForm::BPSK1251Click() {
  ChooseModeItem(&TRxForm::BPSK1251Click);
}
void TRxForm::QPSK311Click() {
  ChooseModeItem(&TRxForm::QPSK311Click);
}
void TRxForm::QPSK631Click() {
  ChooseModeItem(&TRxForm::QPSK631Click);
}
// The two submenu items share SelectAmtorFec, and differ only in the flag they pass.
void TRxForm::NormalSync1Click() {
  SelectAmtorFec(false);
}
void TRxForm::FastSync1Click() {
  SelectAmtorFec(true);
}

void TRxForm::SelectAmtorFec(bool fastSync) {
  // The decoder reads the flag at its next block; the settings save takes it from there.
  engine_->SetAmtorFastSync(fastSync);
  // Both check marks are written on every call, so exactly one of the pair is checked afterwards.
  SetMenuChecked("Normal Sync", !fastSync);
  SetMenuChecked("Fast Sync", fastSync);
  // The engine flag is set before the row is selected. If no row has fastSyncItems, only the flag
  // and the check marks change.
  if (const ModeRow* row = FastSyncRow()) SelectModeRow(*row);
}

void TRxForm::AMTORARQ1Click() {
  ChooseModeItem(&TRxForm::AMTORARQ1Click);
}
void TRxForm::AX251Click() {
  ChooseModeItem(&TRxForm::AX251Click);
}
void TRxForm::AX25UHF1Click() {
  ChooseModeItem(&TRxForm::AX25UHF1Click);
}
void TRxForm::DTMF1Click() {
  ChooseModeItem(&TRxForm::DTMF1Click);
}
void TRxForm::MFSK161Click() {
  ChooseModeItem(&TRxForm::MFSK161Click);
}
void TRxForm::MFSK81Click() {
  ChooseModeItem(&TRxForm::MFSK81Click);
}
void TRxForm::PACTORFEC1Click() {
  ChooseModeItem(&TRxForm::PACTORFEC1Click);
}
void TRxForm::PS2x51Click() {
  ChooseModeItem(&TRxForm::PS2x51Click);
}
void TRxForm::PS33x51Click() {
  ChooseModeItem(&TRxForm::PS33x51Click);
}

// The Speed menu.
void TRxForm::N1p5625Baud1Click() {
  // Each Speed handler passes its own pointer; its position in kSpeedHandlers picks the item.
  ChooseSpeedItem(&TRxForm::N1p5625Baud1Click);
}
void TRxForm::N2Baud1Click() {
  ChooseSpeedItem(&TRxForm::N2Baud1Click);
}
void TRxForm::N3p125Baud1Click() {
  ChooseSpeedItem(&TRxForm::N3p125Baud1Click);
}
void TRxForm::N4Baud1Click() {
  ChooseSpeedItem(&TRxForm::N4Baud1Click);
}
void TRxForm::N5Baud1Click() {
  ChooseSpeedItem(&TRxForm::N5Baud1Click);
}
void TRxForm::N6p25Baud1Click() {
  ChooseSpeedItem(&TRxForm::N6p25Baud1Click);
}
void TRxForm::N10Baud1Click() {
  ChooseSpeedItem(&TRxForm::N10Baud1Click);
}
void TRxForm::N12p5Baud1Click() {
  ChooseSpeedItem(&TRxForm::N12p5Baud1Click);
}
void TRxForm::N25Baud1Click() {
  ChooseSpeedItem(&TRxForm::N25Baud1Click);
}
void TRxForm::N45Baud1Click() {
  ChooseSpeedItem(&TRxForm::N45Baud1Click);
}
void TRxForm::N50Baud1Click() {
  ChooseSpeedItem(&TRxForm::N50Baud1Click);
}
void TRxForm::N57Baud1Click() {
  ChooseSpeedItem(&TRxForm::N57Baud1Click);
}
void TRxForm::N75Baud1Click() {
  ChooseSpeedItem(&TRxForm::N75Baud1Click);
}
void TRxForm::N100Baud1Click() {
  ChooseSpeedItem(&TRxForm::N100Baud1Click);
}
void TRxForm::N110Baud1Click() {
  ChooseSpeedItem(&TRxForm::N110Baud1Click);
}
void TRxForm::N150Baud1Click() {
  ChooseSpeedItem(&TRxForm::N150Baud1Click);
}
void TRxForm::N200Baud1Click() {
  ChooseSpeedItem(&TRxForm::N200Baud1Click);
}
void TRxForm::N250Baud1Click() {
  ChooseSpeedItem(&TRxForm::N250Baud1Click);
}
void TRxForm::N300Baud1Click() {
  ChooseSpeedItem(&TRxForm::N300Baud1Click);
}
void TRxForm::N500Baud1Click() {
  ChooseSpeedItem(&TRxForm::N500Baud1Click);
}
void TRxForm::N600Baud1Click() {
  ChooseSpeedItem(&TRxForm::N600Baud1Click);
}
void TRxForm::N1000Baud1Click() {
  ChooseSpeedItem(&TRxForm::N1000Baud1Click);
}
void TRxForm::N1200Baud1Click() {
  ChooseSpeedItem(&TRxForm::N1200Baud1Click);
}

// The Shift menu.
void TRxForm::N4HzShift1Click() {
  // Each Shift handler passes its own pointer; its position in kShiftHandlers picks the item.
  ChooseShiftItem(&TRxForm::N4HzShift1Click);
}
void TRxForm::N5HzShift1Click() {
  ChooseShiftItem(&TRxForm::N5HzShift1Click);
}
void TRxForm::N10HzShift1Click() {
  ChooseShiftItem(&TRxForm::N10HzShift1Click);
}
void TRxForm::N20HzShift1Click() {
  ChooseShiftItem(&TRxForm::N20HzShift1Click);
}
void TRxForm::N22HzShift1Click() {
  ChooseShiftItem(&TRxForm::N22HzShift1Click);
}
void TRxForm::N25HzShift1Click() {
  ChooseShiftItem(&TRxForm::N25HzShift1Click);
}
void TRxForm::N50HzShift1Click() {
  ChooseShiftItem(&TRxForm::N50HzShift1Click);
}
void TRxForm::N85HzShift1Click() {
  ChooseShiftItem(&TRxForm::N85HzShift1Click);
}
void TRxForm::N100HzShift1Click() {
  ChooseShiftItem(&TRxForm::N100HzShift1Click);
}
void TRxForm::N150HzShift1Click() {
  ChooseShiftItem(&TRxForm::N150HzShift1Click);
}
void TRxForm::N170HzShift1Click() {
  ChooseShiftItem(&TRxForm::N170HzShift1Click);
}
void TRxForm::N182HzShift1Click() {
  ChooseShiftItem(&TRxForm::N182HzShift1Click);
}
void TRxForm::N200HzShift1Click() {
  ChooseShiftItem(&TRxForm::N200HzShift1Click);
}
void TRxForm::N250HzShift1Click() {
  ChooseShiftItem(&TRxForm::N250HzShift1Click);
}
void TRxForm::N300HzShift1Click() {
  ChooseShiftItem(&TRxForm::N300HzShift1Click);
}
void TRxForm::N400HzShift1Click() {
  ChooseShiftItem(&TRxForm::N400HzShift1Click);
}
void TRxForm::N425HzShift1Click() {
  ChooseShiftItem(&TRxForm::N425HzShift1Click);
}
void TRxForm::N450HzShift1Click() {
  ChooseShiftItem(&TRxForm::N450HzShift1Click);
}
void TRxForm::N500HzShift1Click() {
  ChooseShiftItem(&TRxForm::N500HzShift1Click);
}
void TRxForm::N600HzShift1Click() {
  ChooseShiftItem(&TRxForm::N600HzShift1Click);
}
void TRxForm::N850HzShift1Click() {
  ChooseShiftItem(&TRxForm::N850HzShift1Click);
}
void TRxForm::N1000HzShift1Click() {
  ChooseShiftItem(&TRxForm::N1000HzShift1Click);
}
void TRxForm::N1200HzShift1Click() {
  ChooseShiftItem(&TRxForm::N1200HzShift1Click);
}

// The Filters menu.
void TRxForm::Optimal1Click() {
  // The filter indices 0, 1 and 2 follow the order of kFilterItems in ConnectModeMenus.
  engine_->modeSwitch.SelectFilter(0);
}
void TRxForm::WidePolar1Click() {
  engine_->modeSwitch.SelectFilter(1);
}
void TRxForm::Narrow1Click() {
  engine_->modeSwitch.SelectFilter(2);
}

// The step buttons: 3 or 16 units; then the typing goes on in the sent-text box.
void TRxForm::ButtonLeft1MouseDown(bool txPair) {
  // The signed step count is passed on unchanged: negative for the left buttons, positive for the
  // right.
  StepTones(-3, txPair);
}
void TRxForm::ButtonRight1MouseDown(bool txPair) {
  StepTones(3, txPair);
}
void TRxForm::ButtonLeft5MouseDown(bool txPair) {
  StepTones(-16, txPair);
}
void TRxForm::ButtonRight5MouseDown(bool txPair) {
  StepTones(16, txPair);
}

// txPair alone decides which frequency moves. The focus is moved to Sent after the shift in either
// case.
void TRxForm::StepTones(int units, bool txPair) {
  if (txPair)
    engineDriver_->ShiftTxFrequency(units);
  else
    engineDriver_->ShiftRxFrequency(units);
  Sent->setFocus();
}

}  // namespace vestrel
