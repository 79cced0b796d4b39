#pragma once
// The real program started by a test in a directory of its own, with a sound card made of
// files: ALSA's default device captures from a raw file and plays into `dir`/out.raw.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "io/capture_ring.h"
#include "support/child_process.h"
#include "support/hang_limit.h"

namespace vestrel::test {

// What the program may have read from its input file and not yet processed: its capture ring
// full, bytes of the raw mono file. The shutdown drops what the ring holds.
constexpr int64_t kCaptureRingBytes = int64_t{CaptureRing::kCount} * CaptureRing::kFrames * 2;

// The bound on a wait for the program to read `bytes` of its input: as long as they play in
// real time (11025 samples/s, 16 bits), and the hang guard beyond.
inline std::chrono::seconds ReadingBound(int64_t bytes) {
  return std::chrono::seconds(bytes / (11025 * 2)) + kHangLimit;
}

// Starts build/app/vestrel in `dir` with "/F VESTREL.INI /C capture.txt", capturing from `input`,
// with its own exchange channels (`prefix`) and XDG directories; `env` (e.g.
// "QT_QPA_PLATFORM=offscreen") comes first in its environment.
std::unique_ptr<ChildProcess> StartFileSoundProgram(const std::filesystem::path& dir,
                                                    const std::filesystem::path& input,
                                                    const std::string& prefix, const std::string& env = "");

// How far process `pid` has read the file `path` (the offset of its first descriptor open on
// it), bytes; -1 while it has none open.
int64_t ReadOffset(pid_t pid, const std::filesystem::path& path);

}  // namespace vestrel::test
