// ctest-labels: gui integration
// The transmit text control on the main window with the program's engine objects and recording
// fakes for the sound devices, the ports and the macro language: what typed text puts into the
// TxSymbolQueue, the TX and Pause switches, the sent-text window and the file senders.
#include "app/transmit/transmit_control.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/window/rx_form.h"
#include "engine/messages.h"
#include "memo/qt/styled_memo_widget.h"
#include "support/fake_file_dialogs.h"
#include "support/recording_form.h"
#include "support/temp_dir.h"

namespace vestrel {
namespace {

using test::RecordingFormParts;

// The recorder, with the seams this control calls besides.
class Parts : public RecordingFormParts {
 public:
  bool ExpandMacroEscape(std::string& text) override {
    expandCalls.push_back(text);
    return expand ? expand(text) : false;
  }
  void PumpTxAudio() override {
    ++audioPumps;
    if (onPumpTxAudio) onPumpTxAudio();
  }
  void SyncTxFrequencyToRx() override { Log("SyncTxFrequencyToRx"); }
  void SplitAtTransmit() override { Log("SplitAtTransmit"); }
  void ResetOwnCallWatch() override { Log("ResetOwnCallWatch"); }
  void OpenSoundOutput() override {
    Log("OpenSoundOutput");
    outputOpen = outputOpens;
  }

  std::function<bool(std::string&)> expand;
  std::vector<std::string> expandCalls;
  std::function<void()> onPumpTxAudio;
  int audioPumps = 0;
  bool outputOpens = true;
};

// A running window whose transmit control is the program's own.
struct TxForm {
  TxForm() {
    parts.realSleep = false;
    form = std::make_unique<test::Form>(parts, test::UniqueSemaphoreName("tx"), std::vector<std::string>{},
                                        nullptr, false, nullptr, [this](TRxFormDeps& d) {
                                          d.transmit = nullptr;
                                          d.dialogs = &dialogs;
                                        });
    form->Ticks(20);
    parts.log.clear();
  }
  TRxForm& w() { return *form->form; }
  TTransmitControl& tc() { return dynamic_cast<TTransmitControl&>(w().transmit()); }
  TTxState& tx() { return w().engine().tx; }
  TxSymbolQueue& queue() { return w().engine().TxQueue; }
  void Mode(int mode, double baud) {
    w().engine().params.Mode = mode;
    w().engine().params.Baud = baud;
  }
  // Transmitting, with the two opening idles taken out of the queue again.
  void StartTransmitting() {
    w().SetTransmit(true);
    ASSERT_NE(tx().TxState, 0);
    Drain();
  }
  std::vector<TxSymbol> Drain() {
    std::vector<TxSymbol> out;
    while (!queue().Empty()) {
      out.push_back(queue().Head());
      queue().Pop();
    }
    return out;
  }
  // Typed text as the program puts it in: at the caret.
  void Type(const std::string& text) { w().controls().Input->SetSelTextBuf(ToBytes(text)); }
  std::string InputText() { return ToChars(w().controls().Input->GetTextContent()); }
  // Pump passes with the queue emptied after each, as a modulator would take the symbols.
  std::vector<TxSymbol> Send(int passes) {
    std::vector<TxSymbol> out;
    for (int i = 0; i < passes; ++i) {
      tc().PumpTxText();
      for (TxSymbol s : Drain()) out.push_back(s);
    }
    return out;
  }

