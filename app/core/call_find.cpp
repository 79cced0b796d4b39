/*
 * Scans received characters one at a time for words shaped like callsigns and colours those calls
 * in the receive window. TCallFind gathers the bytes between separators into a word and keeps
 * running counts of digits, letters, slashes and other bytes. At each separator Accepted judges
 * the word, and a word that passes becomes the current call, together with the window count taken
 * at its first character. Highlight reuses that place while it still holds the call, and otherwise
 * falls back on FindLastMatch's backwards search. TMyCallFind keeps the last 16 received bytes in
 * a ring and matches a right-aligned pattern ending at each new byte.
 */
#include "app/core/call_find.h"

#include <algorithm>

#include "memo/styled_memo.h"

namespace vestrel {

namespace {

constexpr bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
constexpr bool IsLetter(uint8_t c) { return c >= 'A' && c <= 'Z'; }
// Every byte from 0 to 32 ends a word, as do comma, full stop and question mark; '/' and '-' do
// not.
constexpr bool IsSeparator(uint8_t c) { return c <= 32 || c == ',' || c == '.' || c == '?'; }

}  // namespace

bool EqualAsciiNoCase(std::string_view a, std::string_view b) {
  // The sizes are compared first, so std::equal never reads past the end of b.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return AsciiUpper(static_cast<uint8_t>(x)) == AsciiUpper(static_cast<uint8_t>(y));
         });
}

void TCallFind::ClearWord() {
  wordLength_ = 0;
  digits_ = lettersAndSlashes_ = slashes_ = others_ = letters_ = 0;
}

bool TCallFind::Accepted() const {
  const int n = wordLength_;
  // The checks run in order and the first failure rejects: DL1ABC passes them all, 1ABC fails on
  // its single digit at the start, and ABC fails for having no digit.
  if (n < kMinCall || n > kMaxCall) return false;
  const auto at = [&](int i) { return static_cast<uint8_t>(word_[static_cast<size_t>(i)]); };
  const uint8_t first = at(0), last = at(n - 1);
  // A trailing digit is allowed only after a slash, as in DL1ABC/5; n is at least 3 here, so at(n
  // - 2) is in range.
  if (IsDigit(last) && at(n - 2) != '/') return false;
  if (digits_ == 1 && (IsDigit(first) || IsDigit(last))) return false;
  if (n > 6 && slashes_ == 0) return false;
  if (others_ != 0) return false;
  if (digits_ < 1 || letters_ < 2) return false;
  if (n == 4) return !IsDigit(last);
  // Three characters must run letter, digit, letter, as in K1A.
  if (n == 3) return IsLetter(first) && IsDigit(at(1)) && IsLetter(last);
  return true;
}

int TCallFind::FeedChar(uint8_t ch, bool transmitting) {
  ch = AsciiUpper(ch);
  if (!IsSeparator(ch)) {
    // This is set on every non-separator byte, so the word takes the transmit state of its last
    // byte.
    wordDuringTx_ = transmitting;
    if (wordLength_ == 0) wordStart_ = memo_.getCharCount();
    // Bytes past 13 are dropped, but the word still runs to the next separator; its length stays
    // 13, above kMaxCall, so it is rejected.
    if (wordLength_ < kMaxStored) {
      word_[static_cast<size_t>(wordLength_++)] = static_cast<char>(ch);
      if (IsDigit(ch)) {
        ++digits_;
      } else if (IsLetter(ch)) {
        ++letters_;
        ++lettersAndSlashes_;
      } else if (ch == '/') {
        ++slashes_;
        ++lettersAndSlashes_;
      } else {
        ++others_;
      }
    }
    return 0;
  }
  // An empty word, from two separators in a row, fails the length check and only resets.
  if (!Accepted()) {
    ClearWord();
    return 0;
  }
  currentCall_.assign(word_.data(), static_cast<size_t>(wordLength_));
  callPosition_ = wordStart_;
  callDuringTx_ = wordDuringTx_;
  NewCall = true;
  ClearWord();
  // A call heard while transmitting is always reported as new and leaves previousCall_ untouched.
  if (callDuringTx_) return 1;
  if (!EqualAsciiNoCase(currentCall_, previousCall_)) {
    previousCall_ = currentCall_;
    return 1;
  }
  return 2;
}

