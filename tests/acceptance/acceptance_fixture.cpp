/*
 * Runs the Vestrel program inside a private desktop for acceptance tests and gives the tests ways
 * to act on it, see it, hear it and end it. A session builds its world in a fixed order: a
 * temporary directory, a file-backed sound card whose playback is a pipe and whose capture is a
 * file or a fed pipe, an Xvfb server, a session bus and openbox, and only then the program itself.
 * Two background threads share state with the test thread: one drains the playback pipe into a
 * file at the audio rate, the other keeps the capture pipe full of silence or queued signal. Input
 * goes in through xdotool, the screen comes back from Xvfb's frame-buffer file, and free helpers
 * make, decode and tidy RTTY audio and find the receive pane in a screenshot.
 */
#include "acceptance/acceptance_fixture.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "platform/tcp_line_socket.h"
#include "support/alsa_test_config.h"
#include "support/child_process.h"
#include "support/rigctld_daemon.h"
#include "support/tool_runner.h"

extern char** environ;

namespace vestrel::acceptance {

using namespace std::chrono_literals;
using test::ShellQuote;

namespace {

const std::string kProgram = VESTREL_BINARY_DIR "/app/vestrel";

// Reads the whole file as bytes; a file that cannot be opened gives an empty string, because the
// stream's iterators then compare equal at once.
std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// In a forked child: the outside world's display, bus and home are dropped, `env` is added,
// and argv[0] (searched on PATH) replaces the child.
[[noreturn]] void ExecIn(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  // Dropping these keeps a child from reaching the host's desktop, bus, home or sound setup; the
  // caller's `env` then supplies this session's values instead.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "QT_QPA_PLATFORM",
                           "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR",
                           "SESSION_MANAGER", "ALSA_CONFIG_PATH"})
    unsetenv(name);
  // putenv keeps the pointer rather than a copy, so the strings must live until execvp, which they
  // do because `env` belongs to the caller for the whole call.
  for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  execvp(args[0], args.data());
  // Reached only when execvp fails; _exit avoids running the parent's exit handlers or flushing
  // stdio buffers copied by fork.
  _exit(127);
}

// Runs a program to its end with a clean stdout capture; its exit status (-1 on failure).
int Run(const std::vector<std::string>& argv, const std::vector<std::string>& env, std::string* out,
        std::chrono::milliseconds limit = kHangLimit) {
  // O_CLOEXEC keeps the read end out of the executed program; dup2 onto stdout makes a new
  // descriptor without the flag, so the write end survives there.
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
  const pid_t pid = fork();
  if (pid < 0) {
    close(pipeFds[0]);
    close(pipeFds[1]);
    return -1;
  }
  if (pid == 0) {
    // Kills the child if the test process dies, so no tool outlives a crashed test.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    dup2(pipeFds[1], STDOUT_FILENO);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDERR_FILENO);
    ExecIn(argv, env);
  }
  close(pipeFds[1]);
  std::string text;
  const auto end = std::chrono::steady_clock::now() + limit;
  // Collects stdout until end of file, a read error or the deadline; end of file comes only once
  // every process holding the pipe's write end has closed it.
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{pipeFds[0], POLLIN, 0};
    if (poll(&p, 1, int(left.count())) <= 0) break;
    char buf[4096];
    const ssize_t n = read(pipeFds[0], buf, sizeof buf);
    if (n <= 0) break;
    text.append(buf, size_t(n));
  }
  close(pipeFds[0]);
  int status = 0;
  // Reaps the child against the same deadline, checking every 5 ms; a child still running at the
  // deadline is killed and the run counts as failed, with its output discarded.
  for (;;) {
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) break;
    if (r < 0) return -1;
    if (std::chrono::steady_clock::now() > end) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(5ms);
  }
  if (out != nullptr) *out = text;
  // A child ended by a signal also reports -1, so callers that test for 0 treat it as a failure.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Only the first occurrence of `key` counts; atoi skips the spaces after it, so "Width: 640" with
// key "Width:" gives 640, and a value that is not a number gives 0.
int NumberAfter(const std::string& text, const std::string& key, int otherwise) {
  const size_t at = text.find(key);
  return at == std::string::npos ? otherwise : std::atoi(text.c_str() + at + key.size());
}

// Reads four bytes as a big-endian word; the casts through uint8_t stop a signed char from
// sign-extending, so bytes 00 00 01 80 give 384. The caller must keep `at + 3` inside the string.
uint32_t Be32(const std::string& s, size_t at) {
  return (uint32_t(uint8_t(s[at])) << 24) | (uint32_t(uint8_t(s[at + 1])) << 16) |
         (uint32_t(uint8_t(s[at + 2])) << 8) | uint32_t(uint8_t(s[at + 3]));
}

// Counts the zero bits below a mask's lowest set bit, e.g. 0x00FF00 gives 8; a zero mask gives 0.
int ShiftOf(uint32_t mask) {
  int s = 0;
  while (mask != 0 && (mask & 1u) == 0) {
    mask >>= 1;
    ++s;
  }
  return s;
}

}  // namespace

// ---------------------------------------------------------------- screenshots

Screenshot Screenshot::Crop(const Rect& r) const {
  Screenshot c;
  // Clamping keeps the crop inside the image: a rectangle at x = -5 with width 20 on a
  // 10-pixel-wide image gives columns 0 to 9.
  const int x0 = std::clamp(r.x, 0, width), y0 = std::clamp(r.y, 0, height);
  const int x1 = std::clamp(r.x + r.width, 0, width), y1 = std::clamp(r.y + r.height, 0, height);
  c.width = x1 - x0;
  c.height = y1 - y0;
  c.pixels.reserve(size_t(c.width) * size_t(c.height));
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) c.pixels.push_back(At(x, y));
  return c;
}

// Pixels of the rectangle, clipped to the image, whose colour differs from `background`.
int Screenshot::CountNot(uint32_t background, const Rect& r) const {
  int n = 0;
  for (int y = std::max(r.y, 0); y < std::min(r.y + r.height, height); ++y)
    for (int x = std::max(r.x, 0); x < std::min(r.x + r.width, width); ++x) n += At(x, y) != background;
  return n;
}

