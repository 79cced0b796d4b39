/*
 * Builds start-stop FSK test audio at 11025 samples/s and scores decoded text. MakeStartStopSignal
 * lays out the signal as lead bits, then for each code a start bit, `dataBits` data bits and
 * `stopBits` stop bits, then tail bits. StartEdgeSample uses the same layout, so a test can find
 * where each character's start edge lies in the generated samples. BaudotCodesOf turns text into
 * 5-bit codes with shift codes inserted, and LadderText makes random word text to send. The error
 * rates are edit distances divided by the expected length.
 */
#include "support/fsk_signal.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include "engine/codes/baudot.h"
#include "engine/mode_number.h"

namespace vestrel::test {

namespace {

constexpr double kRate = 11025.0;

double SamplesPerBit(const FskSignalOptions& o) {
  return kRate / (o.baud * (1.0 + o.clockError));
}

// One start bit plus the data and stop bits. Example: 5 data bits and 1.5 stop bits give 7.5 bits
// per character.
double CharacterBits(const FskSignalOptions& o) {
  return 1.0 + o.dataBits + o.stopBits;
}

}  // namespace

// The sample at which character i's start bit begins, measured after the lead bits.
double StartEdgeSample(int i, const FskSignalOptions& o) {
  return (o.leadBits + i * CharacterBits(o)) * SamplesPerBit(o);
}

std::vector<int16_t> MakeStartStopSignal(std::span<const int> codes, const FskSignalOptions& o) {
  const double spb = SamplesPerBit(o);
  const double totalBits = o.leadBits + codes.size() * CharacterBits(o) + o.tailBits;
  // Rounded up so that the last tail bit is fully covered.
  const size_t n = static_cast<size_t>(std::ceil(totalBits * spb));
  std::vector<int16_t> out(n);
  std::mt19937 rng(o.seed);
  // normal_distribution needs a positive sigma, so 1.0 stands in when there is no noise; in that
  // case the noise is never drawn.
  std::normal_distribution<double> noise(0.0, o.noiseRms > 0.0 ? o.noiseRms : 1.0);
  // The phase is carried across tone changes, so each mark/space switch stays continuous and has
  // no click.
  double phase = 0.0;
  for (size_t s = 0; s < n; ++s) {
    // Which bit the sample's centre falls in decides the tone.
    const double bitPos = (s + 0.5) / spb - o.leadBits;
    // The lead bits, the tail bits and the stop bits all stay on mark.
    bool mark = true;
    if (bitPos >= 0.0) {
      const size_t ch = static_cast<size_t>(bitPos / CharacterBits(o));
      const double inChar = bitPos - ch * CharacterBits(o);
      if (ch < codes.size()) {
        if (inChar < 1.0) {
          mark = false;
        } else if (inChar < 1.0 + o.dataBits) {
          // Data bits are sent least significant first: bit k of the code occupies character
          // position 1 + k.
          mark = ((codes[ch] >> static_cast<int>(inChar - 1.0)) & 1) != 0;
        }
      }
    }
    const double f = (mark ? o.markHz : o.spaceHz) + o.offsetHz;
    phase += 2.0 * std::numbers::pi * f / kRate;
    // Wrapping keeps the phase small, so precision holds over long signals.
    if (phase > 2.0 * std::numbers::pi) phase -= 2.0 * std::numbers::pi;
    double v = o.amplitude * std::sin(phase);
    if (o.noiseRms > 0.0) v += noise(rng);
    // Clamping keeps amplitude plus noise inside the int16 range instead of letting it wrap.
    out[s] = static_cast<int16_t>(std::clamp(std::lround(v), -32768L, 32767L));
  }
  return out;
}

std::vector<int> BaudotCodesOf(std::string_view text, int codeSet, bool extended) {
  std::vector<int> codes;
  // Starting at -1 matches no class, so the first character is always preceded by a shift code.
  int letters = -1, third = -1;  // unknown at the start
  const bool useThird = extended || codeSet == 3;
  for (char ch : text) {
    const int c = static_cast<uint8_t>(ch);
    const int l = BaudotLettersClass(c, codeSet);
    const int t = useThird ? BaudotThirdClass(c, codeSet) : 0;
    if (l != letters || (useThird && t != third)) {
      // After this shift `third` is reset to 0, so a character whose third class is non-zero also
      // gets the -16 code emitted below.
      codes.push_back(CharToBaudot(l ? -1 : -2, 5, codeSet));
      letters = l;
      third = 0;
    }
    if (t != third) {
      codes.push_back(CharToBaudot(-16, 5, codeSet));
      third = t;
    }
    codes.push_back(CharToBaudot(c, 5, codeSet));
  }
  return codes;
}

namespace {

// Levenshtein distance of a against b; with freeEnds, against the stretch of b that matches a
// best (skipping leading and trailing characters of b costs nothing).
size_t EditDistance(std::string_view a, std::string_view b, bool freeEnds) {
  // Keeps only two rows of the dynamic-programming table, so memory is O(|b|).
  std::vector<size_t> prev(b.size() + 1), cur(b.size() + 1);
  // With freeEnds the first row is all zeros, so the match may start anywhere in b at no cost.
  for (size_t j = 0; j <= b.size(); ++j) prev[j] = freeEnds ? 0 : j;
  for (size_t i = 1; i <= a.size(); ++i) {
    cur[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
    }
    std::swap(prev, cur);
  }
  // Taking the minimum of the last row lets the match end anywhere in b. Example: a "AB" against b
  // "xxABy" gives 0.
  return freeEnds ? *std::min_element(prev.begin(), prev.end()) : prev[b.size()];
}

}  // namespace

double CharacterErrorRateWithin(std::string_view expected, std::string_view got) {
  // An empty expected text counts as fully correct.
  if (expected.empty()) return 0.0;
  return static_cast<double>(EditDistance(expected, got, true)) / expected.size();
}

double CharacterErrorRate(std::string_view a, std::string_view b) {
  std::vector<size_t> prev(b.size() + 1), cur(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) prev[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    cur[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
    }
    std::swap(prev, cur);
  }
  // Unlike the Within form, extra text in b counts against the score, so the rate can exceed 1.
  // Example: a "A" against b "xyz" gives 3.0.
  return a.empty() ? (b.empty() ? 0.0 : 1.0) : static_cast<double>(prev[b.size()]) / a.size();
}

int CorrectCharacters(std::string_view expected, std::string_view got) {
  // Turns the rate back into the whole edit distance. Example: 10 expected characters at distance
  // 3 give 7; a distance of 12 is clamped to 0.
  const double distance = std::round(CharacterErrorRate(expected, got) * expected.size());
  return std::max(0, static_cast<int>(expected.size()) - static_cast<int>(distance));
}

std::string LadderText(uint32_t seed, size_t length) {
  std::mt19937 rng(seed);
  const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const std::string figures = "0123456789-?/.,";
  std::string t;
  while (t.size() < length) {
    // On average one word in five is made of figures.
    const bool fig = rng() % 5 == 0;
    const unsigned len = 1 + rng() % 6;
    for (unsigned i = 0; i < len; ++i)
      t.push_back(fig ? figures[rng() % figures.size()] : letters[rng() % letters.size()]);
    t.push_back(' ');
  }
  // The last character is replaced by 'X', so the text is exactly `length` long and never ends in
  // a space.
  t.resize(length - 1);
  t.push_back('X');
  return t;
}

}  // namespace vestrel::test
