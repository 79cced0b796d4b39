/*
 * Holds the engine's fixed mode table: one constexpr ModeRow per mode number, each built by small
 * helpers that start from a more general row (Named, then Fsk, StartStop, Psk, Packet and so on)
 * and override fields. The Speed and Shift menu items live here too, and their positions become
 * the rows' bit masks. Everything is evaluated at compile time, and static_asserts check that the
 * masks fit in 32 bits and that each row sits at the index of its number. The lookups return
 * references, pointers and spans into these static arrays, so the results stay valid for the
 * program's life.
 */
#include "engine/mode_table.h"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "engine/modem_params.h"
#include "engine/tx_symbol_queue.h"

namespace vestrel {

namespace {

// The Speed menu in order: baud, caption, the decoders that take the speed, and for PS33X5 the
// step, which is the baud over 1.5625 (4 x 1.5625 = 6.25, 32 x 1.5625 = 50). SetMode turns a
// stored step back into a baud by that product, and SpeedOfStep finds an item by its step, so each
// step needs kSpeedToPs33x5 set.
constexpr SpeedItem kSpeeds[] = {
    {1.5625, "1.5625 Baud", kSpeedToPs33x5, 1},
    {2, "2 Baud", kSpeedToPs2x5, 0},
    {3.125, "3.125 Baud", kSpeedToPs33x5, 2},
    {4, "4 Baud", kSpeedToStartStop | kSpeedToPs2x5, 0},
    {5, "5 Baud", kSpeedToFsk, 0},
    {6.25, "6.25 Baud", kSpeedToPs33x5, 4},
    {10, "10 Baud", kSpeedToFsk, 0},
    {12.5, "12.5 Baud", kSpeedToPs33x5, 8},
    {25, "25 Baud", kSpeedToFsk | kSpeedToPs33x5, 16},
    {45, "45 Baud", kSpeedToFsk, 0},
    {50, "50 Baud", kSpeedToFsk | kSpeedToPs33x5, 32},
    {57, "57 Baud", kSpeedToFsk, 0},
    {75, "75 Baud", kSpeedToFsk, 0},
    {100, "100 Baud", kSpeedToFsk, 0},
    {110, "110 Baud", kSpeedToFsk, 0},
    {150, "150 Baud", kSpeedToFsk, 0},
    {200, "200 Baud", kSpeedToFsk, 0},
    {250, "250 Baud", kSpeedToFsk, 0},
    {300, "300 Baud", kSpeedToFsk, 0},
    {500, "500 Baud", kSpeedToFsk, 0},
    {600, "600 Baud", kSpeedToFsk, 0},
    {1000, "1000 Baud", kSpeedToFsk, 0},
    {1200, "1200 Baud", kSpeedToFsk, 0},
};

// The Shift menu values in Hz, in menu order. NormaliseShift accepts only these values, and a
// row's shift mask is indexed by this order.
constexpr ShiftItem kShifts[] = {
    {4, "4 Hz"},     {5, "5 Hz"},     {10, "10 Hz"},   {20, "20 Hz"},     {23, "23 Hz"},     {25, "25 Hz"},
    {50, "50 Hz"},   {85, "85 Hz"},   {100, "100 Hz"}, {150, "150 Hz"},   {170, "170 Hz"},   {182, "182 Hz"},
    {200, "200 Hz"}, {250, "250 Hz"}, {300, "300 Hz"}, {400, "400 Hz"},   {425, "425 Hz"},   {450, "450 Hz"},
    {500, "500 Hz"}, {600, "600 Hz"}, {850, "850 Hz"}, {1000, "1000 Hz"}, {1200, "1200 Hz"},
};
// Each item owns one bit of a uint32_t mask (row.speeds, row.shifts and the shown bits of
// ModeMenuStatus), so neither menu may grow past 32 items; both hold 23 now.
static_assert(std::size(kSpeeds) <= 32 && std::size(kShifts) <= 32, "a row's item masks hold every item");

// The mask of the items with these captions.
template <typename Item, size_t N>
constexpr uint32_t ItemMask(const Item (&items)[N], std::initializer_list<std::string_view> captions) {
  // Each caption sets the bit of every item that carries it. A caption that matches nothing adds
  // no bit and raises no error, so the item stays hidden.
  uint32_t mask = 0;
  for (std::string_view c : captions)
    for (size_t i = 0; i < N; ++i)
      if (items[i].caption == c) mask |= uint32_t{1} << i;
  return mask;
}
// The items from `first` to the end of the menu.
template <typename Item, size_t N>
constexpr uint32_t ItemsFrom(const Item (&items)[N], std::string_view first) {
  // bit - 1 has every bit below the first item's bit set, so its complement keeps that bit and all
  // above, and the N-bit mask cuts off the rest. For "25 Baud" at index 8: 256 - 1 = 255, the
  // complement gives bits 8..31, and the mask trims that to 8..22, the fifteen speeds from 25 to
  // 1200 Baud. An unknown caption gives bit 0, 0 - 1 wraps to all ones, and the result is empty.
  const uint32_t bit = ItemMask(items, {first});
  return ~(bit - 1) & ((uint64_t{1} << N) - 1);
}

// Every mode shows "25 Baud" up and "23 Hz" up.
constexpr uint32_t kCommonSpeeds = ItemsFrom(kSpeeds, "25 Baud");
// "23 Hz" is at index 4, so this gives bits 4..22: every shift but 4, 5, 10 and 20 Hz. kAllShifts
// starts at index 0 and holds all 23 bits.
constexpr uint32_t kCommonShifts = ItemsFrom(kShifts, "23 Hz");
constexpr uint32_t kAllShifts = ItemsFrom(kShifts, "4 Hz");
// RTTY, PS2x5 and the unassigned numbers add the four speeds below 25 Baud that their decoders
// take. ASCII leaves out 2 Baud, which only PS2X5 takes.
constexpr uint32_t kRttySpeeds = kCommonSpeeds | ItemMask(kSpeeds, {"2 Baud", "4 Baud", "5 Baud", "10 Baud"});
constexpr uint32_t kAsciiSpeeds = kCommonSpeeds | ItemMask(kSpeeds, {"4 Baud", "5 Baud", "10 Baud"});
// PS33X5 adds its four steps below 25 Baud, since 25 and 50 Baud already lie in the common range.
// It also shows the other common speeds, and SetBaudRate turns any of those without kSpeedToPs33x5
// into 6.25 Baud.
constexpr uint32_t kPs33x5Speeds =
    kCommonSpeeds | ItemMask(kSpeeds, {"1.5625 Baud", "3.125 Baud", "6.25 Baud", "12.5 Baud"});

// The four row and four column tones of the DTMF keypad standard, in Hz, which the DTMF row hands
// out as markerHz.
constexpr int kDtmfHz[] = {697, 770, 852, 941, 1209, 1336, 1477, 1633};

// Menu groups of the Mode menu, top to bottom.
enum MenuGroup : int {
  kStartStopGroup = 1,
  kAmtorGroup,
  kPactorGroup,
  kPsGroup,
  kPskGroup,
  kMfskGroup,
  kPacketGroup,
  kDtmfGroup
};

// A row's place in the Mode menu and the handler its item calls, its setup caption, its settings
// key and that key's place in the file.
constexpr ModeRow Placed(ModeRow r, int order, int group, std::string_view handler,
                         std::string_view setupItem, std::string_view key, int settingsOrder) {
  // Only placement in the menu, the setup list and the settings file is set here, so a row's
  // behaviour comes entirely from the builder passed in.
  r.menuOrder = order;
  r.menuHandler = handler;
  r.menuGroup = group;
  r.setupItem = setupItem;
  r.settingsKey = key;
  r.settingsOrder = settingsOrder;
  return r;
}

// A row with its number, names and receiver; the rest as ModeRow's defaults.
constexpr ModeRow Named(int32_t number, std::string_view item, std::string_view panel,
                        std::string_view report, RxFamily receiver) {
  // assigned = true is what lets ModeRowOf return the row and ModeRowsBy list it; Unassigned
  // clears it again.
  ModeRow r;
  r.number = number;
  r.assigned = true;
  r.menuItem = item;
  r.panelName = panel;
  r.reportName = report;
  r.receiver = receiver;
  return r;
}

// The rules every two-tone FSK row starts from.
constexpr ModeRow Fsk(int32_t number, std::string_view item, std::string_view panel, std::string_view report,
                      RxFamily receiver) {
  ModeRow r = Named(number, item, panel, report, receiver);
  r.afc = AfcPass::kFsk;
  r.txFollowsAfc = true;
  r.squelch = SquelchRule::kEitherTonePeak;
  // kPair: SetMode recentres both pairs on their means and then reapplies the stored ShiftHz
  // through SetShift.
  r.tones = ToneLayout::kPair;
  r.speeds = kCommonSpeeds;
  r.shifts = kCommonShifts;
  return r;
}

constexpr ModeRow StartStop(int32_t number, std::string_view name, std::string_view report, int dataBits,
                            uint32_t speeds) {
  ModeRow r = Fsk(number, name, name, report, RxFamily::kStartStop);
  // kFskBySignal is not a pass in itself: ResolveAfcPass picks kFsk or kFskSeparate from the
  // current baud and shift.
  r.afc = AfcPass::kFskBySignal;
  r.transmitter = TxFamily::kStartStop;
  r.dataBits = dataBits;
  r.speedMenu = r.shiftMenu = r.filtersMenu = true;
  r.speeds = speeds;
  r.shifts = kAllShifts;
  // 5 data bits means Baudot text with 1.5 stop bits, as in RTTY. 7 or 8 means ASCII with one stop
  // bit, a NUL before blanks and backspace sent.
  r.stopBits = dataBits == 5 ? 1.5 : 1.0;
  r.baudotText = dataBits == 5;
  r.nulBeforeBlank = dataBits != 5;
  r.sendsBackspace = dataBits != 5;
  r.receiverBuilt = r.transmitterBuilt = true;
  return r;
}

constexpr ModeRow Psk(int32_t number, std::string_view item, std::string_view panel, std::string_view report,
                      double rate, std::string_view ratePanel, bool qpsk) {
  ModeRow r = Named(number, item, panel, report, RxFamily::kPsk);
  r.afc = AfcPass::kPsk;
  r.txFollowsAfc = true;
  r.squelch = SquelchRule::kPskBand;
  r.transmitter = TxFamily::kPsk;
  // kSingle: SetMode puts both tones of each pair on the pair's mean and zeroes both shifts, so
  // SetShift only records a shift.
  r.tones = ToneLayout::kSingle;
  r.symbolRate = rate;
  r.quadrature = qpsk;
  r.speedPanel = ratePanel;
  r.speedPanelFixed = true;
  r.speeds = kCommonSpeeds;
  r.shifts = kCommonShifts;
  r.queueMark = static_cast<int>(rate / 10.0);  // 3, 6 or 12
  r.phaseScope = true;
  // Only the 31.25 Bd rows, BPSK-31 and QPSK-31, fall below 32 and show the phase scope on the
  // waterfall.
  r.phaseScopeOnWaterfall = rate < 32.0;
  r.receiverBuilt = r.transmitterBuilt = true;
  return r;
}

constexpr ModeRow Packet(int32_t number, std::string_view item, std::string_view panel, double baud,
                         int shiftHz, double centreHz) {
  // Every packet row reports as "PKT". ChooseModeItem applies menuShiftHz and menuBaud after the
  // switch, and applies menuCentreHz only when it is above 0, so AX25 (HF) with 0.0 keeps the pair
  // where it stands.
  ModeRow r = Fsk(number, item, panel, "PKT", RxFamily::kPacket);
  r.squelch = SquelchRule::kEitherToneAverage;
  r.transmitter = TxFamily::kPacket;
  r.symbolRate = baud;
  r.menuShiftHz = shiftHz;
  r.menuBaud = baud;
  r.menuCentreHz = centreHz;
  r.sendsText = false;
  r.receiverBuilt = r.transmitterBuilt = true;
  return r;
}

constexpr ModeRow Mfsk(int32_t number, std::string_view item, std::string_view name, double rate, int tones,
                       std::string_view ratePanel, std::string_view spanPanel) {
  // SetMode sets both shifts to the span (mfskTones - 1) x symbolRate: 15 x 15.625 = 234.375 Hz
  // for MFSK16 and 31 x 7.8125 = 242.1875 Hz for MFSK8, shown as the spanPanel captions.
  ModeRow r = Named(number, item, name, name, RxFamily::kMfsk);
  r.afc = AfcPass::kMfsk;
  r.txFollowsAfc = true;
  r.squelch = SquelchRule::kAnyPeakInSpan;
  r.transmitter = TxFamily::kMfsk;
  r.tones = ToneLayout::kMfskPlan;
  r.symbolRate = rate;
  r.mfskTones = tones;
  r.speedPanel = ratePanel;
  r.speedPanelFixed = true;
  r.spanPanel = spanPanel;
  r.speeds = kCommonSpeeds;
  r.shifts = kCommonShifts;
  r.queueMark = 3;
  r.receiverBuilt = r.transmitterBuilt = true;
  return r;
}

constexpr ModeRow AmtorFec() {
  // After the switch, ChooseModeItem applies this row's 170 Hz and 100 Bd, and the filters menu is
  // not turned on here.
  ModeRow r = Fsk(kModeAmtorFec, "AMTOR-FEC", "AMT-FEC", "TOR", RxFamily::kAmtorFec);
  r.transmitter = TxFamily::kAmtorFec;
  r.speedMenu = r.shiftMenu = true;
  r.menuShiftHz = 170;
  r.menuBaud = 100.0;
  r.fastSyncItems = true;
  r.baudotText = true;
  r.sendsBackspace = false;
  r.queueSeconds = 0.05;
  r.receiverBuilt = r.transmitterBuilt = true;
  return r;
}

constexpr ModeRow AmtorArq() {
  // Receive only: no transmitter is set and only receiverBuilt is true. The report name is empty,
  // and txFollowsAfc overrides the Fsk default.
  ModeRow r = Fsk(kModeAmtorArq, "AMTOR-ARQ (RX Only)", "AMT-ARQ", "", RxFamily::kAmtorArq);
  r.txFollowsAfc = false;
  r.speedMenu = r.shiftMenu = true;
  r.menuShiftHz = 170;
  r.menuBaud = 100.0;
  r.baudotText = true;
  r.receiverBuilt = true;
  return r;
}

constexpr ModeRow Dtmf() {
  // kSingleKeepShift centres both pairs as the single-tone modes do but leaves the shift slots
  // alone. Not built from Fsk, so no AFC or squelch rule is set here.
  ModeRow r = Named(kModeDtmf, "DTMF RX Only)", "DTMF", "", RxFamily::kDtmf);
  r.tones = ToneLayout::kSingleKeepShift;
  r.speeds = kCommonSpeeds;
  r.shifts = kCommonShifts;
  r.markerHz = kDtmfHz;
  r.txMarkers = false;
  r.receiverBuilt = true;
  return r;
}

constexpr ModeRow PactorFec() {
  // With the speed panel fixed, SetBaudRate shows "100/200 Bd" whatever speed is chosen, while
  // ChooseModeItem still applies 200 Hz and 100 Bd.
  ModeRow r = Fsk(kModePactorFec, "PACTOR1-FEC (RX Only)", "PACTOR", "PACTOR", RxFamily::kPactor);
  r.txFollowsAfc = false;
  r.symbolRate = 100.0;
  r.menuShiftHz = 200;
  r.menuBaud = 100.0;
  r.speedPanel = "100/200 Bd";
  r.speedPanelFixed = true;
  r.receiverBuilt = true;
  return r;
}

constexpr ModeRow Ps2x5() {
  // Through ownShift and ownSpeed, ChooseModeItem goes through SetModeWithShiftAndSpeed with the
  // PS2x5 values, and SetBaudRate writes the rounded speed back to Ps2x5Speed. wholeSpeeds keeps
  // "45 Baud" at 45 instead of 45.45.
  ModeRow r = Fsk(kModePs2x5, "PS2x5", "PS2x5", "PS2X5", RxFamily::kPs2x5);
  r.afc = AfcPass::kFskBySignal;
  r.transmitter = TxFamily::kPs2x5;
  r.speedMenu = r.shiftMenu = r.filtersMenu = true;
  r.speeds = kRttySpeeds;
  r.shifts = kAllShifts;
  r.ownShift = &TModemParams::Ps2x5Shift;
  r.ownSpeed = &TModemParams::Ps2x5Speed;
  r.wholeSpeeds = true;
  r.endIdle = kTxBlockPad;
  r.receiverBuilt = r.transmitterBuilt = true;
  return r;
}

constexpr ModeRow Ps33x5() {
  // Only the Speed menu is turned on, and SetShift returns early for this tone layout.
  // menuReappliesSpeed makes ChooseModeItem run SetBaudRate with the current baud once more.
  ModeRow r = Named(kModePs33x5, "PS33x5", "PS33x5", "PS33X5", RxFamily::kPs33x5);
  r.afc = AfcPass::kPs33x5;
  r.txFollowsAfc = true;
  r.transmitter = TxFamily::kPs33x5;
  r.tones = ToneLayout::kPs33x5Band;
  r.speedMenu = true;
  r.speeds = kPs33x5Speeds;
  r.shifts = kCommonShifts;
  r.menuReappliesSpeed = true;
  r.endIdle = kTxBlockPad;
  r.receiverBuilt = r.transmitterBuilt = true;
  return r;
}

// QPSK31 opens and closes its carrier with shaped zero bits.
constexpr ModeRow SymbolFramed(ModeRow r) {
  r.symbolFrame = true;
  return r;
}

// A number that names no mode: RTTY's rules, no names.
constexpr ModeRow Unassigned(int32_t number) {
  // ModeRowOf never returns these rows, since it maps unassigned numbers to RTTY. They fill the
  // array so that it can be indexed by number, and ModeTable still exposes them.
  ModeRow r = StartStop(number, "", "", 5, kRttySpeeds);
  r.assigned = false;
  return r;
}

constexpr ModeRow Rtty() {
  // SetMode also falls back to RttySpeed for every start-stop receiver when the speed left by the
  // previous mode is not a start-stop one.
  ModeRow r = StartStop(kModeRtty, "RTTY", "RTTY", 5, kRttySpeeds);
  r.ownShift = &TModemParams::RttyShift;
  r.ownSpeed = &TModemParams::RttySpeed;
  return r;
}

// Entries stay in mode-number order because rows are found by indexing with the number, while
// menuOrder and settingsOrder give the separate display and file orders. RTTY at index 0 plus
// NumbersMatchIndices makes kModeRtty 0, the fallback of ModeRowOf.
constexpr std::array<ModeRow, kModeCount> kRows = {
    Placed(Rtty(), 1, kStartStopGroup, "RTTY1Click", "RTTY", "RttyAs", 1),
    Placed(Psk(kModeBpsk31, "BPSK-31", "BPSK31", "PSK31", 31.25, "31.25 Bd", false), 9, kPskGroup,
           "BPSK311Click", "BPSK-31", "Bpsk31As", 6),
    Placed(StartStop(kModeAscii7, "ASCII-7", "ASCI", 7, kAsciiSpeeds), 2, kStartStopGroup, "ASCII71Click",
           "ASCII-7", "Ascii7As", 2),
    Placed(SymbolFramed(Psk(kModeQpsk31, "QPSK-31", "QPSK31", "PSK31", 31.25, "31.25 Bd", true)), 10, kPskGroup,
           "QPSK311Click", "QPSK-31", "Qpsk31As", 7),
    Placed(StartStop(kModeAscii8, "ASCII-8", "ASCI", 8, kAsciiSpeeds), 3, kStartStopGroup, "ASCII81Click",
           "ASCII-8", "Ascii8As", 3),
    Placed(Psk(kModeBpsk63, "BPSK-63", "BPSK63", "PSK63", 62.5, "62.5 Bd", false), 11, kPskGroup,
           "BPSK631Click", "BPSK-63", "Bpsk63As", 8),
    Placed(AmtorFec(), 4, kAmtorGroup, "", "AMTOR-FEC", "AmtorFAs", 4),
    Placed(Psk(kModeBpsk125, "BPSK-125", "BPSK125", "PSK125", 125.0, "125 Bd", false), 13, kPskGroup,
           "BPSK1251Click", "BPSK-125", "Bpsk125As", 10),
    // HF: a 200 Hz shift where the pair stands (1600/1800 Hz at the default centre); UHF: the
    // Bell 202 pair 1200/2200 Hz.
    Placed(Packet(kModeAx25Hf, "AX25 (HF)", "AX25-H", 300.0, 200, 0.0), 16, kPacketGroup, "AX251Click",
           "AX25 (HF)", "Ax25HfAs", 13),
    Placed(Psk(kModeQpsk63, "QPSK-63", "QPSK63", "PSK63", 62.5, "62.5 Bd", true), 12, kPskGroup,
           "QPSK631Click", "QPSK-63", "Qpsk63As", 9),
    Placed(Packet(kModeAx25Uhf, "AX25 (UHF)", "AX25-U", 1200.0, 1000, 1700.0), 17, kPacketGroup,
           "AX25UHF1Click", "AX25 (UHF)", "Ax25UhfAs", 14),
    Placed(Dtmf(), 18, kDtmfGroup, "DTMF1Click", "DTMF", "DtmfAs", 15),
    Placed(Mfsk(kModeMfsk16, "MultiFSK-16", "MFSK16", 15.625, 16, "15.625 Bd", "235 Hz"), 15, kMfskGroup,
           "MFSK161Click", "MultiFSK-16", "MultiFskAs", 11),
    Unassigned(13),
    Placed(AmtorArq(), 5, kAmtorGroup, "AMTORARQ1Click", "AMTOR-ARQ", "AmtorArqAs", 5),
    Unassigned(15),
    Placed(Mfsk(kModeMfsk8, "MultiFSK-8", "MFSK8", 7.8125, 32, "7.8125 Bd", "242 Hz"), 14, kMfskGroup,
           "MFSK81Click", "MultiFSK-8", "MultiFsk8As", 12),
    Unassigned(17),
    Placed(PactorFec(), 6, kPactorGroup, "PACTORFEC1Click", "PACTOR1-FEC", "Pactor1FecAs", 16),
    Unassigned(19),
    Placed(Ps2x5(), 7, kPsGroup, "PS2x51Click", "PS2x5", "Ps2x5", 17),
    Unassigned(21),
    Placed(Ps33x5(), 8, kPsGroup, "PS33x51Click", "PS33x5", "Ps33x5", 18),
};

constexpr bool NumbersMatchIndices() {
  for (int i = 0; i < kModeCount; ++i)
    if (kRows[i].number != i) return false;
  return true;
}
static_assert(NumbersMatchIndices(), "every row sits at its own mode number");

}  // namespace

const ModeRow& ModeRowOf(int32_t mode) {
  // Negative, too large or unassigned numbers (13, 15, 17, 19, 21) all get the RTTY row, and
  // SetMode then stores that row's number, 0.
  if (mode < 0 || mode >= kModeCount || !kRows[mode].assigned) return kRows[kModeRtty];
  return kRows[mode];
}

// All kModeCount rows in number order, unassigned ones included, so callers check assigned.
std::span<const ModeRow, kModeCount> ModeTable() {
  return kRows;
}

// place is an int member of ModeRow such as menuOrder or settingsOrder. Unassigned rows and rows
// with place 0 or below are left out, and the rest are sorted ascending. std::sort is not stable,
// so rows with equal places come out in no fixed order.
std::vector<const ModeRow*> ModeRowsBy(int ModeRow::*place) {
  std::vector<const ModeRow*> rows;
  for (const ModeRow& r : kRows)
    if (r.assigned && r.*place > 0) rows.push_back(&r);
  std::sort(rows.begin(), rows.end(),
            [place](const ModeRow* a, const ModeRow* b) { return a->*place < b->*place; });
  return rows;
}

// A position in this span is the speed index that ModeMenuStatus and the masks use.
std::span<const SpeedItem> SpeedItems() {
  return kSpeeds;
}

std::span<const ShiftItem> ShiftItems() {
  return kShifts;
}

// A row with a fixed pass returns it. For kFskBySignal, RTTY at 45.45 Bd and 170 Hz has a baud
// under 99 and a shift of 24 or more, so each tone is tracked separately; 100 Bd or a 23 Hz shift
// gives the single pair search.
AfcPass ResolveAfcPass(const ModeRow& row, const TModemParams& params) {
  if (row.afc != AfcPass::kFskBySignal) return row.afc;
  // Fast or narrow signals: one pair search; otherwise each tone on its own.
  return params.Baud >= 99.0 || params.ShiftHz < 24 ? AfcPass::kFsk : AfcPass::kFskSeparate;
}

// kCount, and any value outside the enum, falls through to the empty string.
std::string_view RxFamilyName(RxFamily family) {
  switch (family) {
    case RxFamily::kStartStop:
      return "StartStop";
    case RxFamily::kPsk:
      return "Psk";
    case RxFamily::kAmtorFec:
      return "AmtorFec";
    case RxFamily::kAmtorArq:
      return "AmtorArq";
    case RxFamily::kPacket:
      return "Packet";
    case RxFamily::kDtmf:
      return "Dtmf";
    case RxFamily::kMfsk:
      return "Mfsk";
    case RxFamily::kPactor:
      return "Pactor";
    case RxFamily::kPs2x5:
      return "Ps2x5";
    case RxFamily::kPs33x5:
      return "Ps33x5";
    case RxFamily::kCount:
      break;
  }
  return "";
}

// As RxFamilyName: kCount and any value outside the enum give the empty string.
std::string_view TxFamilyName(TxFamily family) {
  switch (family) {
    case TxFamily::kNone:
      return "None";
    case TxFamily::kStartStop:
      return "StartStop";
    case TxFamily::kPsk:
      return "Psk";
    case TxFamily::kAmtorFec:
      return "AmtorFec";
    case TxFamily::kPacket:
      return "Packet";
    case TxFamily::kMfsk:
      return "Mfsk";
    case TxFamily::kPs2x5:
      return "Ps2x5";
    case TxFamily::kPs33x5:
      return "Ps33x5";
    case TxFamily::kCount:
      break;
  }
  return "";
}

}  // namespace vestrel
