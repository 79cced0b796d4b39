#pragma once
#include <chrono>

namespace vestrel::test {

// The bound on a wait for something sure to come (a program's end, its answer, a window, a
// decoded line): it only guards against a hang, so that a loaded machine or a sanitizer build
// that takes many times as long still passes. A wait that may rightly come to nothing takes a
// bound of its own.
inline constexpr std::chrono::seconds kHangLimit{120};
// The same for Qt's waits, which count int milliseconds.
inline constexpr int kHangLimitMs = static_cast<int>(std::chrono::milliseconds(kHangLimit).count());

}  // namespace vestrel::test