// Counts only non-background pixels with a background pixel directly left or right, i.e. the
// horizontal edges of shapes. A run of five dark pixels between background counts 2 and a lone
// pixel counts 1; the x range stops one short of each image edge so both neighbours exist.
int Screenshot::CountInk(uint32_t background, const Rect& r) const {
  int n = 0;
  for (int y = std::max(r.y, 0); y < std::min(r.y + r.height, height); ++y) {
    for (int x = std::max(r.x, 1); x < std::min(r.x + r.width, width - 1); ++x) {
      const uint32_t p = At(x, y);
      n += p != background && (At(x - 1, y) == background || At(x + 1, y) == background);
    }
  }
  return n;
}

// Ties go to the lowest colour value, because the map iterates in ascending order and only a
// strictly larger count replaces the best; an empty rectangle gives 0.
uint32_t Screenshot::MostCommon(const Rect& r) const {
  std::map<uint32_t, int> counts;
  for (int y = std::max(r.y, 0); y < std::min(r.y + r.height, height); ++y)
    for (int x = std::max(r.x, 0); x < std::min(r.x + r.width, width); ++x) ++counts[At(x, y)];
  uint32_t best = 0;
  int most = -1;
  for (const auto& [colour, n] : counts) {
    if (n > most) {
      most = n;
      best = colour;
    }
  }
  return best;
}

// Writes binary PPM with 8 bits per channel, taking red, green and blue from bits 16, 8 and 0 of
// each pixel; the result is false if opening or any write failed.
bool Screenshot::SavePpm(const fs::path& path) const {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << width << " " << height << "\n255\n";
  for (uint32_t p : pixels) {
    const char rgb[3] = {char(p >> 16), char(p >> 8), char(p)};
    out.write(rgb, 3);
  }
  return bool(out);
}

// Finds the longest run of one colour down the image's middle column, taken as the pane's height,
// then widens it along a row just below the run's top. Runs start only in the top two thirds but
// may run to the bottom, and fewer than 10 rows give an empty rectangle.
Rect FindReceivePane(const Screenshot& s) {
  if (s.width < 10 || s.height < 10) return {};
  const int x = s.width / 2;
  // Runs of one colour down the column; a line of a few pixels across the pane (a mark the
  // window draws) does not split it.
  constexpr int kBridge = 3;
  int bestTop = 0, bestLength = 0;
  // Each pass measures one run starting at `y`; the next pass begins where it ended, so every row
  // falls in exactly one run.
  for (int y = 0; y < s.height * 2 / 3;) {
    const uint32_t colour = s.At(x, y);
    int end = y + 1;
    for (;;) {
      while (end < s.height && s.At(x, end) == colour) ++end;
      // Bridges a break of up to three pixels: with the colour on rows 0–49, two other rows, then
      // the colour on rows 52–99, the run becomes rows 0–99.
      int resume = end;
      while (resume < s.height && resume - end < kBridge && s.At(x, resume) != colour) ++resume;
      if (resume < s.height && resume > end && s.At(x, resume) == colour) {
        end = resume;
        continue;
      }
      break;
    }
    // A strictly longer run replaces the best, so of equal runs the highest one wins.
    if (end - y > bestLength) {
      bestLength = end - y;
      bestTop = y;
    }
    y = end;
  }
  if (bestLength < 10) return {};
  const uint32_t colour = s.At(x, bestTop);
  // One row below the top keeps off the pane's border line; this horizontal scan stops at the
  // first different pixel and is not bridged.
  const int row = bestTop + 1;
  int left = x, right = x;
  while (left > 0 && s.At(left - 1, row) == colour) --left;
  while (right + 1 < s.width && s.At(right + 1, row) == colour) ++right;
  // Insets the found area by 2 pixels on every side, so a 400 by 300 run becomes a 396 by 296
  // rectangle.
  return {left + 2, bestTop + 2, right - left + 1 - 4, bestLength - 4};
}

// ---------------------------------------------------------------- the world

AcceptanceSession::AcceptanceSession(SessionOptions options) : options_(std::move(options)) {
  // mkdtemp fills in the X's in place; if it fails `dir_` stays empty and StartWorld reports it.
  std::string tmpl = (fs::temp_directory_path() / "vestrel_acceptance_XXXXXX").string();
  if (mkdtemp(tmpl.data()) != nullptr) dir_ = tmpl;
  // The process id and the directory's random suffix together keep names apart between sessions
  // that run at the same time.
  exchangePrefix_ = "vestrel-acceptance-" + std::to_string(getpid()) + "-" + dir_.filename().string();
}

AcceptanceSession::~AcceptanceSession() {
  // The program goes first, with the longest grace, and the X server last, so clients end before
  // the server they talk to.
  EndGroup(program_, 10s);
  EndGroup(wm_, 5s);
  EndGroup(bus_, 5s);
  EndGroup(xserver_, 5s);
  rig_.reset();
  StopCaptureFeed();
  // The drain thread polls `fifo_`, so it is joined before the descriptor is closed.
  stopDrain_ = true;
  if (drain_.joinable()) drain_.join();
  if (fifo_ >= 0) close(fifo_);
  // Removes the shared-memory object named after the exchange prefix.
  shm_unlink(("/" + exchangePrefix_ + "-1").c_str());
  // Setting VESTREL_KEEP_ACCEPTANCE_DIR keeps the directory and its logs for inspection.
  if (!dir_.empty() && std::getenv("VESTREL_KEEP_ACCEPTANCE_DIR") == nullptr) {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
}

// Returns the child's pid to the parent, or -1 if fork fails; the child never returns, because it
// either executes `argv` or exits.
pid_t AcceptanceSession::Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                               const fs::path& cwd, const fs::path& output, int passFd) const {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  // A group of its own, so that the end takes its children too; and it dies with the test.
  setpgid(0, 0);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  const int null = open("/dev/null", O_RDWR);
  dup2(null, STDIN_FILENO);
  // Output is appended, so a program started again in the same session adds to its earlier log; if
  // the file cannot be opened, output goes to /dev/null.
  const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  dup2(out >= 0 ? out : null, STDOUT_FILENO);
  dup2(out >= 0 ? out : null, STDERR_FILENO);
  // Hands `passFd` to the child as descriptor 3; dup2 clears close-on-exec on the copy, which is
  // how Xvfb gets the `-displayfd 3` pipe.
  if (passFd >= 0) dup2(passFd, 3);
  // Exit status 126 marks a working directory that could not be entered.
  if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
  ExecIn(argv, env);
}

