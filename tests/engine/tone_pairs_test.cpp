// The tuning state of the modem record has one writer: TTonePairs. Its placing rule, and a
// reading of the source tree that no other file writes a tone, a bin, a shift or the AFC
// reference.
#include "engine/tone_pairs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/source_files.h"
#include "support/tool_runner.h"

namespace vestrel {
namespace {

// Placing: the centre clamped so that the whole pair stays on 912..11856, an odd shift losing
// one unit, bins (units + 8) / 16.
TEST(TonePairs, PlaceKeepsThePairOnTheBandWithItsBins) {
  struct Case {
    int32_t centre, shift, lower, upper;
  };
  const Case cases[] = {
      {5000, 505, 4748, 5252},     // 170 Hz at 11025/s: h = 252
      {5000, 0, 5000, 5000},       // single tone
      {100, 505, 912, 1416},       // below the band: the lower tone on its edge
      {20000, 505, 11352, 11856},  // above it: the upper tone on its edge
      {-2147483647, 0, 912, 912},  // stored nonsense clamps
      {5000, 3, 4999, 5001},       // odd shift: h = 1
  };
  for (const Case& c : cases) {
    TModemParams p;
    TTonePairs(p).PlaceRx(c.centre, c.shift);
    TTonePairs(p).PlaceTx(c.centre, c.shift);
    EXPECT_EQ(p.RxTone[0], c.lower) << c.centre << " " << c.shift;
    EXPECT_EQ(p.RxTone[1], c.upper) << c.centre << " " << c.shift;
    EXPECT_EQ(p.TxTone[0], c.lower);
    EXPECT_EQ(p.TxTone[1], c.upper);
    for (int t = 0; t < 2; ++t) {
      EXPECT_EQ(p.RxToneBin[t], (p.RxTone[t] + 8) / 16);
      EXPECT_EQ(p.TxToneBin[t], (p.TxTone[t] + 8) / 16);
    }
  }
}

// Every other write keeps the bins with the tones; the AFC reference moves only when marked.
TEST(TonePairs, WritesKeepTheBinsAndTheReferenceStaysUntilMarked) {
  TModemParams p;
  TTonePairs tones(p);
  tones.PlaceRx(4800, 505);
  tones.MarkAfcReference();
  const int32_t ref[2] = {p.AfcRefBin[0], p.AfcRefBin[1]};
  tones.SetRx(6007, 6520);
  EXPECT_EQ(p.RxToneBin[0], 375);  // 6007 + 8 = 6015, / 16
  EXPECT_EQ(p.RxToneBin[1], 408);
  tones.SetRxTone(1, 6535);
  EXPECT_EQ(p.RxTone[0], 6007);
  EXPECT_EQ(p.RxToneBin[1], 408);
  tones.SetRxTone(1, 6536);
  EXPECT_EQ(p.RxToneBin[1], 409);
  EXPECT_EQ(p.AfcRefBin[0], ref[0]);
  EXPECT_EQ(p.AfcRefBin[1], ref[1]);
  tones.MarkAfcReference();
  EXPECT_EQ(p.AfcRefBin[0], 375);
  EXPECT_EQ(p.AfcRefBin[1], 409);
  tones.SetTxShift(505);
  EXPECT_EQ(p.TxShiftBin, 32);
  tones.SetRxShift(505, 31);  // a shift whose bins were rounded from its hertz keeps them
  EXPECT_EQ(p.RxShift, 505);
  EXPECT_EQ(p.RxShiftBin, 31);
}

// No source file but the writer (and the record's own declaration) assigns, steps, or takes a
// writable reference or pointer to a tuning field: the receivers, AFC, displays and savers
// read the fields, and every move goes through TTonePairs.
TEST(TonePairSources, OnlyTheTonePairsWriteTheTuningFields) {
  const std::string field =
      R"(\b(RxTone|RxToneBin|TxTone|TxToneBin|AfcRefBin|RxShift|RxShiftBin|TxShift|TxShiftBin)\b)";
  const std::regex writes[] = {
      // p.RxTone[0] = ..., p.RxShift += ..., p.TxTone[i]++
      std::regex(field + R"((\s*\[[^\]]*\])?\s*(=[^=]|\+=|-=|\*=|/=|%=|<<=|>>=|&=|\|=|\^=|\+\+|--))"),
      // ++p.RxTone[0]
      std::regex(R"((\+\+|--)\s*[\w.>\-]*)" + field),
      // int32_t (&tone)[2] = p.RxTone; int32_t* t = p.TxTone; f(&p.RxShift)
      std::regex(R"((\(\s*&\s*\w+\s*\)\s*\[\s*2\s*\]|\bint32_t\s*\*\s*\w+)\s*=\s*&?\s*[\w.>\-]*)" + field),
      std::regex(R"((^|[^&])&\s*\w+(\.|->))" + field),
  };
  const std::string allowed[] = {"engine/tone_pairs.h", "engine/modem_params.h"};
  std::vector<std::string> offences;
  for (const char* folder : {"app", "engine", "io", "memo", "platform"}) {
    const std::vector<test::SourceFile> files = test::SourceFilesUnder(folder);
    ASSERT_FALSE(files.empty()) << folder;
    for (const test::SourceFile& file : files) {
      const std::string& rel = file.rel;
      if (std::find(std::begin(allowed), std::end(allowed), rel) != std::end(allowed)) continue;
      std::istringstream text(test::CodeOnly(test::ReadWholeFile(file.path.string())));
      std::string line;
      for (int number = 1; std::getline(text, line); ++number) {
        for (const std::regex& w : writes)
          if (std::regex_search(line, w))
            offences.push_back(rel + ":" + std::to_string(number) + ": " + line);
      }
    }
  }
  std::string all;
  for (const std::string& o : offences) all += o + "\n";
  EXPECT_TRUE(offences.empty()) << "tuning fields written outside TTonePairs:\n" << all;
}

}  // namespace
}  // namespace vestrel
