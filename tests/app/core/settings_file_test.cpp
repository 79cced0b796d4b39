// ctest-labels: unit
#include "app/core/settings_file.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>

#include "engine/engine.h"
#include "engine/frequency_unit.h"
#include "engine/spectrum_arrays.h"
#include "support/fake_engine_window.h"
#include "support/fake_rx_sink.h"
#include "support/test_dir.h"

namespace vestrel {
namespace {

namespace fs = std::filesystem;

using test::ReadFile;

// Everything a load fills, from a first start's defaults, and the mode record made from it.
struct Loaded : SettingsValues {
  // The mode record that ApplyToModemParams builds from settings during Load. Save copies it back
  // into settings with TakeFromModemParams, so a test that edits p, or copies an engine's params
  // into it, changes what is written.
  TModemParams p;
};

// Starts from a default-constructed Loaded, so any key the file lacks keeps its first-start value.
// ReadSettings runs before ApplyToModemParams, so the mode record is built from the values as the
// loader has corrected them.
Loaded Load(const IniFile& ini) {
  Loaded l;
  ReadSettings(ini, l.Targets());
  ApplyToModemParams(l.settings, l.p);
  return l;
}
// Text is parsed by IniFile::FromText. The empty string gives a file with no sections, which is
// what the "no file" row uses.
Loaded Load(const std::string& text) { return Load(IniFile::FromText(text)); }

// What the program writes: the mode record's values back into the settings, then every key.
std::string Save(Loaded& l, IniFile ini = {}) {
  // Copies the mode record into settings first, so edits to l.p reach the file. This also leaves
  // l.settings holding the saved values, which later tests read after calling Save. Passing the
  // start's own IniFile keeps lines the writer does not own.
  TakeFromModemParams(l.p, l.settings);
  WriteSettings(l.Targets(), ini);
  WriteMacros(l.macros, ini);
  return ini.Text();
}

// The corpus file sets every key to a value other than its default. Callers assert that it is not
// empty, so a missing file fails rather than passing vacuously.
std::string AllKeysFile() {
  return ReadFile(fs::path(VESTREL_SOURCE_DIR) / "fuzz/app/core/settings_file_fuzz_corpus/all_keys.ini");
}

// Both tones of a pair lie in the tone band, and so their bins in the spectrum's kept range.
void ExpectPairInBand(const int32_t (&tone)[2], const int32_t (&bin)[2]) {
  // Checks both members of the pair, index 0 and 1, against the tone limits and the spectrum's
  // kept bin range.
  for (int i = 0; i < 2; ++i) {
    EXPECT_GE(tone[i], kMinToneUnits);
    EXPECT_LE(tone[i], kMaxToneUnits);
    EXPECT_GE(bin[i], SpectrumArrays::kFirstBin);
    EXPECT_LE(bin[i], SpectrumArrays::kLastBin);
  }
}

struct Row {
  // The label given to SCOPED_TRACE, so a failing expectation names its row.
  const char* what;
  std::string general;  // lines of section "RTTY", or a whole file when it starts with "["
  // Runs on the result of loading the row's text and holds all of that row's expectations.
  std::function<void(const Loaded&)> check;
};

TEST(SettingsFile, EdgeCases) {
  const Row rows[] = {
      {"no file: a first start", "", [](const Loaded& l) {
         // No Mode key, so the first-start mode 0.
         EXPECT_EQ(l.p.Mode, 0);
         EXPECT_EQ(l.p.RttySpeed, 45);
         EXPECT_EQ(l.p.ShiftHz, 170);
         EXPECT_EQ(l.p.RxShift, 505);
         EXPECT_EQ(l.p.RxShiftBin, 32);
         // Tone values are 16 units per bin, so tones centred on bin 316 sum to 2 × 16 × 316.
         EXPECT_EQ(l.p.RxTone[0] + l.p.RxTone[1], 2 * 16 * 316);  // centre bin 316
         EXPECT_EQ(l.p.TxTone[0] + l.p.TxTone[1], 2 * 16 * 316);
         EXPECT_EQ(l.settings.SamplingFreq, 11025.0);
         EXPECT_EQ(l.settings.OutSamplingFreq, 11025.0);
         EXPECT_EQ(l.settings.IsKISS, 1);
         EXPECT_EQ(l.settings.MyCall, "XX0XXX");
         EXPECT_EQ(l.settings.MessageChannel, 1);
         EXPECT_TRUE(l.reportModeWhenChanged);
         EXPECT_EQ(l.modeReportNames[kModeBpsk31], "PSK31");
         EXPECT_EQ(l.macros.ButtonName[1], "F1");
         EXPECT_EQ(l.macros.ButtonName[36], "aF12");
       }},
      {"RxFrequency=1000 with the default shift", "RxFrequency=1000", [](const Loaded& l) {
         // 1000 Hz is tone 2972. The default pair spreads 504 units, 252 either side. Bins are the
         // tones over 16: 2720/16 = 170, and 3224/16 = 201.5, which becomes 202.
         EXPECT_EQ(l.p.RxTone[0], 2972 - 252);
         EXPECT_EQ(l.p.RxTone[1], 2972 + 252);
         EXPECT_EQ(l.p.RxToneBin[0], 170);
         EXPECT_EQ(l.p.RxToneBin[1], 202);
         // The AFC reference starts on the same bins as the receive pair.
         EXPECT_EQ(l.p.AfcRefBin[0], 170);
         EXPECT_EQ(l.p.AfcRefBin[1], 202);
       }},
      {"FFTCenterFreq=100 gives bin 19, refused", "FFTCenterFreq=100", [](const Loaded& l) {
         // The refused value falls back to 1700 Hz in settings. In the mode record it is bin 316,
         // the same centre bin as the first-start row.
         EXPECT_EQ(l.settings.FFTCenterFreq, 1700);
         EXPECT_EQ(l.p.FFTCenterFreq, 316);
       }},
      {"BeaconPeriod=1 loads as 3", "BeaconPeriod=1", [](const Loaded& l) { EXPECT_EQ(l.settings.BeaconPeriod, 3); }},
      {"BeaconPeriod=5000 loads as 999", "BeaconPeriod=5000", [](const Loaded& l) { EXPECT_EQ(l.settings.BeaconPeriod, 999); }},
      {"BeaconPeriod=-4 loads as 999", "BeaconPeriod=-4", [](const Loaded& l) { EXPECT_EQ(l.settings.BeaconPeriod, 999); }},
      {"ExchangeSpeed=5", "ExchangeSpeed=5", [](const Loaded& l) { EXPECT_EQ(l.settings.ExchangeSpeed, 9600); }},
      {"ExchangeSpeed=921600", "ExchangeSpeed=921600", [](const Loaded& l) { EXPECT_EQ(l.settings.ExchangeSpeed, 921600); }},
      {"ExchangeSpeed=921601", "ExchangeSpeed=921601", [](const Loaded& l) { EXPECT_EQ(l.settings.ExchangeSpeed, 9600); }},
      {"MessageChannel=10 is ignored", "MessageChannel=10", [](const Loaded& l) { EXPECT_EQ(l.settings.MessageChannel, 1); }},
      {"MyCall: trimmed, 15 characters", "MyCall=\"  ABCDEFGHIJKLMNOPQRST \"",
       [](const Loaded& l) { EXPECT_EQ(l.settings.MyCall, "ABCDEFGHIJKLMNO"); }},
      {"MyCall: blanks the cut brings to the end go too", "MyCall=\"ABCDEFGHIJKLM    XY\"",
       [](const Loaded& l) { EXPECT_EQ(l.settings.MyCall, "ABCDEFGHIJKLM"); }},
      {"KeyPortNumber=17 without PttPortType", "KeyPortNumber=17\r\nPttPin=5\r\nPowerPin1=1\r\nPttPortNumber=9",
       [](const Loaded& l) {
         // A legacy port number is converted, and the converted type, port and pins replace the
         // PttPin, PowerPin1 and PttPortNumber lines given in the same section.
         EXPECT_EQ(l.settings.PttPortType, 2);
         EXPECT_EQ(l.settings.PttPortNumber, 2);
         EXPECT_EQ(l.settings.PttPin, 2);
         EXPECT_EQ(l.settings.PowerPin1, 7);
         EXPECT_EQ(l.settings.PowerPin2, 8);
       }},
      {"KeyPortNumber=3 with ComMask 1", "KeyPortNumber=3\r\nComMask=1", [](const Loaded& l) {
         // ComMask 1 changes the conversion for a low port number: type 1 keeps port 3 itself.
         EXPECT_EQ(l.settings.PttPortType, 1);
         EXPECT_EQ(l.settings.PttPortNumber, 3);
         EXPECT_EQ(l.settings.PttPin, 1);
       }},
      {"KeyPortNumber=20", "KeyPortNumber=20", [](const Loaded& l) {
         // A number in this range converts to port type 3 on port 2 with pin 6.
         EXPECT_EQ(l.settings.PttPortType, 3);
         EXPECT_EQ(l.settings.PttPortNumber, 2);
         EXPECT_EQ(l.settings.PttPin, 6);
       }},
      {"KeyPortNumber=30: nothing converted, the port keys not read", "KeyPortNumber=30\r\nPttPin=5",
       [](const Loaded& l) {
         // Unconvertible, so the port type stays 0, and PttPin=5 is not read either; the pin stays
         // at its default 2.
         EXPECT_EQ(l.settings.PttPortType, 0);
         EXPECT_EQ(l.settings.PttPin, 2);
       }},
      {"KeyPortNumber with PttPortType set is no legacy file", "PttPortType=1\r\nKeyPortNumber=17\r\nPttPin=1",
       [](const Loaded& l) {
         // With PttPortType present, KeyPortNumber is ignored and the port keys are read as
         // written.
         EXPECT_EQ(l.settings.PttPortType, 1);
         EXPECT_EQ(l.settings.PttPin, 1);
       }},
      {"an empty macro key clears it, an absent one keeps its default", "[Macros]\r\nMacro3=\r\n",
       [](const Loaded& l) {
         // The empty value replaces the default text rather than being treated as absent.
         EXPECT_EQ(l.macros.Macro[3], "");
         TMacroTable d;
         d.SetDefaultMacros();
         // Compared with a freshly defaulted table, so the check does not depend on the default
         // text.
         EXPECT_EQ(l.macros.Macro[4], d.Macro[4]);
       }},
      {"SamplingFreq=11025,5", "SamplingFreq=11025,5", [](const Loaded& l) { EXPECT_EQ(l.settings.SamplingFreq, 11025.5); }},
      {"SamplingFreq=11025.5", "SamplingFreq=11025.5", [](const Loaded& l) { EXPECT_EQ(l.settings.SamplingFreq, 11025.5); }},
      {"font style 5", "[RxFont]\r\nFontStyle=5\r\n", [](const Loaded& l) { EXPECT_EQ(l.settings.RxFont.FontStyle, 5); }},
      {"XPortAddress keeps its low 16 bits", "XPortAddress=65912",
       [](const Loaded& l) { EXPECT_EQ(l.settings.XPortAddress, 376); }},
      {"sound card numbers below their floor", "SoundCardNumber=-7\r\nOutSoundCardNumber=-9", [](const Loaded& l) {
         // Values below the floor are raised to it: −1 for input and −2 for output.
         EXPECT_EQ(l.settings.SoundCardNumber, -1);
         EXPECT_EQ(l.settings.OutSoundCardNumber, -2);
       }},
      {"Zoom outside 2..5 means 1", "Zoom=7", [](const Loaded& l) { EXPECT_EQ(l.p.Zoom, 1); }},
      {"code set 0 keeps, 4 is refused", "CodeSet=4", [](const Loaded& l) { EXPECT_EQ(l.p.BaudotCodeSet, 0); }},
      {"logger names and their switch", "[SendMode]\r\nWhenChanged=0\r\nBpsk31As=BPSK\r\n", [](const Loaded& l) {
         EXPECT_FALSE(l.reportModeWhenChanged);
         EXPECT_EQ(l.modeReportNames[kModeBpsk31], "BPSK");
         EXPECT_EQ(l.modeReportNames[kModeQpsk31], "PSK31");
       }},

      // The faults of the text, mended.
      {"a mode number without a mode loads as 0", "Mode=13", [](const Loaded& l) { EXPECT_EQ(l.p.Mode, 0); }},
      {"mode 23 loads as 0", "Mode=23", [](const Loaded& l) { EXPECT_EQ(l.settings.Mode, 0); }},
      {"mode -1 loads as 0", "Mode=-1", [](const Loaded& l) { EXPECT_EQ(l.settings.Mode, 0); }},
      {"mode 22 stays", "Mode=22", [](const Loaded& l) { EXPECT_EQ(l.settings.Mode, 22); }},
      {"RxFrequency=20000 keeps the pair in the band", "RxFrequency=20000\r\nTxFrequency=20000", [](const Loaded& l) {
         // Both pairs are checked, since RxFrequency and TxFrequency are corrected separately.
         ExpectPairInBand(l.p.RxTone, l.p.RxToneBin);
         ExpectPairInBand(l.p.TxTone, l.p.TxToneBin);
         EXPECT_EQ(l.p.RxTone[1], kMaxToneUnits);
         // The pair is moved down as a whole, so the upper tone sits exactly on kMaxToneUnits and
         // the spread stays 504 units.
         EXPECT_EQ(l.p.RxTone[1] - l.p.RxTone[0], 504);
       }},
      {"RxFrequency=-5 keeps the pair in the band", "RxFrequency=-5\r\nTxFrequency=-5", [](const Loaded& l) {
         ExpectPairInBand(l.p.RxTone, l.p.RxToneBin);
         ExpectPairInBand(l.p.TxTone, l.p.TxToneBin);
         // The lower tone is raised to the band's floor and the pair moves up with it.
         EXPECT_EQ(l.p.RxTone[0], kMinToneUnits);
       }},
      {"a centre bin beyond the spectrum is kept inside it", "RxFreq=5000\r\nTxFreq=-3", [](const Loaded& l) {
         // RxFreq and TxFreq, not RxFrequency, are given values far outside the spectrum; both
         // pairs must still land in the band.
         ExpectPairInBand(l.p.RxTone, l.p.RxToneBin);
         ExpectPairInBand(l.p.TxTone, l.p.TxToneBin);
       }},
      {"shift 100000 loads as 170", "Shift=100000\r\nRxFrequency=1000", [](const Loaded& l) {
         // The refused shift returns to 170 Hz, and the pair keeps the matching 504-unit spread.
         EXPECT_EQ(l.p.ShiftHz, 170);
         EXPECT_EQ(l.p.RxTone[1] - l.p.RxTone[0], 504);
         ExpectPairInBand(l.p.RxTone, l.p.RxToneBin);
       }},
      {"shift 22 loads as 23, the widest 1200 fits", "Shift=22", [](const Loaded& l) { EXPECT_EQ(l.p.ShiftHz, 23); }},
      {"shift 1200 at the band's edge", "Shift=1200\r\nRxFrequency=3900", [](const Loaded& l) {
         // The widest shift is kept; the pair is moved rather than the shift reduced.
         EXPECT_EQ(l.p.ShiftHz, 1200);
         ExpectPairInBand(l.p.RxTone, l.p.RxToneBin);
       }},
      {"sample rate 0", "SamplingFreq=0\r\nOutSamplingFreq=0",
       [](const Loaded& l) { EXPECT_EQ(l.settings.SamplingFreq, 11025.0); EXPECT_EQ(l.settings.OutSamplingFreq, 11025.0); }},
      {"sample rate NaN", "SamplingFreq=nan\r\nOutSamplingFreq=-nan",
       [](const Loaded& l) { EXPECT_EQ(l.settings.SamplingFreq, 11025.0); EXPECT_EQ(l.settings.OutSamplingFreq, 11025.0); }},
      {"sample rate infinite", "SamplingFreq=inf\r\nOutSamplingFreq=1e999",
       [](const Loaded& l) { EXPECT_EQ(l.settings.SamplingFreq, 11025.0); EXPECT_EQ(l.settings.OutSamplingFreq, 11025.0); }},
      {"sample rates 7999 and 384001 keep the default, 8000 and 384000 are taken",
       "SamplingFreq=7999\r\nOutSamplingFreq=384001", [](const Loaded& l) {
         // Values just outside 8000..384000 keep the 11025 default instead of being pulled to the
         // nearest limit.
         EXPECT_EQ(l.settings.SamplingFreq, 11025.0);
         EXPECT_EQ(l.settings.OutSamplingFreq, 11025.0);
         // The accepted edges need their own load, because this row's text holds only the refused
         // values.
         const Loaded edge = Load("[RTTY]\r\nSamplingFreq=8000\r\nOutSamplingFreq=384000\r\n");
         EXPECT_EQ(edge.settings.SamplingFreq, 8000.0);
         EXPECT_EQ(edge.settings.OutSamplingFreq, 384000.0);
       }},
      {"a comma baud rate", "BaudRate=1,5625", [](const Loaded& l) { EXPECT_EQ(l.p.Baud, 1.5625); }},
      {"a baud rate that is no number keeps the default", "BaudRate=fast", [](const Loaded& l) { EXPECT_EQ(l.p.Baud, 45.0); }},
      {"a string longer than 2047 characters is read whole",
       "[Macros]\r\nMacro5=\"" + std::string(3000, 'm') + "\"\r\n[RTTY]\r\nRemark=" + std::string(2500, 'r'),
       [](const Loaded& l) {
         // Both a quoted macro and an unquoted setting longer than 2047 characters load whole.
         EXPECT_EQ(l.macros.Macro[5], std::string(3000, 'm'));
         EXPECT_EQ(l.settings.Remark, std::string(2500, 'r'));
       }},
      {"no number takes the default", "RttySpeed=fast\r\nZoom=x\r\nSquelchThreshold=", [](const Loaded& l) {
         // A non-number and an empty value are treated alike and keep the default.
         EXPECT_EQ(l.settings.RttySpeed, 45);
         EXPECT_EQ(l.settings.Zoom, 1);
         EXPECT_EQ(l.settings.SquelchThreshold, 50);
       }},
      {"beyond int32 takes the default", "RttySpeed=99999999999\r\nVFOBoffset=-4294967296",
       [](const Loaded& l) {
         // A number outside the int32 range counts as no number rather than being cut to 32 bits.
         EXPECT_EQ(l.settings.RttySpeed, 45);
         EXPECT_EQ(l.settings.VFOBoffset, 0);
       }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Rows starting with "[" are loaded as given. Other non-empty rows are wrapped in an RTTY
    // section with CRLF endings. An empty row stays empty, meaning no file.
    const std::string text = r.general.empty() || r.general[0] == '[' ? r.general : "[RTTY]\r\n" + r.general + "\r\n";
    r.check(Load(text));
  }
}

// The keying and exchange port keys and the device map of the serial ports.
TEST(SettingsFile, PortKeysAndTheComPortMap) {
  // Section and key names match without regard to case and with blanks around "=" ignored, and
  // quotes around values are removed. In ComPorts, only keys of the form COM plus a positive
  // number with a non-empty value enter the map, and a repeated key keeps its first value.
  const Loaded l = Load(
      "[Screen]\r\nPttPortType=5\r\n"  // another section's key is not ours
      "[rtty]\r\npttporttype = 1\r\nPttPortNumber=\"4\"\r\nPttPin=1\r\nPowerPin1=2\r\nPowerPin2=x\r\n"
      "XPortAddress=131960\r\nExchangeSpeed=5\r\nExchangePortNumber=4\r\nPttPortType=3\r\n"
      "[ComPorts]\r\nCOM4=/dev/ttyUSB0\r\ncom12 = \"/dev/serial/by-id/usb-FTDI\"\r\nCOM0=/dev/null\r\n"
      "COMx=/dev/null\r\nCOM3=\r\nCOM 7=/dev/null\r\nCOM4=/dev/second\r\n");
  const TAppSettings& s = l.settings;
  // Both PttPortType lines in the RTTY section are seen; the earlier 1 is kept, and the Screen
  // section's 5 is not.
  EXPECT_EQ(s.PttPortType, 1);  // the first of two wins
  EXPECT_EQ(s.PttPortNumber, 4);
  EXPECT_EQ(s.PttPin, 1);
  EXPECT_EQ(s.PowerPin1, 2);
  EXPECT_EQ(s.PowerPin2, 0);         // no number: the default
  EXPECT_EQ(s.XPortAddress, 0x378);  // 131960 = 0x20378: the low 16 bits
  EXPECT_EQ(s.ExchangeSpeed, 9600);  // below 10
  EXPECT_EQ(s.ExchangePortNumber, 4);
  // COMx, COM0, the empty COM3, "COM 7" and the second COM4 are all missing from the expected map.
  const std::map<int, std::string> ports = {{4, "/dev/ttyUSB0"}, {12, "/dev/serial/by-id/usb-FTDI"}};
  EXPECT_EQ(s.ComPorts, ports);

  // These lines end in LF alone, so the loader is exercised without CR. 10 and 921600 are the
  // inclusive limits; anything outside them gives 9600.
  for (const auto& [value, speed] : {std::pair<const char*, int32_t>{"10", 10}, {"921600", 921600},
                                     {"921601", 9600}, {"-300", 9600}}) {
    EXPECT_EQ(Load(std::string("[RTTY]\nExchangeSpeed=") + value + "\n").settings.ExchangeSpeed, speed) << value;
  }
  // A missing file gives every port key its default.
  Loaded missing;
  // Set away from its default first, so the check shows a missing file resets the key instead of
  // leaving it untouched.
  missing.settings.PttPortType = 2;
  // The path does not exist, so every target falls back to its default value.
  TSettingsFile(RegistryStore({})).LoadSettings("/nonexistent/VESTREL.INI", missing.Targets());
  EXPECT_EQ(missing.settings.PttPortType, 0);
  EXPECT_EQ(missing.settings.ExchangeSpeed, 9600);
}

// Each key of a file that sets every key to another value than its default: dropping its line
// changes what is loaded (it is read), and a save into an empty file writes it.
TEST(SettingsFile, EveryKeyIsReadAndWritten) {
  const std::string text = AllKeysFile();
  ASSERT_FALSE(text.empty());
  const IniFile all = IniFile::FromText(text);
  // Loaded once from the full file; every comparison in this test is against this result.
  Loaded full = Load(all);
  IniFile written;
  WriteSettings(full.Targets(), written);
  WriteMacros(full.macros, written);
  // A save into an empty file, loaded again, must give back every value of the full load.
  EXPECT_TRUE(Load(written) == full);

  std::istringstream lines(text);
  std::string line, section;
  int keys = 0;
  while (std::getline(lines, line)) {
    // The file has CRLF endings, and getline leaves the CR on each line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      // Drops the brackets, so section holds the name used for the search and for Value().
      section = line.substr(1, line.size() - 2);
      continue;
    }
    // The key is the text before "=". A line without "=" would be taken whole.
    const std::string key = line.substr(0, line.find('='));
    if (section == "Other" || key == "KeyPortNumber") continue;  // not ours; saved as 0 anyway
    SCOPED_TRACE(section + "/" + key);
    ++keys;
    std::string without = text;
    // Searches from the section's header onward, so only this section's copy of the line is
    // removed, together with its CRLF.
    without.erase(without.find(line + "\r\n", without.find("[" + section + "]")), line.size() + 2);
    // If the load still matches the full one without this line, the key was never read.
    EXPECT_FALSE(Load(without) == full) << "not read";
    EXPECT_TRUE(written.Value(section, key).has_value()) << "not written";
  }
  // The loop must have visited more than 200 keys, which guards against a short or misparsed
  // corpus file passing with few checks.
  EXPECT_GT(keys, 200);
}

TEST(SettingsFile, WriteLoadWriteIsByteIdenticalAndKeepsUnknownLines) {
  // Holds an unknown key in a known section, an unknown section whose value has blanks and quotes,
  // a comment line and an empty line. Saving must keep all of them.
  const std::string odd = "; a comment of the user\r\n[RTTY]\r\nFutureKey=1\r\nMode=1\r\n\r\n[Somebody]\r\nx = \"y\"\r\n";
  // A call that starts with a quote, then blanks, ten letters and lone CRs (no closing quote):
  // the CRs, written as blanks, are what the cut to 15 characters left at its end.
  const std::string crs =
      ReadFile(VESTREL_SOURCE_DIR "/fuzz/app/core/settings_file_fuzz_corpus/finding-mycall-line-blanks");
  ASSERT_FALSE(crs.empty());
  EXPECT_EQ(Load(crs).settings.MyCall, "\"  ABCDEFGHIJ");
  // Four starts: no file, every key set, lines of others, and the call that ends in CRs.
  for (const std::string& start : {std::string(), AllKeysFile(), odd, crs}) {
    Loaded first = Load(start);
    // Saves into the start's own text, so lines that are not ours are carried over.
    const std::string once = Save(first, IniFile::FromText(start));
    Loaded second = Load(once);
    // What is written loads back to the same values.
    EXPECT_TRUE(second == first);
    // Saving the reloaded values over the written file changes no byte, so the output is a fixed
    // point after one save.
    EXPECT_EQ(Save(second, IniFile::FromText(once)), once);
    // Lines of others stay, byte for byte.
    std::istringstream lines(start);
    std::string line;
    while (std::getline(lines, line)) {
      // Selects the user's comment, any line containing "kept", the Future key and the "x = "
      // line. Each must appear unchanged in the saved text.
      if (line.rfind(';', 0) == 0 || line.find("kept") != std::string::npos || line.rfind("Future", 0) == 0 ||
          line.rfind("x = ", 0) == 0) {
        EXPECT_NE(once.find(line), std::string::npos) << line;
      }
    }
  }
}

TEST(SettingsFile, MacrosComeBackUnchanged) {
  Loaded l;
  l.macros.Macro[1] = "  leading and trailing blanks  ";
  l.macros.Macro[2] = "\"quoted\"";
  // Bytes above 127, including ones that are not valid UTF-8, must come back unchanged.
  l.macros.Macro[3] = "\xE4\xF6\xFC \x80\xFF \xC0";
  l.macros.Macro[4] = "";
  l.macros.Macro[5] = "a \"b\" c";
  l.macros.ButtonName[7] = " CQ ";
  l.macros.Macro[6] = "line one\r\nline two\nthree\rfour";  // a break from an automation client
  IniFile ini;
  WriteMacros(l.macros, ini);
  const Loaded back = Load(ini);
  // Index 0 is never set here and must also survive the write and load.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(back.macros.Macro[i], l.macros.Macro[i]) << i;
  EXPECT_EQ(back.macros.ButtonName[7], " CQ ");
  // CR LF, a lone LF and a lone CR each become ~[lf] when written.
  EXPECT_EQ(back.macros.Macro[6], "line one~[lf]line two~[lf]three~[lf]four");
  // No value starts a line of its own: nothing else was set by the break.
  EXPECT_EQ(ini.ReadSection("Macros").size(), 37u);
  // Other strings get a blank.
  l.settings.CallOnClear = "DL1\r\nMode=7";
  IniFile settings;
  WriteSettings(l.Targets(), settings);
  // In settings strings, CR and LF each become one blank: "\r\n" gives two. The "Mode=7" text
  // stays inside the value.
  EXPECT_EQ(Load(settings).settings.CallOnClear, "DL1  Mode=7");
  // Confirms the text after the break did not become a Mode key.
  EXPECT_EQ(Load(settings).settings.Mode, 0);
}

TEST(SettingsFile, DefaultMacros) {
  TMacroTable t;
  t.SetDefaultMacros();
  // Ctrl-n is at index 13 + n and Alt-n at 24 + n: Ctrl-2 at 14, Ctrl-12 at 24, Alt-1 at 25,
  // Alt-12 at 36.
  EXPECT_EQ(t.Macro[14], "Macro for Ctrl-2");
  EXPECT_EQ(t.Macro[24], "Macro for Ctrl-12");
  EXPECT_EQ(t.Macro[25], "Macro for Alt-1");
  EXPECT_EQ(t.Macro[36], "Macro for Alt-12");
  // Alt-6's default begins with the usual caption and continues past it.
  EXPECT_EQ(t.Macro[30].rfind("Macro for Alt-6", 0), 0u);
  EXPECT_GT(t.Macro[30].size(), std::string("Macro for Alt-6").size());
  // Ctrl-4's default is not the placeholder caption.
  EXPECT_NE(t.Macro[16], "Macro for Ctrl-4");
  EXPECT_EQ(t.Macro[6].rfind("~[boff]", 0), 0u);
  EXPECT_EQ(t.Macro[7].rfind("~[boff]", 0), 0u);
  // "3.30" must appear strictly inside macro 9, with text both before and after it.
  const size_t at = t.Macro[9].find("3.30");
  ASSERT_NE(at, std::string::npos);
  EXPECT_GT(at, 0u);
  EXPECT_LT(at + 4, t.Macro[9].size());
  // Indices 0 through 13 each have a non-empty default.
  for (int i = 0; i <= 13; ++i) EXPECT_FALSE(t.Macro[i].empty()) << i;
  EXPECT_NE(t.Macro[1].find("CQ"), std::string::npos);
  EXPECT_NE(t.Macro[2].find("~[ec]"), std::string::npos);
  // Its end acts once the text before it has gone out.
  EXPECT_EQ(t.Macro[8].substr(t.Macro[8].size() - 5), "`[rx]");

  // A "Macros" section with macro 14 alone changes macro 14 alone.
  const Loaded l = Load("[Macros]\r\nMacro14=\"QRZ?\"\r\n");
  // Every other index keeps the exact default of the freshly defaulted table t.
  for (int i = 0; i < TMacroTable::kCount; ++i) EXPECT_EQ(l.macros.Macro[i], i == 14 ? "QRZ?" : t.Macro[i]) << i;
}

// Under a locale whose decimal mark is a comma (as QApplication installs the user's), the file
// still says "45.4500", and both marks load alike.
TEST(SettingsFile, NumbersIgnoreACommaLocale) {
  test::TestDir dir;
  // Compiles the de_DE locale into the test directory, so the test does not depend on locales
  // installed on the machine.
  const std::string cmd = "localedef -i de_DE -f UTF-8 '" + (dir.path() / "de_DE.UTF-8").string() + "' 2>/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << "localedef (package locales) made no de_DE locale";
  // glibc looks for locales under LOCPATH, so the setlocale below finds the one just compiled.
  setenv("LOCPATH", dir.path().c_str(), 1);
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
  char printed[32];
  std::snprintf(printed, sizeof printed, "%.4f", 45.45);
  EXPECT_STREQ(printed, "45,4500");  // the locale is in force

  // Loaded and saved under the comma locale, mixing a comma mark in two values with a dot in the
  // third.
  Loaded l = Load("[RTTY]\r\nBaudRate=45,45\r\nSamplingFreq=11025,5\r\nOutSamplingFreq=44100.25\r\n");
  const std::string text = Save(l);
  // The same values with the marks swapped must load to the same numbers.
  Loaded dotted = Load("[RTTY]\r\nBaudRate=45.45\r\nSamplingFreq=11025.5\r\nOutSamplingFreq=44100,25\r\n");
  // The C locale is restored before the checks, so only the loads and the save ran under the comma
  // locale.
  std::setlocale(LC_ALL, "C");
  unsetenv("LOCPATH");
  // BaudRate is written with four decimals, while the sample rates are written with only the
  // digits they need.
  EXPECT_NE(text.find("BaudRate=45.4500\r\n"), std::string::npos);
  EXPECT_NE(text.find("SamplingFreq=11025.5\r\n"), std::string::npos);
  EXPECT_NE(text.find("OutSamplingFreq=44100.25\r\n"), std::string::npos);
  EXPECT_EQ(l.p.Baud, 45.45);
  EXPECT_EQ(dotted.p.Baud, 45.45);
  EXPECT_EQ(dotted.settings.SamplingFreq, l.settings.SamplingFreq);
  EXPECT_EQ(dotted.settings.OutSamplingFreq, l.settings.OutSamplingFreq);
}

TEST(SettingsFile, SavesUpdateTheFileAndRefuseOneThatCannotBeRead) {
  test::TestDir dir;
  const fs::path path = dir.path() / "VESTREL.INI";
  TSettingsFile file(RegistryStore({}));
  Loaded l;
  l.settings.MyCall = "DL1ABC";
  // An empty string means the save worked. A failure returns a non-empty message, as with the
  // directory below.
  EXPECT_EQ(file.SaveSettings(path.string(), l.Targets()), "");
  EXPECT_EQ(file.SaveMacros(path.string(), l.macros), "");
  Loaded back;
  // LoadSettings fills the macros too, so one call brings back both saves.
  file.LoadSettings(path.string(), back.Targets());
  EXPECT_EQ(back.settings.MyCall, "DL1ABC");
  EXPECT_EQ(back.macros, l.macros);
  // The macro save writes nothing but macros and names.
  l.settings.MyCall = "NOT SAVED";
  l.macros.Macro[2] = "saved";
  EXPECT_EQ(file.SaveMacros(path.string(), l.macros), "");
  Loaded again;
  file.LoadSettings(path.string(), again.Targets());
  EXPECT_EQ(again.settings.MyCall, "DL1ABC");
  EXPECT_EQ(again.macros.Macro[2], "saved");
  // A file that is there but unreadable (here a directory) is left alone.
  const fs::path folder = dir.path() / "folder.ini";
  fs::create_directory(folder);
  // The directory path must give an error, and the directory must be left in place.
  EXPECT_NE(file.SaveSettings(folder.string(), l.Targets()), "");
  EXPECT_TRUE(fs::is_directory(folder));
}

}  // namespace
}  // namespace vestrel

