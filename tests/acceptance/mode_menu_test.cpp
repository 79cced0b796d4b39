// ctest-labels: acceptance
// Every mode chosen from the Mode menu by mouse: status panels 0 and 1 show its name and speed,
// and a signal of that mode from the sound card, sent once the mode is chosen, is decoded into
// the capture file named with /C. One start of the program for all modes; the signals come from
// peers (minimodem, direwolf's gen_packets, sox) or the tests' own generators where there are
// some, else from the encoder harness.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "acceptance/acceptance_fixture.h"
#include "acceptance/screen_text.h"
#include "support/amtor_arq_link.h"
#include "support/bit_signal.h"
#include "support/encoder_audio.h"
#include "support/pactor_packets.h"
#include "support/tool_runner.h"

namespace vestrel::acceptance {
namespace {

using namespace std::chrono_literals;
using test::ShellQuote;

using Samples = std::vector<int16_t>;

// ---------------------------------------------------------------- signals

Samples Silence(double seconds) {
  return Samples(size_t(seconds * kSampleRate), 0);
}

Samples Join(std::initializer_list<Samples> parts) {
  Samples all;
  for (const Samples& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// minimodem's asynchronous FSK at 45.45 Bd on the receive pair (mark upper), 7 or 8 data bits.
Samples MinimodemAscii(const std::string& text, int dataBits) {
  const std::string wav = test::TempPath("mode_menu_ascii.wav");
  const test::ToolResult r = test::RunTool("printf '%s' " + ShellQuote(text) + " | minimodem --tx 45.45 -" +
                                           std::to_string(dataBits) + " -R " + std::to_string(kSampleRate) +
                                           " -M 1785 -S 1615 -f " + ShellQuote(wav));
  Samples s = r.exitCode == 0 ? ReadWavSamples(wav) : Samples{};
  std::remove(wav.c_str());
  return s;
}

// direwolf's AFSK frames of `monitorLine` ("SRC>DST:text") at 300 Bd on 1600/1800 Hz or at
// 1200 Bd on the Bell 202 pair.
Samples GenPackets(const std::string& monitorLine, bool hf) {
  const std::string wav = test::TempPath("mode_menu_packets.wav");
  const std::string msgs = test::TempPath("mode_menu_packets.txt");
  std::ofstream(msgs) << monitorLine << "\n";
  const test::ToolResult r =
      test::RunTool(std::string("gen_packets ") + (hf ? "-B 300 " : "") + "-r " +
                    std::to_string(kSampleRate) + " -o " + ShellQuote(wav) + " " + ShellQuote(msgs));
  Samples s = r.exitCode == 0 ? ReadWavSamples(wav) : Samples{};
  std::remove(wav.c_str());
  std::remove(msgs.c_str());
  return s;
}

// sox's dual tones, 120 ms each with 120 ms between.
Samples SoxDtmf(const std::string& digits) {
  static const char* const kKeys = "123A456B789C*0#D";
  static const int kLow[] = {697, 770, 852, 941}, kHigh[] = {1209, 1336, 1477, 1633};
  Samples all;
  const std::string raw = test::TempPath("mode_menu_dtmf.raw");
  for (char d : digits) {
    const int key = int(std::string(kKeys).find(d));
    const test::ToolResult r =
        test::RunTool("sox -D -n -r " + std::to_string(kSampleRate) + " -b 16 -c 1 -e signed -t raw " +
                      ShellQuote(raw) + " synth 0.12 sin " + std::to_string(kLow[key / 4]) + " sin " +
                      std::to_string(kHigh[key % 4]) + " remix - vol 0.4 pad 0 0.12");
    if (r.exitCode != 0) return {};
    const std::string bytes = test::ReadWholeFile(raw);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
      all.push_back(int16_t(uint16_t(uint8_t(bytes[i])) | uint16_t(uint8_t(bytes[i + 1])) << 8));
  }
  std::remove(raw.c_str());
  return all;
}

// The tests' own AMTOR FEC stream (mark, B, upper) of a text at 100 Bd on the receive pair.
Samples AmtorFec(const std::string& text) {
  test::BitSignalOptions o;
  o.baud = 100;
  return test::MakeBitSignal(test::AmtorFecBits(test::AmtorFecCodes(text)), 20, 20, o);
}

// The tests' own PACTOR-I FEC packets of 8 bytes at 100 Bd on 1600/1800 Hz.
Samples PactorFec(std::string text) {
  text.resize((text.size() + 7) / 8 * 8, ' ');
  std::vector<std::vector<uint8_t>> packets;
  for (size_t at = 0; at < text.size(); at += 8)
    packets.push_back(test::PactorPacket(text.substr(at, 8), int(at / 8)));
  test::BitSignalOptions o;
  o.baud = 100;
  o.upperHz = 1800;
  o.lowerHz = 1600;
  return test::MakeBitSignal(test::PactorBits(packets), 20, 20, o);
}

// ---------------------------------------------------------------- the modes

struct ModeCase {
  std::vector<std::string> items;  // below "Mode", as a person clicks them
  std::string panel0, panel1;
  std::string text;  // what the capture file holds from the signal
  std::function<Samples()> signal;
};

// In the order they are chosen: the tones each mode uses follow from the one before. The pair
// keeps its centre, 1700 Hz; PS33X5's AFC may leave its band off the centre of a short signal,
// so AX25 (UHF), which lays its pair on fixed tones, comes next; DTMF then centres both tones
// there, and the MFSK modes plan their tones up from that lower receive tone.
std::vector<ModeCase> Modes() {
  return {
      {{"RTTY"},
       "RTTY",
       "45.45 Bd",
       "CQ CQ DE RTTY K",
       [] { return MinimodemRtty("RYRY CQ CQ DE RTTY K\r\n"); }},
      {{"ASCII-7"},
       "ASCII-7",
       "45.45 Bd",
       "Seven bits, ASCII.",
       [] { return MinimodemAscii("\r\nSeven bits, ASCII.\r\n", 7); }},
      {{"ASCII-8"},
       "ASCII-8",
       "45.45 Bd",
       "Eight bits, ASCII.",
       [] { return MinimodemAscii("\r\nEight bits, ASCII.\r\n", 8); }},
      {{"AMTOR-FEC", "Normal Sync"},
       "AMT-FEC",
       "100.00 Bd",
       "CQ FEC NORMAL SYNC",
       [] { return AmtorFec("CQ FEC NORMAL SYNC\r\n"); }},
      {{"AMTOR-FEC", "Fast Sync"},
       "AMT-FEC",
       "100.00 Bd",
       "CQ FEC FAST SYNC",
       [] { return AmtorFec("CQ FEC FAST SYNC\r\n"); }},
      {{"AMTOR-ARQ (RX Only)"},
       "AMT-ARQ",
       "100.00 Bd",
       "CQ ARQ MONITOR",
       [] { return test::ArqLinkSignal(test::ArqBlocksOf("CQ ARQ MONITOR\r\n"), {}); }},
      {{"PACTOR1-FEC (RX Only)"},
       "PACTOR",
       "100/200 Bd",
       "CQ PACTOR FEC K",
       [] { return PactorFec("CQ PACTOR FEC K"); }},
      {{"BPSK-31"},
       "BPSK31",
       "31.25 Bd",
       "cq bpsk31 k",
       [] { return test::EncodeWithHarness("BPSK31", "cq bpsk31 k"); }},
      {{"QPSK-31"},
       "QPSK31",
       "31.25 Bd",
       "cq qpsk31 k",
       [] { return test::EncodeWithHarness("QPSK31", "cq qpsk31 k"); }},
      {{"BPSK-63"},
       "BPSK63",
       "62.5 Bd",
       "cq bpsk63 k",
       [] { return test::EncodeWithHarness("BPSK63", "cq bpsk63 k"); }},
      {{"QPSK-63"},
       "QPSK63",
       "62.5 Bd",
       "cq qpsk63 k",
       [] { return test::EncodeWithHarness("QPSK63", "cq qpsk63 k"); }},
      {{"BPSK-125"},
       "BPSK125",
       "125 Bd",
       "cq bpsk125 k",
       [] { return test::EncodeWithHarness("BPSK125", "cq bpsk125 k"); }},
      {{"AX25 (HF)"},
       "AX25-H",
       "300.00 Bd",
       "CQ AX25 HF",
       [] { return GenPackets("XX0XXX>APZ001:CQ AX25 HF", true); }},
      {{"PS2x5"},
       "PS2x5",
       "25.00 Bd",
       "CQ PS2X5 K",
       [] { return test::EncodeWithHarness("PS2x5", "CQ PS2X5 K", "--baud 25 --shift 50"); }},
      {{"PS33x5"},
       "PS33x5",
       "6.25 Bd",
       "CQ PS33",
       [] { return test::EncodeWithHarness("PS33x5", "CQ PS33", "--baud 6.25"); }},
      {{"AX25 (UHF)"},
       "AX25-U",
       "1200.00 Bd",
       "CQ AX25 UHF",
       [] { return GenPackets("XX0XXX>APZ001:CQ AX25 UHF", false); }},
      // DTMF has no speed: panel 1 keeps what it showed.
      {{"DTMF RX Only)"}, "DTMF", "1200.00 Bd", "2580#9", [] { return SoxDtmf("2580#9"); }},
      {{"MultiFSK-8"},
       "MFSK8",
       "7.8125 Bd",
       "cq mfsk8 k",
       [] { return test::EncodeWithHarness("MFSK8", "cq mfsk8 k"); }},
      {{"MultiFSK-16"},
       "MFSK16",
       "15.625 Bd",
       "cq mfsk16 k",
       [] { return test::EncodeWithHarness("MFSK16", "cq mfsk16 k"); }},
  };
}

// ---------------------------------------------------------------- seeing and clicking

const std::vector<std::string> kMenuBar = {"File",    "Setup", "Mode",        "Speed", "Shift",
                                           "Filters", "Zoom",  "Edit Macros", "Help"};
const std::vector<std::string> kModeItems = {"RTTY",
                                             "ASCII-7",
                                             "ASCII-8",
                                             "AMTOR-FEC",
                                             "AMTOR-ARQ (RX Only)",
                                             "PACTOR1-FEC (RX Only)",
                                             "PS2x5",
                                             "PS33x5",
                                             "BPSK-31",
                                             "QPSK-31",
                                             "BPSK-63",
                                             "QPSK-63",
                                             "BPSK-125",
                                             "MultiFSK-8",
                                             "MultiFSK-16",
                                             "AX25 (HF)",
                                             "AX25 (UHF)",
                                             "DTMF RX Only)",
                                             "Normal Sync",
                                             "Fast Sync"};

// Waits until `wanted` reads in the part `area` of the screen; where it reads, on the screen.
std::optional<ScreenLine> WaitForText(const AcceptanceSession& session, const Rect& area,
                                      const std::string& wanted, const std::vector<std::string>& others) {
  std::optional<ScreenLine> found;
  AcceptanceSession::WaitFor([&] {
    found = FindText(ReadScreenLines(session.Shot().Crop(area)), wanted, others);
    return found.has_value();
  });
  if (found) {
    found->box.x += area.x;
    found->box.y += area.y;
  }
  return found;
}

// A click on the text in `box`; then, unless it opens a submenu (which closes when the pointer
// leaves its item), the pointer goes aside, to the screen's corner off the window, so that it
// covers no text to be read next. An open menu stays open.
bool ClickAt(AcceptanceSession& session, const Rect& box, bool opensSubmenu = false) {
  const Screenshot screen = session.Shot();
  if (!session.XdoTool({"mousemove", "--sync", std::to_string(box.x + std::min(box.width / 2, 12)),
                        std::to_string(box.y + box.height / 2), "click", "1"}))
    return false;
  return opensSubmenu ||
         session.XdoTool({"mousemove", std::to_string(screen.width - 2), std::to_string(screen.height - 2)});
}

// Where the submenu of the item at `item` opens: the right end of the item's highlight, which
// reaches from the menu's left edge to its right edge.
int SubmenuLeft(const Screenshot& screen, const ScreenLine& item) {
  const int y = item.box.y + item.box.height / 2;
  const uint32_t highlight = screen.At(std::max(item.box.x - 3, 0), y);
  int x = item.box.x + item.box.width, unlike = 0;
  for (; x < screen.width && unlike < 16; ++x) unlike = screen.At(x, y) == highlight ? 0 : unlike + 1;
  return x - unlike;
}

// Opens "Mode" on the menu bar and clicks down `items`; an error text or "".
std::string ChooseFromModeMenu(AcceptanceSession& session, const std::vector<std::string>& items) {
  const Rect window = session.Geometry();
  const std::optional<ScreenLine> mode =
      WaitForText(session, {window.x, window.y, window.width, 28}, "Mode", kMenuBar);
  if (!mode) return "no \"Mode\" on the menu bar";
  if (!ClickAt(session, mode->box)) return "cannot click \"Mode\"";
  // The menu opens below its title, its left edge a little left of the title's text; a
  // submenu opens to the right of its item.
  Rect area{mode->box.x - 2, mode->box.y + mode->box.height, 280, 480};
  for (const std::string& item : items) {
    const std::optional<ScreenLine> f = WaitForText(session, area, item, kModeItems);
    if (!f) {
      const Screenshot screen = session.Shot();
      session.KeepShot(screen, "acceptance_mode_menu_missing");
      session.Key("Escape Escape");
      return "no \"" + item + "\" in the menu; read there: " + ReadScreenText(screen.Crop(area));
    }
    if (!ClickAt(session, f->box, &item != &items.back())) return "cannot click \"" + item + "\"";
    area = {SubmenuLeft(session.Shot(), *f), f->box.y - 40, 300, 200};
  }
  return "";
}

// Status panels 0 and 1 as a person reads them: the first two sunken boxes of the row at the
// bottom of the window.
struct PanelText {
  std::string panel0, panel1;
};

PanelText ReadPanels(const AcceptanceSession& session) {
  const Screenshot shot = session.WindowShot();
  PanelText t;
  const std::vector<Rect> boxes = FindStatusPanels(shot);
  if (boxes.size() < 2) return t;
  t.panel0 = ReadScreenText(shot.Crop(boxes[0]));
  t.panel1 = ReadScreenText(shot.Crop(boxes[1]));
  return t;
}

using ModeMenu = AcceptanceTest;

TEST_F(ModeMenu, EachModeShowsItsNameAndSpeedAndDecodesItsOwnSignal) {
  for (const char* tool : {"minimodem", "gen_packets", "sox"})
    if (!test::HaveProgram(tool)) GTEST_SKIP() << tool << " is not installed";
  if (!HaveOcr()) GTEST_SKIP() << "tesseract with English is not installed";
  if (test::EncodeWithHarness("BPSK31", "x").empty()) GTEST_SKIP() << "vestrel-encode is not built";

  const std::vector<ModeCase> modes = Modes();
  std::vector<std::string> names, speeds;  // what the panels may show
  std::vector<Samples> signals;
  for (const ModeCase& m : modes) {
    names.push_back(m.panel0);
    speeds.push_back(m.panel1);
    signals.push_back(m.signal());
    ASSERT_FALSE(signals.back().empty()) << m.items.back();
  }

  SessionOptions options;
  options.captureOnDemand = true;
  options.args = {"/C", "capture.txt"};
  AcceptanceSession session(options);
  ASSERT_TRUE(session.Start());
  ASSERT_TRUE(session.WaitEngineStarted()) << session.ProgramOutput();

  for (size_t i = 0; i < modes.size(); ++i) {
    const ModeCase& m = modes[i];
    SCOPED_TRACE(m.items.back());
    ASSERT_TRUE(session.Activate());
    const std::string chosen = ChooseFromModeMenu(session, m.items);
    ASSERT_EQ(chosen, "");
    PanelText shown;
    const bool panels = AcceptanceSession::WaitFor([&] {
      shown = ReadPanels(session);
      return ReadsAs(shown.panel0, m.panel0, names) && ReadsAs(shown.panel1, m.panel1, speeds);
    });
    if (!panels) session.KeepShot(session.WindowShot(), "acceptance_mode_menu_" + m.panel0);
    EXPECT_TRUE(panels) << "panel 0 \"" << shown.panel0 << "\", panel 1 \"" << shown.panel1 << "\"";
    // The signal, then silence enough for the slowest decoder to finish it.
    session.FeedCapture(Join({signals[i], Silence(3.0)}));
    ASSERT_TRUE(session.WaitCaptureTaken()) << session.ProgramOutput();
  }

  session.Terminate();
  EXPECT_EQ(session.WaitExit(), 0) << session.ProgramOutput();
  const std::string captured = session.ReadFile("capture.txt");
  size_t from = 0;
  for (const ModeCase& m : modes) {
    const size_t at = captured.find(m.text, from);
    EXPECT_NE(at, std::string::npos) << m.items.back() << ": \"" << m.text
                                     << "\" not after the previous mode's text in\n"
                                     << captured;
    if (at != std::string::npos) from = at + m.text.size();
  }
}

}  // namespace
}  // namespace vestrel::acceptance