// Asks the whole process group to stop, checks every 20 ms until `grace` runs out, then kills the
// group and waits for the leader. Setting `pid` to -1 makes later calls for the same process do
// nothing.
void AcceptanceSession::EndGroup(pid_t& pid, std::chrono::milliseconds grace) {
  if (pid <= 0) return;
  kill(-pid, SIGTERM);
  const auto end = std::chrono::steady_clock::now() + grace;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > end) {
      kill(-pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(20ms);
  }
  // The leader may be gone while descendants in its group still run; this reaches them.
  kill(-pid, SIGKILL);  // whatever of its group is left
  pid = -1;
}

// Points every client at this session's display, home, runtime directory and bus; ExecIn has
// already removed the host's values for these names.
std::vector<std::string> AcceptanceSession::XEnv() const {
  return {"DISPLAY=" + Display(),
          "HOME=" + Home().string(),
          "XDG_CONFIG_HOME=" + (Home() / ".config").string(),
          "XDG_DATA_HOME=" + (Home() / ".local/share").string(),
          "XDG_CACHE_HOME=" + (Home() / ".cache").string(),
          "XDG_RUNTIME_DIR=" + (dir_ / "runtime").string(),
          "DBUS_SESSION_BUS_ADDRESS=" + busAddress_};
}

// Calls `done` at least once and then every 100 ms; the deadline is checked only after a false
// answer, so a true answer is never lost to timing.
bool AcceptanceSession::WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(100ms);
  }
  return true;
}