namespace vestrel {
namespace {

// MFSK keeps its band in place across saves and starts: the file holds the band's centre (with
// AFC on, that of its reference, which is the band itself until the AFC moves it), a start lays
// the band out around the loaded centre again, and a save writes back the hertz it loaded.
// The engine start's second speed and shift (which the Shift menu's rules would apply to a
// tone pair) leave the band as planned; receiver and transmitter stay tuned to the tones the
// mode record shows.
TEST(SettingsFile, MfskBandKeepsItsPlaceAcrossSavesAndStarts) {
  struct Case {
    const char* mode;
    const char* afc;
    int32_t rxHz;
    int32_t txHz;
    const char* outRate;
  };
  // Modes 12 and 16, with AFC off and on, various receive and transmit frequencies and several
  // output rates. Each case is also run with Reverse 0 and 1.
  const Case cases[] = {
      {"12", "0", 1000, 1200, "11025"}, {"12", "1", 1000, 1200, "11025"}, {"16", "0", 1000, 1200, "11025"},
      {"16", "1", 1000, 1200, "11025"}, {"12", "1", 1503, 1497, "48000"}, {"16", "1", 1501, 2222, "44100"},
      {"12", "0", 2351, 777, "8000"},   {"16", "0", 641, 2999, "48000"},
  };
  for (const Case& c : cases) {
    for (const char* reverse : {"0", "1"}) {
      SCOPED_TRACE(testing::Message() << "Mode " << c.mode << " AFC " << c.afc << " Reverse " << reverse
                                      << " " << c.rxHz << "/" << c.txHz << " Hz at " << c.outRate);
      std::string file = std::string("[RTTY]\r\nMode=") + c.mode + "\r\nAFC=" + c.afc +
                         "\r\nReverse=" + reverse + "\r\nRxFrequency=" + std::to_string(c.rxHz) +
                         "\r\nTxFrequency=" + std::to_string(c.txHz) +
                         "\r\nShift=170\r\nOutSamplingFreq=" + c.outRate + "\r\n";
      std::vector<TModemParams> started;
      // Each round loads the file that the previous round saved, so three rounds cover two
      // save-and-start cycles.
      for (int round = 0; round < 3; ++round) {
        Loaded l = Load(file);
        test::FakeEngineWindow window;
        test::FakeRxSink sink;
        auto engine = std::make_unique<TEngine>(window, sink);
        // The engine gets the loaded mode record and output rate before Start. Start and the calls
        // below then work on them.
        engine->params = l.p;
        engine->rates.OutSamplingFreq = l.settings.OutSamplingFreq;
        engine->Start();
        // The engine start's order: speed, shift, mode, then speed and shift once more.
        ModeSwitch& sw = engine->modeSwitch;
        // Copied once, so the repeated calls take the values present after Start, whatever the
        // setters do to engine->params.
        const TModemParams p = engine->params;
        sw.SetBaudRate(p.Baud);
        sw.SetShift(p.ShiftHz);
        sw.SetMode(p.Mode);
        sw.SetBaudRate(p.Baud);
        sw.SetShift(p.ShiftHz);
        // The receive and transmit modulators must run on the tone pairs the mode record shows.
        EXPECT_EQ(engine->mfsk.FirstStep(), engine->params.RxTone[0]);
        EXPECT_EQ(engine->mfsk.LastStep(), engine->params.RxTone[1]);
        EXPECT_EQ(engine->mfskTx.FirstStep(), engine->params.TxTone[0]);
        EXPECT_EQ(engine->mfskTx.LastStep(), engine->params.TxTone[1]);
        // The display panel shows 235 Hz for mode 12 and 242 Hz for mode 16.
        EXPECT_EQ(window.panels[3], engine->params.Mode == 12 ? "235 Hz" : "242 Hz");
        started.push_back(engine->params);
        // Takes the running engine's params, so the save writes what the engine holds, not the
        // values loaded before Start.
        l.p = engine->params;
        file = Save(l, IniFile::FromText(file));
        // In every round, the save writes back the hertz the case started with.
        EXPECT_EQ(l.settings.RxFrequency, c.rxHz) << "save " << round;
        EXPECT_EQ(l.settings.TxFrequency, c.txHz) << "save " << round;
      }
      // Every later start must lay out the same tones and AFC reference as the first.
      for (size_t i = 1; i < started.size(); ++i) {
        EXPECT_EQ(started[i].RxTone[0], started[0].RxTone[0]) << "start " << i;
        EXPECT_EQ(started[i].TxTone[0], started[0].TxTone[0]) << "start " << i;
        EXPECT_EQ(started[i].AfcRefBin[0], started[0].AfcRefBin[0]) << "start " << i;
      }
    }
  }
}

// With AFC on, the file keeps the AFC's reference: a pair still in the reference's bins is
// saved to the hertz, one the AFC has moved out of them is saved at the reference.
TEST(SettingsFile, RxFrequencyWithAfcIsTheReference) {
  for (const char* afc : {"0", "1"}) {
    SCOPED_TRACE(std::string("AFC ") + afc);
    Loaded l = Load(std::string("[RTTY]\r\nMode=0\r\nAFC=") + afc + "\r\nRxFrequency=1001\r\n");
    // Only the effect on l.settings is needed here; the returned text is dropped.
    Save(l);
    // An unmoved pair is saved to the exact hertz, with AFC off or on.
    EXPECT_EQ(l.settings.RxFrequency, 1001);
    for (int i = 0; i < 2; ++i) {
      l.p.RxTone[i] += 3 * 16;  // the AFC moved the pair by three bins
      l.p.RxToneBin[i] += 3;
    }
    Save(l);
    if (afc[0] == '1') {
      // With AFC on, the saved frequency is the reference bins' centre in hertz: the mean bin
      // times kRxRate / 2048.
      EXPECT_EQ(l.settings.RxFrequency,
                RoundToInt32((l.p.AfcRefBin[0] + l.p.AfcRefBin[1]) * 0.5 * kRxRate / 2048.0));
      // That reference lies within 3 Hz of 1001, so a moved pair hardly shifts what is saved.
      EXPECT_NEAR(l.settings.RxFrequency, 1001, 3);
    } else {
      // With AFC off, the moved pair is saved as it stands: 1001 plus 48 tone units converted to
      // hertz.
      EXPECT_EQ(l.settings.RxFrequency, 1001 + RoundToInt32(48 * kRxRate / kUnitsPerCycle));
    }
  }
}

}  // namespace
}  // namespace vestrel