int32_t TCallFind::FindLastMatch(std::string_view call) {
  const auto length = static_cast<int32_t>(call.size());
  if (length < kMinCall || length > kMaxCall) return -1;
  const int32_t count = memo_.getCharCount();
  // With count 1500 and length 6, start positions 1494 down to 494 are tried; near the window's
  // start the bound is clamped to 0.
  const int32_t lowest = std::max<int32_t>(count - length - kSearchBack, 0);
  for (int32_t pos = count - length; pos >= lowest; --pos) {
    int32_t i = 0;
    while (i < length &&
           AsciiUpper(memo_.getChar(pos + i)) == AsciiUpper(static_cast<uint8_t>(call[static_cast<size_t>(i)])))
      ++i;
    if (i == length) return pos;
  }
  return -1;
}

void TCallFind::Highlight(std::string_view call, int32_t colour) {
  const auto length = static_cast<int32_t>(call.size());
  if (length < kMinCall || length > kMaxCall) return;
  const int32_t count = memo_.getCharCount();
  // callPosition_ > 0 rules out the -1 used before any call, and the call's last character, at
  // callPosition_ + length - 2, must lie inside the window; the characters are still compared
  // before colouring.
  if (EqualAsciiNoCase(call, currentCall_) && callPosition_ > 0 && length + callPosition_ - 2 < count) {
    const int32_t start = callPosition_ - 1;
    int32_t i = 0;
    while (i < length &&
           AsciiUpper(memo_.getChar(start + i)) == AsciiUpper(static_cast<uint8_t>(call[static_cast<size_t>(i)])))
      ++i;
    if (i == length) {
      highlighter_.HighlightRange(start, start + length, colour);
      return;
    }
  }
  const int32_t found = FindLastMatch(call);
  if (found >= 0) highlighter_.HighlightRange(found, found + length, colour);
}

bool TMyCallFind::FeedChar(uint8_t ch, bool transmitting, bool armed) {
  if (transmitting) return false;
  ch = AsciiUpper(ch);
  // The byte is stored even while the watch is unarmed, so a call that began before arming can
  // still complete.
  ring_[index_] = ch;
  const uint32_t last = index_;
  index_ = (index_ + 1) & 15u;
  constexpr size_t kLast = kMaxPattern + 1;
  // This is a quick reject on the pattern's last byte; an empty pattern has 0 there and never
  // fires.
  if (!armed || pattern_[kLast] == 0 || ch != pattern_[kLast]) return false;
  // Backwards through the ring until the zero byte before the pattern.
  uint32_t r = last;
  // Pattern AB1 sits in slots 14..16. After XAB1 arrives, the ring holds 1, B and A at last, last
  // - 1 and last - 2, and slot 13 is zero, so the call matches even inside a longer word.
  for (size_t p = kLast - 1; pattern_[p] != 0; --p) {
    r = (r - 1) & 15u;
    if (ring_[r] != pattern_[p]) return false;
  }
  return true;
}

void TMyCallFind::Reset() {
  ring_.fill(0);
  index_ = 0;
}

void TMyCallFind::SetPattern(std::string_view call) {
  pattern_.fill(0);
  // Cutting to 15 keeps slots 0 and 1 zero, which ends FeedChar's backwards loop.
  const size_t n = std::min<size_t>(call.size(), kMaxPattern);
  for (size_t i = 0; i < n; ++i)
    pattern_[pattern_.size() - n + i] = AsciiUpper(static_cast<uint8_t>(call[i]));
}

std::string_view TMyCallFind::Pattern() const {
  size_t start = pattern_.size();
  while (start > 1 && pattern_[start - 1] != 0) --start;
  return {reinterpret_cast<const char*>(pattern_.data()) + start, pattern_.size() - start};
}

}  // namespace vestrel
