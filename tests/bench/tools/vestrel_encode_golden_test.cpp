// ctest-labels: unit
// Golden transmissions: the exact samples vestrel-encode writes for a fixed text in every
// transmitting mode, with CW identification, reversed tones, other speeds and calibrated output
// rates, by their SHA-256. They guard the transmit path against any change of what goes on
// the air; a change that means to alter the samples must say so and renew the table (the test
// prints the new digest of each case that differs).
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <string_view>

#include "support/tool_runner.h"

namespace vestrel {
namespace {

using test::RunTool;
using test::ShellQuote;

// The text mixes upper and lower case, digits, punctuation, braces, a bar, an underscore and two
// line breaks, so each mode's samples depend on how it treats all of these.
const std::string kText = "CQ CQ DE TEST 0123456789 ?/-.,\nThe quick brown fox {x}|_ 73\n";

// One AX.25 address field: the call shifted left, padded to six, then the SSID byte.
std::string Address(std::string_view call, int ssid, bool last) {
  std::string a;
  // Each of the first six characters is shifted left one bit, with a space in place of any
  // character past the call's end. For "CQ", 'C' (0x43) becomes 0x86, and each padding space
  // (0x20) becomes 0x40; a call longer than six is cut to six.
  for (size_t i = 0; i < 6; ++i) a.push_back(static_cast<char>((i < call.size() ? call[i] : ' ') << 1));
  // The last byte ORs 0x60 with the SSID shifted left one bit, and sets bit 0 only on the final
  // address. TEST with SSID 1 gives 0x60 | 0x02 | 1 = 0x63.
  a.push_back(static_cast<char>(0x60 | (ssid << 1) | (last ? 1 : 0)));
  return a;
}

// Two KISS data frames (UI frames from TEST-1 to CQ), the packet modes' input.
std::string KissFrames() {
  const std::string frame =
      Address("CQ", 0, false) + Address("TEST", 1, true) + "\x03\xF0" + "hello world 0123456789 {}";
  // Two 7-byte addresses plus the two control bytes make the first 16 bytes, so the second frame
  // repeats the first one's header with another payload.
  const std::string second = frame.substr(0, 16) + "second frame";
  std::string kiss;
  for (const std::string* f : {&frame, &second}) {
    // Each frame is wrapped in 0xC0 delimiters, with a zero command byte after the opening one, as
    // KISS frames data.
    kiss.append("\xC0");
    kiss.push_back('\0');
    kiss.append(*f);
    kiss.append("\xC0");
  }
  return kiss;
}

// args is appended to the encoder's command line, kiss picks the KISS file as input instead of the
// text, and sha256 is the expected hex digest of the samples.
struct Case {
  const char* args;
  bool kiss;
  const char* sha256;
};

const Case kCases[] = {
    {"--mode RTTY", false, "9130bf1af6288dd0d11a279ac2a76ae5e0effd7ae4b9f3565501dfa09273bc33"},
    {"--mode RTTY --cw 'DE TEST'", false, "5319cd4a4db7399805fc81842d03c33f750696c928305fed34b5eb5e5f6ba714"},
    {"--mode RTTY --reverse", false, "8b59f4b0905a91c08c8b6e8a43cb5b0cd2aaa2619293681a51e266e8d8695015"},
    {"--mode RTTY --out-rate 48000", false,
     "d358caa063bacd5672f6ba734b37a5c3b38b0b466559b4505356c7ccb8982aa8"},
    {"--mode RTTY --baud 75 --shift 850 --tx-hz 1500", false,
     "c16d978ef7b9a2f029c1274351d97c4c0d6e437b37bcd21b843475f31e5c3d6e"},
    {"--mode ASCII-7", false, "b34a20de512d247cad3d58299063e515b7a07fc98412cd895eaf749bc218c5cb"},
    {"--mode ASCII-7 --cw 'DE TEST'", false,
     "6e15d35f8fa3d9944341de30b09e46952724d1c043d6f4337b05a6b178dea0d2"},
    {"--mode ASCII-7 --baud 110 --reverse", false,
     "2bba372fd4867b20fa3eecb53a498b56b20cc2b8a7c118390022e187cb568d15"},
    {"--mode ASCII-8", false, "c8b363d7bc1fdec271aedd55cb3cfc97553e227e51577ee0b03d2c84361fe14e"},
    {"--mode ASCII-8 --cw 'DE TEST' --out-rate 22050", false,
     "6de7878fba28240cffd3c760b4e341bd788dd82889e88177b08bfbab629c4b46"},
    {"--mode AMT-FEC", false, "b4c7d10bf0c7e1e42b37d0abde147dd66cf8077506ca3fa0f785856ceb5224bd"},
    {"--mode AMT-FEC --cw 'DE TEST'", false,
     "e2bbc76b9acefeb7e45106a820abc587137de3ad670d27a1996649e227a8b9b7"},
    {"--mode AMT-FEC --reverse --out-rate 44100", false,
     "d2613b43e37ff63f4e82e349051b351da5e10eaf7c569afa1b9efdf260e2684b"},
    {"--mode BPSK31", false, "d6986a8d963cc69868b699add480af4dd6a957814838e3667db37d72cce21e0f"},
    {"--mode BPSK31 --cw 'DE TEST'", false,
     "210aae599deee5a29e0c83e63fae81b2fc3f29af676a7286f61d0c957a276bd5"},
    {"--mode BPSK31 --out-rate 48000", false,
     "0f9e2e4cf04df00d53f3fe494eb6251ca38b5cc4c91d29676af24a9bdc6973ba"},
    {"--mode BPSK63", false, "56b2f16dff0b1ddabe42f0d878330ea00885eb4a3fb351e853ed0e1453ae2b00"},
    {"--mode BPSK63 --cw 'DE TEST' --tx-hz 1000", false,
     "8d92075266b9dedfeb69acf1222988dae2609aa787a28c7a0a1de7b14708658a"},
    {"--mode BPSK125", false, "2280ba0349594fa55175483a2e182e3c6a9026a90ac10aac3a61d8fa1d6c7ee3"},
    {"--mode BPSK125 --out-rate 8000", false,
     "6641c5c10b29f9330698789e83f313edd8db82733b86e191c9eaaf196c8037c4"},
    {"--mode QPSK31", false, "121b8e3c978ae33ccb02f050979dc617f78b97d5ac92af0851ff51e4beeb3a79"},
    {"--mode QPSK31 --cw 'DE TEST'", false,
     "068206341d297e916e05158e0254c25a6ffbf389523abe8a3670ca447b49700c"},
    {"--mode QPSK31 --reverse --out-rate 22050", false,
     "936732f3b311f6e075dbcaef030c3038a153ec4b9679e33a2083a956bf7ce818"},
    {"--mode QPSK63", false, "ad0cff4b3a0d71dcb74a18564bf7b012366e58cb083199e7f96aa8c277be08c7"},
    {"--mode QPSK63 --cw 'DE TEST'", false,
     "b54fe58b23eb97a97fdba22a576685b7cfb2dffd2bb528410118fcb1cbd5a64a"},
    {"--mode QPSK63 --reverse", false, "4a5c4db2d09ddc65560cf641e6b6ff28ccd7b9d2165dc989f67e3cf342a418bc"},
    {"--mode MFSK16", false, "9d2ef2131c02a8efdb9dbca5b705faf193bda1370de504971fa1fe319fc0adc7"},
    {"--mode MFSK16 --cw 'DE TEST'", false,
     "364b36f582efb1d3aa32f22c2ff988b91439d80d6142b2fcc0f15d03222404f5"},
    {"--mode MFSK16 --reverse --out-rate 48000", false,
     "ed8c9f0ed78e0573b048b4ab41a1c833856af2b69c6158d14ccfaf40c5053078"},
    {"--mode MFSK8", false, "92a93dd59caa4b67a84628da3a107a7ccf0a4340fcbcbe6ef4db22dcbb05bd97"},
    {"--mode MFSK8 --cw 'DE TEST'", false,
     "0bb47ba526a863eb4b0aa7aaab66e06249c8dac1d70517885bb9f1838e28b99a"},
    {"--mode PS2x5", false, "0e635fbfb52e7414c85db1a69945d4121a6d0389f8e82aa1355fa0de7a76341d"},
    {"--mode PS2x5 --cw 'DE TEST'", false,
     "0d53307a6f220ecf909b0fb513271131f71d5db0e40a65d2f847ac2278c4683c"},
    {"--mode PS2x5 --baud 50 --reverse", false,
     "40599b3c825757feb33faf099428a0b45da4203bda37e8f136c935c6534c58be"},
    {"--mode PS33x5", false, "16c5b5096b8df9b21c0930e69e8f3b8225d57011dac2c3f1dc1d91299f583c02"},
    {"--mode PS33x5 --cw 'DE TEST'", false,
     "9f80f906ac3f8e82e5e02f14d8ee8b2cbe34efb0cb805653416eb4583efd54cb"},
    {"--mode PS33x5 --baud 3.125 --out-rate 22050", false,
     "7c8bc6eeb8ec1123168dcb0f3b359b3e304748ea42c0e9c0d18e6d434e990b7e"},
    {"--mode AX25-H", true, "03c6ebcde8d2a2d96b2c20ff56e8a6260e6194388918a64d89a323a15ac111bc"},
    {"--mode AX25-H --reverse --out-rate 44100", true,
     "87d22df7d762ddc6954e10f903e286de2f857bf32df07d7c43c9dd689efa4a90"},
    {"--mode AX25-U", true, "68de8754f0d08e4184515aaaef70fbc8478e2f186c1aeef99f7f333754a682b7"},
    {"--mode AX25-U --out-rate 22050", true,
     "e2c12eebd30afb5177794b1ecf97dfca0f2df7d64fc49f244cce9fac3a885f07"},
};

// Skips instead of failing when either the encoder or sha256sum is unavailable, since no digest
// can be compared without both.
TEST(VestrelEncodeGolden, EveryModeWritesItsRecordedSamples) {
  const std::string encoder = test::BenchToolPath("vestrel-encode");
  if (encoder.empty()) GTEST_SKIP() << "vestrel-encode is not built";
  if (!test::HaveProgram("sha256sum")) GTEST_SKIP() << "sha256sum is not installed";
  const std::string text = test::TempPath("text.txt"), kiss = test::TempPath("frames.kiss");
  const std::string raw = test::TempPath("tx.raw");
  std::ofstream(text, std::ios::binary) << kText;
  std::ofstream(kiss, std::ios::binary) << KissFrames();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.args);
    // The encoder writes its samples to standard output, which the shell redirects into one raw
    // file that every case overwrites.
    const test::ToolResult tx = RunTool(ShellQuote(encoder) + " " + c.args + " " +
                                        ShellQuote(c.kiss ? kiss : text) + " > " + ShellQuote(raw));
    ASSERT_EQ(tx.exitCode, 0) << tx.err;
    const test::ToolResult sum = RunTool("sha256sum " + ShellQuote(raw));
    ASSERT_EQ(sum.exitCode, 0) << sum.err;
    // sha256sum prints the 64-digit hex digest before the file name, so only that prefix is
    // compared.
    EXPECT_EQ(sum.out.substr(0, 64), c.sha256);
  }
}

}  // namespace
}  // namespace vestrel