::testing::AssertionResult AcceptanceSession::StartWorld() {
  if (dir_.empty()) return ::testing::AssertionFailure() << "no temporary directory";
  // WorkDir and Home must exist before the processes that run in them start.
  for (const fs::path& d : {WorkDir(), Home(), dir_ / "runtime", dir_ / "fb"}) fs::create_directories(d);
  // The runtime directory must be private to its owner under the XDG base-directory rules, which
  // the bus and desktop tools follow.
  fs::permissions(dir_ / "runtime", fs::perms::owner_all);

  // The sound card: capture from a file (or a pipe fed on demand), playback into one.
  fs::path captureFile = dir_ / "capture.raw";
  if (options_.captureOnDemand) {
    captureFile = dir_ / "capture.fifo";
    if (::testing::AssertionResult fed = StartCaptureFeed(captureFile); !fed) return fed;
  } else {
    std::vector<int16_t> capture = options_.capture;
    // Appends `silenceSeconds` seconds of zero samples, i.e. silenceSeconds * kSampleRate samples,
    // so the capture file does not end right after the signal.
    capture.resize(capture.size() + size_t(options_.silenceSeconds) * kSampleRate, 0);
    if (!test::WriteRawSamples(captureFile.string(), capture))
      return ::testing::AssertionFailure() << "cannot write " << captureFile;
  }
  const fs::path fifoPath = dir_ / "playback.fifo";
  if (mkfifo(fifoPath.c_str(), 0600) != 0) return ::testing::AssertionFailure() << "cannot make " << fifoPath;
  // Read and write, so that the pipe never reports an end between transmissions; small, so
  // that the program runs no further ahead than a card's buffer.
  fifo_ = open(fifoPath.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fifo_ < 0) return ::testing::AssertionFailure() << "cannot open " << fifoPath;
  fcntl(fifo_, F_SETPIPE_SZ, 4096);
  // Creates or empties the playback file before the drain thread appends to it, so readers find it
  // even before any audio has played.
  std::ofstream(PlaybackPath(), std::ios::binary).flush();
  drain_ = std::thread([this] { Drain(); });
  test::AlsaTestConfig::WriteFilePcm(dir_, captureFile, fifoPath);

  // The X server picks a free display and names it on fd 3; its frame buffer is a file.
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return ::testing::AssertionFailure() << "pipe";
  const std::string screen =
      std::to_string(options_.screenWidth) + "x" + std::to_string(options_.screenHeight) + "x24";
  xserver_ = Spawn({"Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", screen, "-fbdir",
                    (dir_ / "fb").string()},
                   {}, dir_, dir_ / "xvfb.log", pipeFds[1]);
  // With the parent's write end closed, the read sees end of file if Xvfb exits without naming a
  // display.
  close(pipeFds[1]);
  std::string number;
  const auto end = std::chrono::steady_clock::now() + kHangLimit;
  // Waits up to kHangLimit in one-second polls until a whole line has arrived.
  while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
    pollfd p{pipeFds[0], POLLIN, 0};
    if (poll(&p, 1, 1000) <= 0) continue;
    char buf[32];
    const ssize_t n = read(pipeFds[0], buf, sizeof buf);
    if (n <= 0) break;
    number.append(buf, size_t(n));
  }
  close(pipeFds[0]);
  if (number.find('\n') == std::string::npos)
    return ::testing::AssertionFailure() << "Xvfb did not start: " << Slurp(dir_ / "xvfb.log");
  // atoi stops at the newline, so "99\n" gives display 99.
  display_ = std::atoi(number.c_str());

  // Its own session bus.
  const fs::path busSocket = dir_ / "runtime" / "bus";
  busAddress_ = "unix:path=" + busSocket.string();
  bus_ = Spawn({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + busAddress_}, XEnv(),
               dir_, dir_ / "bus.log");
  // The socket file appears once dbus-daemon is listening.
  if (!WaitFor([&] { return fs::exists(busSocket); }))
    return ::testing::AssertionFailure() << "no session bus: " << Slurp(dir_ / "bus.log");

  // The window manager; it is up once it names its check window on the root.
  wm_ = Spawn({"openbox", "--sm-disable"}, XEnv(), Home(), dir_ / "openbox.log");
  // Each check runs xprop on the root window until the window manager has set the property, which
  // xprop reports with "window id".
  const bool managed = WaitFor([&] {
    std::string out;
    Run({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, XEnv(), &out);
    return out.find("window id") != std::string::npos;
  });
  if (!managed)
    return ::testing::AssertionFailure() << "openbox did not start: " << Slurp(dir_ / "openbox.log");
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult AcceptanceSession::StartProgram() {
  if (options_.rigKeying && !rig_) {
    // Up to five tries with a fresh loopback port each time, since a port found free may be taken
    // before rigctld binds it.
    for (int attempt = 0; attempt < 5 && !rig_; ++attempt) {
      rigPort_ = test::FreeLoopbackPort();
      rig_ = test::StartRigctld(rigPort_);
    }
    if (!rig_) return ::testing::AssertionFailure() << "rigctld did not start";
    // Default settings are used only when the test gave none; the rigctld host and port are
    // appended in either case.
    if (!options_.settings) options_.settings = "[RTTY]\r\nPttPortType=5\r\n";
    *options_.settings +=
        "\r\n[Rigctld]\r\nRig1Host=127.0.0.1\r\nRig1Port=" + std::to_string(rigPort_) + "\r\n";
  }
  if (options_.settings) {
    // Written before the program starts so that it reads these settings at startup.
    std::ofstream(SettingsPath(), std::ios::binary) << *options_.settings;
    options_.settings.reset();  // a restart finds what the program saved
  }
  std::vector<std::string> env = XEnv();
  env.push_back("QT_QPA_PLATFORM=xcb");
  env.push_back("ALSA_CONFIG_PATH=" + (dir_ / "asound.conf").string());
  env.push_back("VESTREL_ZOZARIRI_PREFIX=" + exchangePrefix_);
  for (const std::string& e : options_.env) env.push_back(e);
  std::vector<std::string> argv{kProgram};
  for (const std::string& a : options_.args) argv.push_back(a);
  // Clears what the last run left, so waits below never match a window or exit status from an
  // earlier run.
  window_.clear();
  exitStatus_ = -1;
  program_ = Spawn(argv, env, WorkDir(), dir_ / "program.log");
  if (program_ <= 0) return ::testing::AssertionFailure() << "cannot start " << kProgram;

  // Mapped and framed by the window manager.
  const bool shown = WaitFor([&] {
    // An exited program ends the wait at once; `window_` then stays empty and the failure carries
    // the program's log.
    if (!ProgramRunning()) return true;
    std::string out;
    if (!XdoTool({"search", "--onlyvisible", "--name", "^Vestrel$"}, &out)) return false;
    std::istringstream ids(out);
    std::string id;
    // A matching window counts only once the window manager has set its frame extents, i.e. framed
    // it.
    while (ids >> id) {
      std::string extents;
      Run({"xprop", "-id", id, "_NET_FRAME_EXTENTS"}, XEnv(), &extents);
      if (extents.find('=') != std::string::npos) {
        window_ = id;
        return true;
      }
    }
    return false;
  });
  if (!shown || window_.empty())
    return ::testing::AssertionFailure() << "the window did not appear: " << ProgramOutput();
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult AcceptanceSession::Start() {
  // An empty string means the build and tools are ready; anything else is the reason the session
  // cannot start.
  const std::string missing = MissingForAcceptance();
  if (!missing.empty()) return ::testing::AssertionFailure() << missing;
  ::testing::AssertionResult world = StartWorld();
  if (!world) return world;
  return StartProgram();
}

::testing::AssertionResult AcceptanceSession::StartReadyToKey() {
  if (::testing::AssertionResult started = Start(); !started) return started;
  // The engine counts as started once the capture copy holds samples, and the rig must then answer
  // as not keyed.
  if (!WaitEngineStarted())
    return ::testing::AssertionFailure() << "the engine did not start\n" << ProgramOutput();
  // With no rig, RigKeyed gives no value, which never equals false, so this fails unless
  // `rigKeying` was set.
  if (!WaitRigKeyed(false)) return ::testing::AssertionFailure() << "the rig does not answer";
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult AcceptanceSession::Restart() {
  // Restart expects the program to have ended, usually through WaitExit; the world stays up and
  // the saved settings stay in place.
  if (ProgramRunning()) return ::testing::AssertionFailure() << "the program is still running";
  return StartProgram();
}

std::string AcceptanceSession::ProgramOutput() const {
  return Slurp(dir_ / "program.log");
}

// ---------------------------------------------------------------- acting

bool AcceptanceSession::XdoTool(const std::vector<std::string>& args, std::string* out) const {
  std::vector<std::string> argv{"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  // Only exit status 0 counts as success; a timeout or a signal counts as failure.
  return Run(argv, XEnv(), out) == 0;
}

bool AcceptanceSession::Activate() {
  if (window_.empty()) return false;
  // Activation alone may not move focus, so the wait below keeps asking for focus until the
  // focused window's decimal id matches `window_`.
  XdoTool({"windowactivate", "--sync", window_});
  const bool focused = WaitFor([&] {
    std::string out;
    if (XdoTool({"getwindowfocus"}, &out) && std::strtoul(out.c_str(), nullptr, 10) == std::stoul(window_))
      return true;
    XdoTool({"windowfocus", "--sync", window_});
    return false;
  });
  return focused;
}

bool AcceptanceSession::Key(const std::string& keys) {
  std::vector<std::string> args{"key", "--clearmodifiers", "--delay", "60"};
  std::istringstream in(keys);
  // Each whitespace-separated word becomes its own key argument, so "ctrl+a Return" sends two key
  // presses 60 ms apart.
  for (std::string k; in >> k;) args.push_back(k);
  return XdoTool(args);
}

bool AcceptanceSession::Type(const std::string& text) {
  // The "--" stops text that starts with '-' from being read as an option.
  return XdoTool({"type", "--clearmodifiers", "--delay", "40", "--", text});
}

// `x` and `y` are relative to the client area's top-left corner; Geometry converts them to screen
// coordinates.
bool AcceptanceSession::Click(int x, int y, int button) {
  const Rect g = Geometry();
  return XdoTool({"mousemove", "--sync", std::to_string(g.x + x), std::to_string(g.y + y), "click",
                  std::to_string(button)});
}

bool AcceptanceSession::Drag(int x0, int y0, int x1, int y1) {
  const Rect g = Geometry();
  // In steps, so that the program sees the pointer move while the button is down.
  if (!XdoTool({"mousemove", "--sync", std::to_string(g.x + x0), std::to_string(g.y + y0), "mousedown", "1"}))
    return false;
  // Linear steps with integer division: from x 0 to 100 the pointer visits 12, 25, 37, 50, 62, 75,
  // 87 and 100.
  const int steps = 8;
  for (int i = 1; i <= steps; ++i) {
    XdoTool({"mousemove", "--sync", std::to_string(g.x + x0 + (x1 - x0) * i / steps),
             std::to_string(g.y + y0 + (y1 - y0) * i / steps)});
  }
  return XdoTool({"mouseup", "1"});
}

// ---------------------------------------------------------------- seeing

Rect AcceptanceSession::Geometry() const {
  // A zero rectangle comes back when there is no window, and any field xwininfo does not report
  // reads as 0.
  Rect r;
  if (window_.empty()) return r;
  std::string info;
  Run({"xwininfo", "-id", window_}, XEnv(), &info);
  r.x = NumberAfter(info, "Absolute upper-left X:", 0);
  r.y = NumberAfter(info, "Absolute upper-left Y:", 0);
  r.width = NumberAfter(info, "Width:", 0);
  r.height = NumberAfter(info, "Height:", 0);
  return r;
}

Rect AcceptanceSession::FrameGeometry() const {
  Rect r = Geometry();
  std::string extents;
  Run({"xprop", "-id", window_, "_NET_FRAME_EXTENTS"}, XEnv(), &extents);
  // "_NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom"
  const size_t eq = extents.find('=');
  if (eq == std::string::npos) return r;
  int left = 0, right = 0, top = 0, bottom = 0;
  char comma = 0;
  std::istringstream in(extents.substr(eq + 1));
  in >> left >> comma >> right >> comma >> top >> comma >> bottom;
  // Grows the client rectangle by the frame extents: a client at (10, 30) of 640 by 480 with
  // extents 1, 1, 22, 1 gives a frame at (9, 8) of 642 by 503.
  return {r.x - left, r.y - top, r.width + left + right, r.height + top + bottom};
}

Screenshot AcceptanceSession::Shot() const {
  // Xvfb keeps its frame buffer as an XWD file: a header of big-endian words, a colour map,
  // then the pixels.
  Screenshot s;
  const std::string xwd = Slurp(dir_ / "fb" / "Xvfb_screen0");
  // Too short to hold the header fields read below; an empty screenshot comes back.
  if (xwd.size() < 100) return s;
  const uint32_t headerSize = Be32(xwd, 0), width = Be32(xwd, 16), height = Be32(xwd, 20);
  const uint32_t byteOrder = Be32(xwd, 28), bitsPerPixel = Be32(xwd, 44), bytesPerLine = Be32(xwd, 48);
  const uint32_t redMask = Be32(xwd, 56), greenMask = Be32(xwd, 60), blueMask = Be32(xwd, 64);
  const uint32_t colours = Be32(xwd, 76);
  // Pixels begin after the header and 12 bytes per colour-map entry: a 104-byte header with 256
  // entries puts them at byte 3176.
  const size_t data = size_t(headerSize) + size_t(colours) * 12;
  // Only 32-bit pixels are handled, and a file that ends before the last row gives an empty
  // screenshot.
  if (bitsPerPixel != 32 || xwd.size() < data + size_t(bytesPerLine) * height) return s;
  s.width = int(width);
  s.height = int(height);
  s.pixels.resize(size_t(width) * height);
  const int rs = ShiftOf(redMask), gs = ShiftOf(greenMask), bs = ShiftOf(blueMask);
  for (uint32_t y = 0; y < height; ++y) {
    // Rows are `bytesPerLine` apart, which may be more than four times the width.
    const char* row = xwd.data() + data + size_t(y) * bytesPerLine;
    for (uint32_t x = 0; x < width; ++x) {
      const auto* b = reinterpret_cast<const uint8_t*>(row + x * 4);
      const uint32_t v =
          byteOrder == 0
              ? (uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24)
              : (uint32_t(b[3]) | uint32_t(b[2]) << 8 | uint32_t(b[1]) << 16 | uint32_t(b[0]) << 24);
      const uint32_t r = (v & redMask) >> rs, g = (v & greenMask) >> gs, bl = (v & blueMask) >> bs;
      // Each channel is shifted down by its mask's offset and packed as 0x00RRGGBB, the form
      // Screenshot compares and SavePpm writes.
      s.pixels[size_t(y) * width + x] = (r & 0xFF) << 16 | (g & 0xFF) << 8 | (bl & 0xFF);
    }
  }
  return s;
}

Screenshot AcceptanceSession::WindowShot() const {
  // Crops the whole screen to the client area, leaving out the window manager's frame.
  return Shot().Crop(Geometry());
}

void AcceptanceSession::KeepShot(const Screenshot& shot, const std::string& name) const {
  // Saved in the build tree under tests/screenshots as `name`.ppm; errors are ignored.
  const fs::path dir = fs::path(VESTREL_BINARY_DIR) / "tests" / "screenshots";
  std::error_code ec;
  fs::create_directories(dir, ec);
  shot.SavePpm(dir / (name + ".ppm"));
}

// ---------------------------------------------------------------- hearing and files

void AcceptanceSession::Drain() {
  // The played audio at the sample rate, and a tenth of a second ahead; a pause in the flow
  // (between transmissions) starts the clock again.
  const int out = open(PlaybackPath().c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  // Samples are 16-bit mono, so a second of audio is twice kSampleRate bytes, and the lead is a
  // tenth of that.
  constexpr int64_t kBytesPerSecond = int64_t(kSampleRate) * 2;
  constexpr int64_t kLead = kBytesPerSecond / 10;
  char buf[4096];
  auto start = std::chrono::steady_clock::now();
  int64_t taken = 0;
  while (!stopDrain_) {
    pollfd p{fifo_, POLLIN, 0};
    // 50 ms without data counts as a pause: the clock and the count restart, so the next
    // transmission gets a fresh lead.
    if (poll(&p, 1, 50) <= 0) {
      start = std::chrono::steady_clock::now();
      taken = 0;
      continue;
    }
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start)
            .count();
    // Bytes due so far, plus the lead, less those already taken: after half a second with nothing
    // taken, 0.6 seconds' worth is allowed.
    const int64_t allowed = elapsed * kBytesPerSecond / 1000000 + kLead - taken;
    if (allowed < 2) {
      std::this_thread::sleep_for(5ms);
      continue;
    }
    // Out of the pipe but not yet in the file: not drained.
    inHand_ = true;
    // The count is rounded down to an even number so that no sample is split between reads.
    const ssize_t n = read(fifo_, buf, size_t(std::min<int64_t>(allowed & ~int64_t(1), sizeof buf)));
    if (n > 0) taken += n;
    // Bytes are still counted as taken when the playback file could not be opened; they are
    // dropped rather than stored.
    const bool written = n <= 0 || out < 0 || write(out, buf, size_t(n)) == n;
    inHand_ = false;
    // A failed write ends the thread, and after that nothing drains the pipe.
    if (!written) break;
  }
  if (out >= 0) close(out);
}

std::vector<int16_t> AcceptanceSession::Playback(size_t from) const {
  const std::string bytes = Slurp(PlaybackPath());
  const size_t count = bytes.size() / 2;
  // `from` is a sample index; an index at or past the end gives an empty vector.
  std::vector<int16_t> s(count > from ? count - from : 0);
  std::memcpy(s.data(), bytes.data() + from * 2, s.size() * 2);
  return s;
}

bool AcceptanceSession::WaitPlaybackDrained(std::chrono::milliseconds limit) const {
  int emptyChecks = 0;
  return WaitFor(
      [&] {
        int waiting = 0;
        // The pipe counts as drained after two checks in a row, 100 ms apart, find it empty with
        // no bytes in hand; an ioctl failure ends the wait as drained.
        if (ioctl(fifo_, FIONREAD, &waiting) != 0) return true;
        // The pipe first: a read that emptied it holds inHand_ until its bytes are in the file.
        emptyChecks = waiting == 0 && !inHand_ ? emptyChecks + 1 : 0;
        return emptyChecks >= 2;
      },
      limit);
}

size_t AcceptanceSession::PlaybackSamples() const {
  std::error_code ec;
  const auto bytes = fs::file_size(PlaybackPath(), ec);
  // A missing file reads as 0 samples, as in CapturedSamples.
  return ec ? 0 : size_t(bytes / 2);
}

size_t AcceptanceSession::CapturedSamples() const {
  std::error_code ec;
  const auto bytes = fs::file_size(dir_ / "capture-copy.raw", ec);
  return ec ? 0 : size_t(bytes / 2);
}

std::string AcceptanceSession::ReadFile(const fs::path& path) const {
  // Relative paths are taken from the program's working directory.
  return Slurp(path.is_absolute() ? path : WorkDir() / path);
}

// ---------------------------------------------------------------- the input on demand

// The program reads its input a period at a time and paces itself; the file plug-in hands it
// whatever one read() of the pipe returns and fills the rest of the period with stale frames.
// So the pipe is kept full (a read always finds a whole period), and a signal goes in ahead of
// the silence that fills it: that silence is taken back out, and the signal follows a short
// lead of silence of its own (a read that races the exchange gets silence either way).
struct AcceptanceSession::FeedState {
  // Opened for reading and writing; -1 once the feed has stopped.
  int fd = -1;
  // Guards every field below except `stop`; the feeder holds it while it builds and writes each
  // chunk.
  std::mutex lock;
  std::deque<int16_t> queue;                    // samples not yet in the pipe
  bool takeBackSilence = false;                 // before the next queued samples go in
  uint64_t written = 0;                         // bytes put into the pipe (less those taken back)
  uint64_t signalEnd = 0;                       // `written` after the last queued byte went in
  uint64_t queuedBytes = 0, queuedWritten = 0;  // of queued samples, ever
  // Atomic so the feeder can check it every 50 ms without the lock.
  std::atomic<bool> stop{false};
};

namespace {
constexpr int kFeedPipeBytes = 1 << 16;               // some three seconds at the sample rate
constexpr size_t kFeedLeadSamples = kSampleRate / 4;  // silence before each signal
// Each write hands the pipe at most 2048 bytes, i.e. 1024 samples.
constexpr size_t kFeedChunkBytes = 2048;
}  // namespace

::testing::AssertionResult AcceptanceSession::StartCaptureFeed(const fs::path& fifoPath) {
  if (mkfifo(fifoPath.c_str(), 0600) != 0) return ::testing::AssertionFailure() << "cannot make " << fifoPath;
  // `fd` is opened before the feeder thread starts, so that thread always finds a valid pipe.
  feed_ = std::make_shared<FeedState>();
  // Read and write: the program's opens never wait, and the pipe outlives them.
  feed_->fd = open(fifoPath.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (feed_->fd < 0) return ::testing::AssertionFailure() << "cannot open " << fifoPath;
  fcntl(feed_->fd, F_SETPIPE_SZ, kFeedPipeBytes);
  // The options' capture is queued before the feeder starts, so it is the first signal the program
  // hears.
  if (!options_.capture.empty()) FeedCapture(options_.capture);
  feeder_ = std::thread([this] { CaptureFeed(); });
  return ::testing::AssertionSuccess();
}

void AcceptanceSession::StopCaptureFeed() {
  if (!feed_) return;
  feed_->stop = true;
  if (feeder_.joinable()) feeder_.join();
  if (feed_->fd >= 0) close(feed_->fd);
  feed_->fd = -1;
}

void AcceptanceSession::FeedCapture(const std::vector<int16_t>& samples) {
  if (!feed_) return;
  std::lock_guard lock(feed_->lock);
  // A quarter second of silence goes ahead of every signal, so a read that races the take-back
  // still hears silence before the signal.
  feed_->queue.insert(feed_->queue.end(), kFeedLeadSamples, int16_t(0));
  feed_->queue.insert(feed_->queue.end(), samples.begin(), samples.end());
  feed_->queuedBytes += (kFeedLeadSamples + samples.size()) * 2;
  // Asks the feeder to take the pipe's silence back before it writes these samples.
  feed_->takeBackSilence = true;
}

bool AcceptanceSession::WaitCaptureTaken(std::chrono::milliseconds limit) const {
  if (!feed_) return false;
  // The program takes its input in real time: what is queued, and the pipe full of silence
  // ahead of it at worst, play before the bound begins to count.
  size_t samples = kFeedPipeBytes / 2;
  {
    std::lock_guard lock(feed_->lock);
    samples += feed_->queue.size();
  }
  limit += AudioTime(samples);
  return WaitFor(
      [&] {
        int waiting = 0;
        std::lock_guard lock(feed_->lock);
        // Done once every queued byte is in the pipe and the program has read past the last of
        // them: with 100000 written, 4000 still waiting and a signal end of 95000, 96000 bytes
        // have been read, which is enough.
        if (feed_->queuedWritten < feed_->queuedBytes || ioctl(feed_->fd, FIONREAD, &waiting) != 0)
          return false;
        return feed_->written - uint64_t(waiting) >= feed_->signalEnd;
      },
      limit);
}

void AcceptanceSession::CaptureFeed() {
  FeedState& f = *feed_;
  std::string pending;  // bytes on their way into the pipe
  bool pendingQueued = false;
  while (!f.stop) {
    pollfd p{f.fd, POLLOUT, 0};
    // Waits until the pipe can take data; a 50 ms timeout only sends the loop back to check
    // `stop`.
    if (poll(&p, 1, 50) <= 0) continue;
    std::lock_guard lock(f.lock);
    if (pending.empty()) {
      pendingQueued = !f.queue.empty();
      // The take-back happens only at a chunk boundary, so no half-written chunk is pulled back
      // out.
      if (pendingQueued && f.takeBackSilence) {
        f.takeBackSilence = false;
        int waiting = 0;
        // Only silence when every queued byte written has been read.
        if (ioctl(f.fd, FIONREAD, &waiting) == 0 && f.written - uint64_t(waiting) >= f.signalEnd) {
          char buf[4096];
          for (;;) {
            const ssize_t n = read(f.fd, buf, sizeof buf);
            if (n <= 0) break;
            f.written -= uint64_t(n);
          }
        }
      }
      const size_t samples =
          pendingQueued ? std::min(f.queue.size(), kFeedChunkBytes / 2) : kFeedChunkBytes / 2;
      pending.assign(samples * 2, '\0');
      if (pendingQueued) {
        for (size_t i = 0; i < samples; ++i) {
          const auto v = uint16_t(f.queue[i]);
          // Samples go in as little-endian 16-bit values.
          pending[2 * i] = char(v & 0xFF);
          pending[2 * i + 1] = char(v >> 8);
        }
        f.queue.erase(f.queue.begin(), f.queue.begin() + long(samples));
      }
    }
    const ssize_t n = write(f.fd, pending.data(), pending.size());
    // A partial write leaves the rest in `pending` for the next pass.
    if (n <= 0) continue;
    pending.erase(0, size_t(n));
    f.written += uint64_t(n);
    if (pendingQueued) {
      f.queuedWritten += uint64_t(n);
      // Moves the signal's end to cover each queued byte written; silence written afterwards does
      // not move it.
      f.signalEnd = f.written;
    }
  }
}

// ---------------------------------------------------------------- ending

bool AcceptanceSession::ClickCloseButton() {
  // openbox puts the close button at the right end of the title bar: a square as high as
  // the bar less its padding.
  const Rect frame = FrameGeometry();
  const Rect client = Geometry();
  // The title bar's height is the gap between the frame's top and the client's top: with a frame
  // at y 8 and a client at y 30 it is 22, so the click lands 11 pixels down and 13 pixels in from
  // the frame's right edge.
  const int titleHeight = client.y - frame.y;
  if (titleHeight <= 0) return false;
  const int x = frame.x + frame.width - titleHeight / 2 - 2;
  const int y = frame.y + titleHeight / 2;
  return XdoTool({"mousemove", "--sync", std::to_string(x), std::to_string(y), "click", "1"});
}

std::optional<bool> AcceptanceSession::RigKeyed() const {
  if (!rig_) return std::nullopt;
  TcpLineSocket link;
  if (!link.Connect("127.0.0.1", rigPort_, kHangLimit)) return std::nullopt;
  std::string line;
  // Sends `t` and reads one reply line; a reply starting with 1 means keyed, 0 means not keyed,
  // and anything else or any connection failure gives no value.
  if (!link.WriteAll("t\n", kHangLimit) || !link.ReadLine(line, kHangLimit)) return std::nullopt;
  if (line.empty() || (line[0] != '0' && line[0] != '1')) return std::nullopt;
  return line[0] == '1';
}

bool AcceptanceSession::WaitRigKeyed(bool keyed, std::chrono::milliseconds limit) const {
  // No value never equals a bool, so with no rig or no answer this waits out `limit` and returns
  // false.
  return WaitFor([&] { return RigKeyed() == keyed; }, limit);
}

bool AcceptanceSession::WaitEngineStarted(std::chrono::milliseconds limit) const {
  // The program's copy of its capture input growing past zero samples is the sign that its audio
  // engine runs.
  return WaitFor([&] { return CapturedSamples() > 0; }, limit);
}

bool AcceptanceSession::Terminate() {
  // Signals only the program itself, not its group; WaitExit then collects its status.
  return program_ > 0 && kill(program_, SIGTERM) == 0;
}

int AcceptanceSession::WaitExit(std::chrono::milliseconds limit) {
  // After the program has been reaped, further calls return the saved status.
  if (program_ <= 0) return exitStatus_;
  int status = 0;
  const bool ended = WaitFor([&] { return waitpid(program_, &status, WNOHANG) == program_; }, limit);
  if (!ended) {
    // A program that does not end in time is killed with its group and reports -1.
    EndGroup(program_, 1s);
    exitStatus_ = -1;
    return -1;
  }
  kill(-program_, SIGKILL);  // anything it left in its group
  program_ = -1;
  window_.clear();
  // An exit by a signal reports -1, as in Run.
  exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return exitStatus_;
}

// ---------------------------------------------------------------- audio

std::vector<int16_t> ReadWavSamples(const fs::path& wav) {
  const std::string b = Slurp(wav);
  std::vector<int16_t> s;
  // Anything without the RIFF and WAVE tags gives no samples.
  if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return s;
  auto le32 = [&](size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
  };
  // Walks the chunks after the 12-byte header, each an 8-byte id and size followed by data padded
  // to an even length, until it reaches "data".
  for (size_t at = 12; at + 8 <= b.size();) {
    const uint32_t size = le32(at + 4);
    if (b.compare(at, 4, "data") == 0) {
      // A data chunk cut short by the file's end is truncated: a size of 10 with 6 bytes left
      // gives 3 samples. The samples are taken as 16-bit with no check of the format chunk.
      const size_t n = std::min<size_t>(size, b.size() - at - 8) / 2;
      s.resize(n);
      std::memcpy(s.data(), b.data() + at + 8, n * 2);
      return s;
    }
    at += 8 + size + (size & 1);
  }
  return s;
}

std::vector<int16_t> MinimodemRtty(const std::string& text) {
  // RTTY with a 1785 Hz mark and a 1615 Hz space.
  return MinimodemRttyOn(text, 1785, 1615);
}

std::vector<int16_t> MinimodemRttyOn(const std::string& text, int markHz, int spaceHz) {
  const std::string wav = test::TempPath("minimodem_rtty.wav");
  // minimodem writes a WAV file at the session's sample rate; a non-zero exit gives no samples,
  // and the file is removed either way.
  const test::ToolResult r = test::RunTool("printf '%s' " + ShellQuote(text) + " | minimodem --tx rtty -R " +
                                           std::to_string(kSampleRate) + " -M " + std::to_string(markHz) +
                                           " -S " + std::to_string(spaceHz) + " -f " + ShellQuote(wav));
  std::vector<int16_t> s = r.exitCode == 0 ? ReadWavSamples(wav) : std::vector<int16_t>{};
  std::remove(wav.c_str());
  return s;
}

std::optional<std::string> DecodeWithVestrel(const std::vector<int16_t>& samples, const std::string& mode,
                                             const std::vector<std::string>& extraArgs) {
  const std::string tool = test::BenchToolPath("vestrel-decode");
  // No value when the decode tool was not built.
  if (tool.empty()) return std::nullopt;
  const std::string raw = test::TempPath("acceptance_decode.raw");
  test::WriteRawSamples(raw, samples);
  std::string cmd = ShellQuote(tool);
  cmd += " --mode ";
  cmd += ShellQuote(mode);
  for (const std::string& a : extraArgs) {
    cmd += ' ';
    cmd += ShellQuote(a);
  }
  const test::ToolResult r = test::RunTool(cmd, raw);
  std::remove(raw.c_str());
  // The tool's output comes back whatever its exit code.
  return r.out;
}

Screenshot WaitReceivePane(const AcceptanceSession& session, int minWidth, int minHeight, Rect& pane) {
  Screenshot shot;
  pane = {};
  // Uses WaitFor's default limit; on timeout the last screenshot comes back and `pane` holds
  // whatever was last found, which may be empty.
  AcceptanceSession::WaitFor([&] {
    shot = session.WindowShot();
    pane = FindReceivePane(shot);
    return pane.height > minHeight && pane.width > minWidth;
  });
  return shot;
}

// Uppercases, turns each run of spaces, CRs and LFs into one space and drops spaces at both ends:
// "cq de\r\n x" gives "CQ DE X".
std::string RttyPlain(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == ' ' || c == '\r' || c == '\n') {
      if (!out.empty() && out.back() != ' ') out.push_back(' ');
    } else {
      out.push_back(char(std::toupper(static_cast<unsigned char>(c))));
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string HeardRtty(const AcceptanceSession& session, size_t from) {
  const std::optional<std::string> text = DecodeWithVestrel(session.Playback(from), "RTTY");
  // A fixed message stands in for the text when the tool is missing, so the comparison fails with
  // a readable reason.
  return text ? RttyPlain(*text) : std::string("(vestrel-decode is not built)");
}

// Keeps from `margin` samples before the first sample louder than `threshold` to `margin` samples
// after the last: with threshold 100, margin 2 and samples 0,0,0,500,0,0,0,0, samples 1 to 5
// remain. All-quiet input gives an empty vector.
std::vector<int16_t> TrimSilence(const std::vector<int16_t>& samples, int threshold, size_t margin) {
  auto loud = [&](int16_t v) { return std::abs(int(v)) > threshold; };
  const auto first = std::find_if(samples.begin(), samples.end(), loud);
  if (first == samples.end()) return {};
  const auto last = std::find_if(samples.rbegin(), samples.rend(), loud).base();
  const size_t from = size_t(first - samples.begin()), to = size_t(last - samples.begin());
  return std::vector<int16_t>(samples.begin() + long(from > margin ? from - margin : 0),
                              samples.begin() + long(std::min(samples.size(), to + margin)));
}

std::string MissingForAcceptance() {
#ifndef NDEBUG
  return "the program keeps up with a real-time sound card only in the optimised build";
#else
  if (!fs::exists(kProgram)) return kProgram + " is not built";
  // Each of these is run by StartWorld or by the acting and seeing methods; the first one missing
  // is named.
  for (const char* tool : {"Xvfb", "openbox", "dbus-daemon", "xdotool", "xprop", "xwininfo"}) {
    if (!test::HaveProgram(tool)) return std::string(tool) + " is not installed";
  }
  return "";
#endif
}

}  // namespace vestrel::acceptance
