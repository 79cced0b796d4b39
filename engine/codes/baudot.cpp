/*
 * Builds the four five-bit Baudot code sets at compile time, derives the tables used for sending
 * from them, and decodes received codes. Each set has 128 bytes: a letters register and a figures
 * register of 32 characters each, plus a third pair, placed at kBaudotFiguresOffset and
 * kBaudotThirdOffset. The byte-to-code maps and the letters and third class tables are derived
 * from the same registers; they tell a transmitter which code a character takes and which register
 * it needs. The CCIR-476 tables translate codes to AMTOR words and back. TBaudotDecoder keeps the
 * register chosen by the last shift codes and passes each character to its sink.
 */
#include "engine/codes/baudot.h"

#include <initializer_list>
#include <utility>

#include "engine/mode_table.h"

namespace vestrel {

namespace {

using CodeTable = std::array<uint8_t, 128>;
using Register = std::array<uint8_t, 32>;
using ByteTable = std::array<uint8_t, 256>;

// Code page 1251 Cyrillic: capitals 192..223, small letters 32 higher; Ё 168, ё 184.
constexpr int kCyrCh = 215, kCyrSha = 216, kCyrShcha = 217, kCyrHard = 218, kCyrE = 221, kCyrYu = 222;
constexpr int kCyrYo = 168, kCyrSmallYo = 184;
constexpr int kCyrSmall = 32;
// Code page 1252 Swedish letters, which share bytes with Д, Е, Ц of code page 1251.
constexpr int kLatinAUml = 196, kLatinARing = 197, kLatinOUml = 214;
constexpr int kBel = 7;

// Copies by index, so the embedded "\0" entries survive. The reference to a 33-byte array rejects
// any literal that is not exactly 32 characters.
constexpr Register FromText(const char (&text)[33]) {
  Register r{};
  for (int i = 0; i < 32; ++i) r[i] = static_cast<uint8_t>(text[i]);
  return r;
}

// 27 (FIGS), 31 (LTRS) and 0 carry no text.
constexpr Register kEnglishLetters = FromText("\0E\nA SIU\rDRJNFCKTZLWHYPQOBG\0MXV\0");
// The first "\0" is a literal of its own because "\03" would read as one octal escape, moving
// every figure down one code.
constexpr Register kEnglishFigures = FromText(
    "\0"
    "3\n- '87\r$4*,!:(5+)2#6019?&\0./=\0");

// Codes 0, 2, 4, 8, 27 and 31 keep their English entries (zero, LF, space, CR and both shift
// codes); the other 26 take code page 1251 capitals.
constexpr Register RussianLetters() {
  Register r = kEnglishLetters;
  constexpr std::array<std::pair<int, int>, 26> kCyr = {{
      {1, 197},  {3, 192},  {5, 209},  {6, 200},  {7, 211},  {9, 196},  {10, 208}, {11, 201}, {12, 205},
      {13, 212}, {14, 214}, {15, 202}, {16, 210}, {17, 199}, {18, 203}, {19, 194}, {20, 213}, {21, 219},
      {22, 207}, {23, 223}, {24, 206}, {25, 193}, {26, 195}, {28, 204}, {29, 220}, {30, 198},
  }};
  for (auto [code, c] : kCyr) r[code] = static_cast<uint8_t>(c);
  return r;
}

constexpr Register With(Register r, std::initializer_list<std::pair<int, int>> changes) {
  for (auto [code, c] : changes) r[code] = static_cast<uint8_t>(c);
  return r;
}

// Lower case of every letter; LF, CR and space stay.
constexpr Register Small(Register r) {
  for (auto& c : r) {
    if (c >= 'A' && c <= 'Z') c = static_cast<uint8_t>(c + ('a' - 'A'));
    if (c >= 192 && c <= 223) c = static_cast<uint8_t>(c + kCyrSmall);
  }
  return r;
}

constexpr Register kRussianLetters = RussianLetters();
constexpr Register kRussianFigures =
    With(kEnglishFigures, {{11, kCyrYu}, {13, kCyrE}, {20, kCyrShcha}, {26, kCyrSha}});
constexpr Register kSwedishFigures =
    With(kEnglishFigures, {{13, kLatinARing}, {20, kLatinOUml}, {26, kLatinAUml}});
constexpr Register kEnglishThirdFigures = With(kEnglishFigures, {{3, '_'},
                                                                 {5, '"'},
                                                                 {12, '<'},
                                                                 {13, '`'},
                                                                 {14, ';'},
                                                                 {15, '['},
                                                                 {18, ']'},
                                                                 {20, '{'},
                                                                 {26, '}'},
                                                                 {28, '>'},
                                                                 {29, '\\'},
                                                                 {30, '|'}});
constexpr Register kRussianThirdFigures = With(kEnglishThirdFigures, {{11, kCyrYu + kCyrSmall},
                                                                      {13, kCyrE + kCyrSmall},
                                                                      {20, kCyrShcha + kCyrSmall},
                                                                      {26, kCyrSha + kCyrSmall}});
constexpr Register kSwedishThirdFigures = With(
    kEnglishThirdFigures, {{12, ','}, {13, kLatinARing + 32}, {20, kLatinOUml + 32}, {26, kLatinAUml + 32}});

// Each entry's index is register offset plus code, so DecodeBaudot can add its shift offsets to a
// received code directly. The offsets must keep the four 32-entry blocks apart within 128 entries.
constexpr CodeTable Join(const Register& l, const Register& f, const Register& tl, const Register& tf) {
  CodeTable t{};
  for (int i = 0; i < 32; ++i) {
    t[i] = l[i];
    t[kBaudotFiguresOffset + i] = f[i];
    t[kBaudotThirdOffset + i] = tl[i];
    t[kBaudotThirdOffset + kBaudotFiguresOffset + i] = tf[i];
  }
  return t;
}

// The index is the code set number. Set 3's third register holds the Russian letters, with the
// Russian figures as its third figures.
constexpr std::array<CodeTable, kBaudotCodeSets> kCodeSets = {
    Join(kEnglishLetters, kEnglishFigures, Small(kEnglishLetters), kEnglishThirdFigures),
    Join(kRussianLetters, kRussianFigures, Small(kRussianLetters), kRussianThirdFigures),
    Join(kEnglishLetters, kSwedishFigures, Small(kEnglishLetters), kSwedishThirdFigures),
    Join(kEnglishLetters, kRussianFigures, kRussianLetters, kRussianFigures),
};

// Every byte from 192 up counts, which includes the Swedish letters of code page 1252;
// BuildLettersClass clears those for set 2.
constexpr bool IsCyrillic(int c) {
  return c >= 192 || c == kCyrYo || c == kCyrSmallYo;
}

constexpr int OtherCase(int c) {
  if (c >= 'A' && c <= 'Z') return c + ('a' - 'A');
  if (c >= 'a' && c <= 'z') return c - ('a' - 'A');
  if (c >= 192 && c <= 223) return c + kCyrSmall;
  if (c >= 224) return c - kCyrSmall;
  if (c == kCyrYo) return kCyrSmallYo;
  if (c == kCyrSmallYo) return kCyrYo;
  return c;
}

// Every character of the English, Russian and extended tables maps to its code, in either
// case; Ч, Ъ, Ё and BEL borrow the code of their nearest neighbour. Unknown ASCII (and '*')
// goes out as code 28 (figures "."), unknown upper-half bytes as 0.
constexpr ByteTable BuildCharToCode() {
  // 255 can mark an unset entry because every code is below 32.
  constexpr int kUnset = 255;
  ByteTable map{};
  for (auto& m : map) m = kUnset;
  // Set 2 is handled in BuildSwedishCharToCode. i & 31 drops the register offset, and a later set
  // overwrites an earlier one for the same byte. Example: 'a' at code 3 of set 0's third letters
  // maps both 'a' and 'A' to 3.
  for (int set : {0, 1, 3}) {
    for (int i = 0; i < 128; ++i) {
      const int code = i & 31;
      const int c = kCodeSets[set][i];
      if (c == 0 || code == 0 || code == kBaudotFigs || code == kBaudotLtrs) continue;
      map[c] = static_cast<uint8_t>(code);
      map[OtherCase(c)] = static_cast<uint8_t>(code);
    }
  }
  for (int c : {kCyrCh, kCyrCh + kCyrSmall}) map[c] = 10;
  for (int c : {kCyrHard, kCyrHard + kCyrSmall}) map[c] = 29;
  for (int c : {kCyrYo, kCyrSmallYo}) map[c] = 1;
  map[kBel] = 11;
  // Figures J belongs to BEL on the air; '*', which only our receiver prints there, goes out
  // as "." like the other ASCII without a code.
  map['*'] = kUnset;
  for (int c = 0; c < 256; ++c) {
    if (map[c] == kUnset) map[c] = c < 128 ? 28 : 0;
  }
  return map;
}

// The Swedish letters share bytes with Cyrillic capitals and their small forms. Here they take the
// codes where kSwedishFigures holds them, replacing the Cyrillic codes.
constexpr ByteTable BuildSwedishCharToCode() {
  ByteTable map = BuildCharToCode();
  for (int c : {kLatinARing, kLatinARing + 32}) map[c] = 13;
  for (int c : {kLatinOUml, kLatinOUml + 32}) map[c] = 20;
  for (int c : {kLatinAUml, kLatinAUml + 32}) map[c] = 26;
  for (int c : {kCyrCh, kCyrCh + kCyrSmall}) map[c] = 28;  // × and ÷ in code page 1252
  for (int c : {kCyrYo, kCyrSmallYo}) map[c] = 0;
  return map;
}

constexpr ByteTable kCharToCode = BuildCharToCode();
constexpr ByteTable kSwedishCharToCode = BuildSwedishCharToCode();

// Cyrillic letters that live in the figures register (Ч goes out as figures "4").
constexpr bool IsFiguresCyrillic(int c) {
  const int cap = c >= 224 ? c - kCyrSmall : c;
  return cap == kCyrCh || cap == kCyrSha || cap == kCyrShcha || cap == kCyrE || cap == kCyrYu;
}

// 1 means the character needs the letters register. In the Swedish table the three Swedish
// letters, in either case, get 0 because they live in figures.
constexpr ByteTable BuildLettersClass(bool swedish) {
  ByteTable cls{};
  for (int c = 0; c < 256; ++c) {
    bool letters = c == '\n' || c == '\r' || c == ' ' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (IsCyrillic(c) && !IsFiguresCyrillic(c)) letters = true;
    if (swedish) {
      for (int s : {kLatinAUml, kLatinARing, kLatinOUml}) {
        if (c == s || c == s + 32) letters = false;
      }
    }
    cls[c] = letters ? 1 : 0;
  }
  return cls;
}

// Third register of the English, Russian (set = 0) and Swedish (set = 2) tables: small letters
// and the third figures; of the extended table (set = 3): the Russian letters.
constexpr ByteTable BuildThirdClass(int set) {
  ByteTable cls{};
  cls['\n'] = cls['\r'] = 1;
  if (set == 3) {
    for (int c = 0; c < 256; ++c) {
      if (IsCyrillic(c) && !IsFiguresCyrillic(c)) cls[c] = 1;
    }
    return cls;
  }
  for (int c = 'a'; c <= 'z'; ++c) cls[c] = 1;
  for (uint8_t c : kEnglishThirdFigures) {
    if (c >= 32 && c < 128 && (c < '0' || c > '9')) cls[c] = 1;
  }
  // Figures the third register shares with the figures register stay in figures.
  for (uint8_t c : kEnglishFigures) {
    // Example: ',' is in both registers, so it gets 0 and goes out from figures, while '[' appears
    // only in the third figures and keeps 1.
    if (c != '\n' && c != '\r') cls[c] = 0;
  }
  // Small kCyrCh gets 0 because it maps to code 10 in figures, like its capital.
  for (int c = 224; c < 256; ++c) cls[c] = c == kCyrCh + kCyrSmall ? 0 : 1;
  if (set != 2) cls[kCyrSmallYo] = 1;
  return cls;
}

constexpr ByteTable kLettersClass = BuildLettersClass(false);
constexpr ByteTable kSwedishLettersClass = BuildLettersClass(true);
constexpr ByteTable kThirdClass = BuildThirdClass(0);
constexpr ByteTable kSwedishThirdClass = BuildThirdClass(2);
constexpr ByteTable kExtendedThirdClass = BuildThirdClass(3);

}  // namespace

// Indexed by Baudot code in both BaudotToCcir476 and Ccir476DecodeTable. Every value is below 128,
// so each one indexes the decode table.
const std::array<uint8_t, 32> kCcir476 = {
    0x2B, 0x35, 0x1B, 0x71, 0x1D, 0x69, 0x59, 0x39, 0x0F, 0x65, 0x55, 0x74, 0x4D, 0x6C, 0x5C, 0x3C,
    0x17, 0x63, 0x53, 0x72, 0x4B, 0x6A, 0x5A, 0x3A, 0x47, 0x27, 0x56, 0x36, 0x4E, 0x2E, 0x1E, 0x2D,
};

// Maps an AMTOR symbol index to a Baudot code. Each of the 32 codes appears once, so the decode
// table reaches every code.
const std::array<uint8_t, 32> kAmtorSymbolOrder = {
    3,  25, 14, 9,  1, 13, 26, 20, 6,  11, 15, 18, 28, 12, 24, 22,
    23, 10, 5,  16, 7, 30, 19, 29, 21, 17, 8,  2,  31, 27, 4,  0,
};

// The 32 codes of the Baudot symbols through the CCIR-476 table, then RQ and the phasing signals.
const std::array<int16_t, 128> Ccir476DecodeTable = [] {
  std::array<int16_t, 128> t;
  // -1 marks a word that is no symbol. 32, 33 and 34 lie beyond the Baudot symbols, so
  // PutAmtorSymbol drops them.
  t.fill(-1);
  for (int i = 0; i < 32; ++i) t[kCcir476[kAmtorSymbolOrder[i]]] = static_cast<int16_t>(i);
  t[kCcir476Request] = 32;
  t[PhasingTwo] = 33;
  t[PhasingOne] = 34;
  return t;
}();

const std::array<uint8_t, 128>& BaudotCodeTable(int32_t codeSet) {
  return kCodeSets[codeSet >= 0 && codeSet < kBaudotCodeSets ? codeSet : 0];
}

// The Baudot code of a character or control symbol.
static int BaudotCodeOf(int32_t txSymbol, int32_t codeSet) {
  // Bytes use the Swedish map only in set 2; all other sets share one map. Control symbols outside
  // the cases listed, and values from 256 up, go out as code 28.
  if (txSymbol >= 256) return 28;
  if (txSymbol >= 0) return (codeSet == 2 ? kSwedishCharToCode : kCharToCode)[txSymbol];
  switch (txSymbol) {
    case -16:
      return kBaudotThirdShift;
    case -1:
    case -3:
      return kBaudotLtrs;
    case -2:
      return kBaudotFigs;
    default:
      return 28;
  }
}

// With 7 or 8 data bits the symbol is sent as a byte: a control becomes 0, and a byte beyond the
// width becomes '.'. Example: 233 gives '.' at 7 bits and 233 at 8.
int CharToBaudot(int32_t txSymbol, int dataBits, int32_t codeSet) {
  if (dataBits != 5) {
    if (txSymbol < 0) return 0;
    if (txSymbol > 255 || (dataBits == 7 && txSymbol > 127)) return '.';
    return txSymbol;
  }
  return BaudotCodeOf(txSymbol, codeSet);
}

// The fixed control words equal entries of kCcir476: 0x2B at index 0, 0x2D at 31 (LTRS), 0x36 at
// 27 (FIGS), and 0x4E at 28, the code that unknown characters take.
int BaudotToCcir476(int32_t txSymbol, int32_t codeSet) {
  if (txSymbol >= 256) return 0x4E;
  if (txSymbol >= 0) return kCcir476[BaudotCodeOf(txSymbol, codeSet) & 31];
  switch (txSymbol) {
    case -16:
      return 0x2B;
    case -14:
      return kCcir476Alpha;
    case -13:
      return kCcir476Beta;
    case -1:
    case -3:
      return 0x2D;
    case -2:
      return 0x36;
    default:
      return 0x4E;
  }
}

int BaudotLettersClass(int32_t c, int32_t codeSet) {
  if (c < 0 || c > 255) return 0;
  return (codeSet == 2 ? kSwedishLettersClass : kLettersClass)[c];
}

// Set 3 has its own third class and set 2 the Swedish one; every other set number uses
// kThirdClass.
int BaudotThirdClass(int32_t c, int32_t codeSet) {
  if (c < 0 || c > 255) return 0;
  if (codeSet == 3) return kExtendedThirdClass[c];
  return (codeSet == 2 ? kSwedishThirdClass : kThirdClass)[c];
}

// BaudotShift and BaudotThird hold the offsets chosen by earlier shift codes and are added to the
// code to index the table. Example: in set 0, after FIGS and with the third register on, code 3
// reads '_'.
std::string_view TBaudotDecoder::DecodeBaudot(int code) {
  code &= 31;
  if (code == kBaudotLtrs || code == kBaudotFigs) {
    BaudotShift = code == kBaudotFigs ? kBaudotFiguresOffset : 0;
    BaudotThird = 0;
    return {};
  }
  if (code == kBaudotThirdShift) {
    // In set 3 the third shift always selects the third letters. In the other sets it toggles only
    // with ExtendedBaudot, and otherwise cancels the third register.
    if (params_.BaudotCodeSet == 3) {
      BaudotShift = 0;
      BaudotThird = kBaudotThirdOffset;
    } else if (ExtendedBaudot) {
      BaudotThird ^= kBaudotThirdOffset;
    } else {
      BaudotThird = 0;
    }
    return {};
  }
  const CodeTable& table = BaudotCodeTable(params_.BaudotCodeSet);
  const uint8_t* c = &table[BaudotShift + code + BaudotThird];
  // The pointer is taken first, so the space or LF itself still comes from the current register;
  // only the codes after it read letters. BaudotThird is left unchanged.
  if (UnshiftOnSpace && (code == 4 || code == 2)) BaudotShift = 0;
  // The view points into the static table, so it stays valid after return. An entry of 0 gives an
  // empty view.
  return std::string_view(reinterpret_cast<const char*>(c), *c != 0 ? 1 : 0);
}

void TBaudotDecoder::PutBaudotChar(int code) {
  // Modes without baudotText hand the code to the sink unchanged.
  if (ModeRowOf(params_.Mode).baudotText) {
    for (char c : DecodeBaudot(code)) sink_.PutRxChar(static_cast<uint8_t>(c));
  } else {
    sink_.PutRxChar(static_cast<uint8_t>(code));
  }
}

void TBaudotDecoder::PutAmtorSymbol(int index) {
  // Indices outside 0..31, such as -1, 32, 33 or 34 from Ccir476DecodeTable, produce no output.
  if (index < 0 || index > 31) return;
  PutBaudotChar(kAmtorSymbolOrder[index]);
}

}  // namespace vestrel