  Parts parts;
  test::FakeFileDialogs dialogs;
  std::unique_ptr<test::Form> form;
};

std::vector<TxSymbol> Chars(const std::string& s) {
  std::vector<TxSymbol> out;
  for (char c : s) out.push_back(static_cast<uint8_t>(c));
  return out;
}

TEST(TransmitControl, TheQueueMarkLimitsWhatIsQueuedAheadOfTheModulator) {
  const struct {
    const char* name;
    int mode;
    double baud;
    uint32_t mark;
  } rows[] = {
      {"BPSK31", kModeBpsk31, 31.25, 3},     {"BPSK63", kModeBpsk63, 62.5, 6},
      {"BPSK125", kModeBpsk125, 125.0, 12},  {"AMTOR FEC 100 Bd", kModeAmtorFec, 100.0, 5},
      {"RTTY 45.45 Bd", kModeRtty, 45.0, 5}, {"AX.25 300 Bd", kModeAx25Hf, 300.0, 30},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(TTransmitControl::QueueMark(row.mode, row.baud), static_cast<int>(row.mark));
    TxForm t;
    t.Mode(kModeBpsk31, 31.25);
    t.StartTransmitting();
    t.Mode(row.mode, row.baud);
    t.Type(std::string(60, 'E'));
    for (int i = 0; i < 100; ++i) t.tc().PumpTxText();
    EXPECT_EQ(t.queue().Pending(), row.mark);
    EXPECT_EQ(t.tc().SentCount, static_cast<int>(row.mark));
  }
}

TEST(TransmitControl, WordModeHoldsAWordUntilItEnds) {
  TxForm t;
  t.Mode(kModeBpsk31, 31.25);
  t.w().settings().WordMode = 1;
  t.StartTransmitting();
  t.Type("HELLO");
  EXPECT_TRUE(t.Send(10).empty());
  t.Type(" W");
  EXPECT_EQ(t.Send(10), Chars("HELLO "));
  // With a second line in Input the rule is off.
  t.Type("OR\r\nX");
  EXPECT_EQ(t.Send(10), (std::vector<TxSymbol>{'W', 'O', 'R', '\r', '\n'}));  // "X" is a word again
}

TEST(TransmitControl, SendingALineEndRemovesTheLineAndKeepsTheCaretsPlace) {
  TxForm t;
  t.Mode(kModeBpsk31, 31.25);
  t.StartTransmitting();
  t.Type("AB\r\nCDE");          // the typing's own pass sends "A"
  t.w().controls().Input->setSelStart(6);  // after "CD"
  EXPECT_EQ(t.Send(1), Chars("AB"));
  EXPECT_EQ(t.tc().SentCount, 2);
  EXPECT_EQ(t.Send(1), Chars("\r\n"));
  EXPECT_EQ(t.InputText(), "CDE");
  EXPECT_EQ(t.tc().SentCount, 0);
  EXPECT_EQ(t.w().controls().Input->getSelStart(), 2);
}

TEST(TransmitControl, AsciiModesPutANulBeforeABlankAndALineEnd) {
  TxForm t;
  t.Mode(kModeAscii7, 110.0);
  t.StartTransmitting();
  t.Type("A B\r\n");
  EXPECT_EQ(t.Send(4), (std::vector<TxSymbol>{'A', 0, ' ', 'B', 0, '\r', '\n'}));
}

TEST(TransmitControl, TxAtKeyboardStartsOnTheSecondTypedCharacter) {
  TxForm t;
  t.Mode(kModeBpsk31, 31.25);
  t.w().settings().TxAtKeyboard = 1;
  t.w().show();
  QTest::keyClick(t.w().controls().Input, Qt::Key_A, Qt::ShiftModifier);
  t.tc().PumpTxText();
  EXPECT_EQ(t.tx().TxState, 0);
  EXPECT_FALSE(t.parts.Has("SetPtt 1"));
  QTest::keyClick(t.w().controls().Input, Qt::Key_B, Qt::ShiftModifier);
  EXPECT_NE(t.tx().TxState, 0);
  EXPECT_TRUE(t.parts.Has("SetPtt 1"));
  EXPECT_TRUE(t.w().controls().TxButton->isChecked());
}

TEST(TransmitControl, BackspaceAtTheSendPositionUnsendsInPskOnly) {
  for (const int mode : {kModeBpsk31, kModeRtty}) {
    SCOPED_TRACE(mode);
    TxForm t;
    t.Mode(mode, mode == kModeRtty ? 45.0 : 31.25);
    t.w().show();
    t.StartTransmitting();
    t.Type("ABC");
    EXPECT_EQ(t.Send(3), Chars("ABC"));
    ASSERT_EQ(t.w().controls().Input->getSelStart(), 3);
    QTest::keyClick(t.w().controls().Input, Qt::Key_Backspace);
    if (mode == kModeBpsk31) {
      EXPECT_EQ(t.Drain(), (std::vector<TxSymbol>{8}));
      EXPECT_EQ(t.InputText(), "AB");
      EXPECT_EQ(t.tc().SentCount, 2);
    } else {
      EXPECT_TRUE(t.Drain().empty());
      EXPECT_EQ(t.InputText(), "ABC");
      EXPECT_EQ(t.tc().SentCount, 3);
    }
  }
}

TEST(TransmitControl, TheCaretStaysOutOfTheSentPart) {
  TxForm t;
  t.Mode(kModeBpsk31, 31.25);
  t.StartTransmitting();
  t.Type("ABCD");
  t.Send(1);
  ASSERT_EQ(t.tc().SentCount, 2);
  t.w().controls().Input->setSelStart(0);
  EXPECT_EQ(t.w().controls().Input->getSelStart(), 2);
  t.w().show();
  QTest::keyClick(t.w().controls().Input, Qt::Key_Home);
  QTest::keyClicks(t.w().controls().Input, "X");
  EXPECT_EQ(t.InputText(), "ABXCD");
}

// A key or a click in the typing window, and a click in the Sent window, each end a display
// pause.
TEST(TransmitControl, TypingAndClicksInTheTextWindowsEndADisplayPause) {
  TxForm t;
  t.w().show();
  StyledMemoWidget* input = t.w().controls().Input;
  QPlainTextEdit* sent = t.w().controls().Sent;
  const std::pair<const char*, std::function<void()>> acts[] = {
      {"key", [&] { QTest::keyClick(input, Qt::Key_A); }},
      {"click in the typing window", [&] { QTest::mouseClick(input->viewport(), Qt::LeftButton); }},
      {"click in the Sent window", [&] { QTest::mouseClick(sent->viewport(), Qt::LeftButton); }},
  };
  for (const auto& [what, act] : acts) {
    const int before = t.parts.displayResumes;
    act();
    EXPECT_EQ(t.parts.displayResumes, before + 1) << what;
  }
}

TEST(TransmitControl, TheSentWindowKeepsAtMost51LinesAndHonoursBackspace) {
  TxForm t;
  SentEchoQueue& echo = t.w().engine().SentEcho;
  int most = 0;
  for (int line = 0; line < 120; ++line) {
    std::string text = std::to_string(line);
    text.insert(text.begin(), 'L');
    text.append("\r\n");
    for (char c : text) {
      echo.PostSentEcho(static_cast<uint8_t>(c));
      t.tc().ShowSentChar();
      most = std::max(most, t.w().controls().Sent->document()->blockCount());
    }
  }
  EXPECT_EQ(most, 51);
  const QString text = t.w().controls().Sent->toPlainText();
  EXPECT_TRUE(text.endsWith(QStringLiteral("L119\n"))) << text.toStdString();
  echo.PostSentEcho('Z');
  echo.PostSentEcho('Y');
  echo.PostSentEcho(8);
  for (int i = 0; i < 3; ++i) t.tc().ShowSentChar();
  EXPECT_TRUE(t.w().controls().Sent->toPlainText().endsWith(QStringLiteral("L119\nZ")));
}

TEST(TransmitControl, ShowSentInRxEchoesIntoTheReceiveWindow) {
  TxForm t;
  t.w().settings().ShowSentInRx = 1;
  for (char c : std::string("HI")) t.w().engine().SentEcho.PostSentEcho(c);
  t.tc().ShowSentChar();
  t.tc().ShowSentChar();
  EXPECT_NE(test::RxText(t.w()).find("HI"), std::string::npos);
}

TEST(TransmitControl, TheTransmitStartRunsInOrder) {
  TxForm t;
  t.Mode(kModeRtty, 45.0);
  t.w().TxButtonClick();
  const std::vector<std::string> expected{"SyncTxFrequencyToRx", "SplitAtTransmit", "CloseSoundInput",
                                          "OpenSoundOutput", "SetPtt 1"};
  std::vector<std::string> seen;
  for (const std::string& e : t.parts.log)
    if (std::find(expected.begin(), expected.end(), e) != expected.end()) seen.push_back(e);
  EXPECT_EQ(seen, expected);
  EXPECT_TRUE(t.parts.Has("Notify 111"));
  EXPECT_TRUE(t.w().controls().TxButton->isChecked());
  EXPECT_EQ(t.Drain(), (std::vector<TxSymbol>{kTxLtrs, kTxLtrs}));
  t.w().TxButtonClick();
  EXPECT_FALSE(t.w().controls().TxButton->isChecked());
  EXPECT_EQ(t.Drain(), (std::vector<TxSymbol>{kTxLtrs, kTxEnd}));
}

TEST(TransmitControl, PauseHoldsThePumpAndResumes) {
  TxForm t;
  t.Mode(kModeBpsk31, 31.25);
  t.StartTransmitting();
  t.w().PauseButtonClick();
  EXPECT_TRUE(t.w().controls().PauseButton->isChecked());
  EXPECT_TRUE(t.parts.Has("Notify 101"));
  t.Type("AB");
  EXPECT_TRUE(t.Send(5).empty());
  t.w().PauseButtonClick();
  EXPECT_FALSE(t.w().controls().PauseButton->isChecked());
  EXPECT_EQ(t.Send(5), Chars("AB"));
}

TEST(TransmitControl, AnEscapeAtTheSendPositionIsExpandedInPlace) {
  TxForm t;
  t.Mode(kModeBpsk31, 31.25);
  t.parts.expand = [](std::string& s) {
    const auto at = s.find("~[");
    if (at == std::string::npos) return false;
    s.replace(at, s.find(']', at) + 1 - at, "DL1AB");
    return true;
  };
  t.StartTransmitting();
  t.Type("`[ec] K");
  EXPECT_EQ(t.Send(10), Chars("DL1AB K"));
  ASSERT_EQ(t.parts.expandCalls.size(), 2u);
  EXPECT_EQ(t.parts.expandCalls[0], "~[ec]");
}

TEST(TransmitControl, RawBytesAbove127GoOutAsCharacters) {
  TxForm t;
  test::TempDir dir;
  std::string bytes;
  for (int b = 0x80; b <= 0xFF; ++b) bytes.push_back(static_cast<char>(b));
  std::ofstream(dir / "raw.bin", std::ios::binary) << bytes;
  t.dialogs.answer = (dir / "raw.bin").string();
  t.Mode(kModeRtty, 45.0);
  t.tc().SendAfileRaw1Click();
  ASSERT_EQ(t.dialogs.requests.size(), 1u);
  EXPECT_EQ(t.dialogs.requests[0].title, "Select File");
  std::vector<TxSymbol> expected{kTxLtrs, kTxLtrs};
  for (int b = 0x80; b <= 0xFF; ++b) expected.push_back(b);
  expected.push_back(kTxLtrs);
  expected.push_back(kTxEnd);
  EXPECT_EQ(t.Drain(), expected);
  EXPECT_TRUE(t.tc().RawSendActive);
  EXPECT_TRUE(t.parts.Has("SetPtt 1"));
  EXPECT_TRUE(t.parts.Has("ResetOwnCallWatch"));
}

// ---- the faults ----

// An old transmission whose device never returns its buffers: the new start ends it itself.
TEST(TransmitControlFaults, TheWaitForAnEndingTransmissionIsBounded) {
  TxForm t;
  t.Mode(kModeRtty, 45.0);
  t.tx().TxState = 2;
  t.tx().TxEnding = 1;
  t.parts.outputOpen = true;
  t.parts.onPumpTxAudio = [&] {
    if (t.parts.audioPumps > 1000000) {  // the test's own bound
      ADD_FAILURE() << "the wait does not end";
      t.tx().TxEnding = 0;
    }
  };
  t.tc().SetTransmit(true);
  EXPECT_GT(t.parts.audioPumps, 0);
  EXPECT_LT(t.parts.audioPumps, 1000);
  EXPECT_EQ(t.tx().TxEnding, 0);
  // The old one went off and the device closed, then the new one keyed.
  const auto off = std::find(t.parts.log.begin(), t.parts.log.end(), "SetPtt 0");
  const auto close = std::find(t.parts.log.begin(), t.parts.log.end(), "CloseSoundOutput");
  const auto on = std::find(t.parts.log.begin(), t.parts.log.end(), "SetPtt 1");
  EXPECT_LT(off, close);
  EXPECT_LT(close, on);
  EXPECT_NE(on, t.parts.log.end());
  EXPECT_NE(t.tx().TxState, 0);
}

TEST(TransmitControlFaults, AFailedOutputOpenKeysNothing) {
  TxForm t;
  t.Mode(kModeRtty, 45.0);
  t.parts.outputOpens = false;
  t.w().TxButtonClick();
  EXPECT_FALSE(t.parts.Has("SetPtt 1"));
  EXPECT_EQ(t.tx().TxState, 0);
  EXPECT_FALSE(t.w().controls().TxButton->isChecked());
  EXPECT_TRUE(t.parts.inputOpen);
  EXPECT_TRUE(t.queue().Empty());
}

// A paused pump idles and never reaches the end mark: the end releases the pause.
TEST(TransmitControlFaults, EndingWhilePausedReleasesThePause) {
  TxForm t;
  t.Mode(kModeBpsk31, 31.25);
  t.StartTransmitting();
  t.Type("AB");
  EXPECT_EQ(t.Drain(), Chars("A"));
  t.tc().SetPause(true);
  t.queue().PostTxSymbol('Q');  // queued before the end
  t.tc().SetTransmit(false);
  EXPECT_FALSE(t.tx().TxPaused);
  EXPECT_FALSE(t.w().controls().PauseButton->isChecked());
  EXPECT_EQ(t.Drain(), (std::vector<TxSymbol>{'Q', kTxLtrs, kTxEnd}));
}

// Until the modulator takes the end code, the transmission is still on: what is typed then
// stays in the typing window for the next one, neither queued behind the end nor marked sent.
TEST(TransmitControlFaults, NothingIsQueuedBehindAnEndCode) {
  TxForm t;
  t.Mode(kModeRtty, 45.45);
  t.StartTransmitting();
  t.tc().SetTransmit(false);
  t.Type("LATE");
  for (int i = 0; i < 10; ++i) t.tc().PumpTxText();
  EXPECT_EQ(t.Drain(), (std::vector<TxSymbol>{kTxLtrs, kTxEnd}));
  EXPECT_EQ(t.tc().SentCount, 0);
  // A second TX press while the end waits queues no second end.
  t.tc().SetTransmit(false);
  EXPECT_TRUE(t.queue().Empty());
  // The next transmission sends it, once.
  t.tx().TxState = 0;
  t.w().SetTransmit(true);
  std::vector<TxSymbol> next = t.Drain();
  for (TxSymbol c : t.Send(10)) next.push_back(c);
  EXPECT_EQ(next, (std::vector<TxSymbol>{kTxLtrs, kTxLtrs, 'L', 'A', 'T', 'E'}));
}

TEST(TransmitControlFaults, ARawSendFitsTheQueueWithItsEnd) {
  TxForm t;
  test::TempDir dir;
  std::ofstream(dir / "big.bin", std::ios::binary) << std::string(70000, 'x');
  t.dialogs.answer = (dir / "big.bin").string();
  t.Mode(kModeRtty, 45.0);
  // Alone, a file is cut after 65527 bytes.
  t.tc().SendAfileRaw1Click();
  std::vector<TxSymbol> sent = t.Drain();
  ASSERT_EQ(sent.size(), 65527u + 4u);
  EXPECT_EQ(sent.back(), kTxEnd);
  // Behind queued symbols, it is cut to what fits with the end.
  t.tx().TxState = 0;
  t.tc().PumpTxText();
  for (int i = 0; i < 30000; ++i) t.queue().QueueTxSymbol('q');
  t.tc().SendAfileRaw1Click();
  sent = t.Drain();
  ASSERT_EQ(sent.size(), static_cast<size_t>(TxSymbolQueue::kMaxPending));
  EXPECT_EQ(sent.back(), kTxEnd);
}

TEST(TransmitControlFaults, ARawSendDoesNothingInModesWithoutAQueue) {
  for (const int mode : {kModeAx25Hf, kModeAx25Uhf, kModeDtmf, kModeAmtorArq, kModePactorFec}) {
    SCOPED_TRACE(mode);
    TxForm t;
    test::TempDir dir;
    std::ofstream(dir / "f.txt", std::ios::binary) << "ABC";
    t.dialogs.answer = (dir / "f.txt").string();
    t.Mode(mode, 300.0);
    t.tc().SendAfileRaw1Click();
    EXPECT_TRUE(t.queue().Empty());
    EXPECT_FALSE(t.parts.Has("SetPtt 1"));
    EXPECT_FALSE(t.tc().RawSendActive);
  }
}

TEST(TransmitControlFaults, TypingIsSentAgainOnceARawTransmissionIsBackInReceive) {
  TxForm t;
  test::TempDir dir;
  std::ofstream(dir / "f.txt", std::ios::binary) << "ABC";
  t.dialogs.answer = (dir / "f.txt").string();
  t.Mode(kModeBpsk31, 31.25);
  t.tc().SendAfileRaw1Click();
  t.Drain();
  ASSERT_TRUE(t.tc().RawSendActive);
  // The modulator reached the end mark.
  t.tx().TxState = 0;
  t.tc().PumpTxText();
  EXPECT_FALSE(t.tc().RawSendActive);
  t.StartTransmitting();
  t.Type("OK");
  EXPECT_EQ(t.Send(3), Chars("OK"));
}

// An edit that changes nothing fires no change event; the pump must not stop for good.
TEST(TransmitControlFaults, AnEditThatChangesNothingDoesNotStopThePump) {
  TxForm t;
  t.Mode(kModeBpsk31, 31.25);
  t.StartTransmitting();
  t.Type("ABCDEF");
  EXPECT_EQ(t.Drain(), Chars("A"));
  t.w().controls().Input->SetSelTextBuf(TByteView());  // Ctrl+X without a selection
  EXPECT_EQ(t.Send(5), Chars("BCDEF"));
}

// A key arriving inside a pump pass (a message box shown by a macro has its own loop) is
// deferred, not waited for.
TEST(TransmitControlFaults, AKeyDuringAPumpPassIsDeferred) {
  TxForm t;
  t.Mode(kModeBpsk31, 31.25);
  t.w().show();
  bool inside = false;
  t.parts.expand = [&](std::string& s) {
    if (s.find("~[") == std::string::npos) return false;
    s.clear();
    inside = true;
    QTest::keyClicks(t.w().controls().Input, "X");
    EXPECT_TRUE(t.tc().PumpBusy());
    return true;
  };
  t.StartTransmitting();
  t.Type("`[x]A");
  t.Send(1);
  EXPECT_TRUE(inside);
  QCoreApplication::processEvents();
  EXPECT_EQ(t.InputText(), "AX");
}

// "`[m1" of "`[m12]" must not run macro 1 while it is still being typed.
TEST(TransmitControlFaults, AnUnterminatedEscapeAtTheEndWaitsForTheTypingHold) {
  TxForm t;
  t.Mode(kModeBpsk31, 31.25);
  t.w().show();
  std::vector<std::string> taken;
  t.parts.expand = [&](std::string& s) {
    const auto at = s.find("~[");
    if (at == std::string::npos) return false;
    taken.push_back(s.substr(at));
    s.erase(at);
    return true;
  };
  t.StartTransmitting();
  QTest::keyClicks(t.w().controls().Input, "`[m1");
  t.Send(3);
  EXPECT_TRUE(taken.empty());
  QTest::keyClicks(t.w().controls().Input, "2]");
  t.Send(1);
  EXPECT_EQ(taken, (std::vector<std::string>{"~[m12]"}));
  // Left alone, an unterminated escape is taken once the hold has run down.
  QTest::keyClicks(t.w().controls().Input, "`[m3");
  t.Send(2);
  EXPECT_EQ(taken.size(), 1u);
  for (int i = 0; i < TTransmitControl::kTypingHoldTicks; ++i) t.tc().TickTypingCountdown();
  t.Send(1);
  EXPECT_EQ(taken, (std::vector<std::string>{"~[m12]", "~[m3"}));
}

// "`[m5]" as macro 5: its result starts with itself.
TEST(TransmitControlFaults, AnEscapeThatReproducesItselfAtTheSendPositionEnds) {
  TxForm t;
  t.Mode(kModeBpsk31, 31.25);
  t.parts.expand = [&](std::string& s) {
    const auto at = s.find("~[m5]");
    if (at == std::string::npos) return false;
    // The test's own bound: past it the escape vanishes, so that a missing bound fails
    // instead of hanging.
    s.replace(at, 5, t.parts.expandCalls.size() > 100000 ? "" : "`[m5]");
    return true;
  };
  t.StartTransmitting();
  t.Type("`[m5]AB");
  const std::vector<TxSymbol> sent = t.Send(3);
  EXPECT_LE(t.parts.expandCalls.size(), 2u * TTransmitControl::kMaxSendExpansions);
  EXPECT_EQ(sent, Chars("AB"));
  EXPECT_EQ(t.InputText(), "AB");
}

TEST(TransmitControlFaults, SendTextFileReadsRegularFilesOnlyAndBounded) {
  TxForm t;
  test::TempDir dir;
  // A FIFO and an endless device never end: nothing is read from them.
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  for (const std::string& name : {(dir / "fifo").string(), std::string("/dev/zero")}) {
    t.dialogs.answer = name;
    t.tc().SendTextFile1Click();
    EXPECT_EQ(t.InputText(), "");
  }
  std::string lines;
  while (lines.size() < 100000) lines += std::string(62, 'A') + "\r\n";
  std::ofstream(dir / "big.txt", std::ios::binary) << lines;
  t.dialogs.answer = (dir / "big.txt").string();
  t.tc().SendTextFile1Click();
  EXPECT_EQ(t.InputText(), lines.substr(0, TTransmitControl::kMaxTextFileBytes));
}

TEST(TransmitControl, SendTextFileInsertsItsLinesAtTheCaret) {
  TxForm t;
  test::TempDir dir;
  std::ofstream(dir / "t.txt", std::ios::binary) << "CQ\nDE X\n";
  t.dialogs.answer = (dir / "t.txt").string();
  t.Type("<>");
  t.w().controls().Input->setSelStart(1);
  t.tc().SendTextFile1Click();
  EXPECT_EQ(t.InputText(), "<CQ\r\nDE X\r\n>");
}

}  // namespace
}  // namespace vestrel
