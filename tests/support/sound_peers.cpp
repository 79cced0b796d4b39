/*
 * Builds a private sound and display world for tests against real modem programs, and drives two
 * such programs in it. PrivateSoundWorld runs its own PulseAudio daemon on a socket in a temporary
 * folder, with a sink rx whose monitor is the default source, a default sink tx, and an Xvfb
 * display. Play feeds raw audio into rx, and recording captures tx.monitor. FldigiPeer starts
 * fldigi in its own network namespace and talks to it by XML-RPC through a Python script run in
 * that namespace. Psk31lxPeer runs psk31lx inside a tmux server and reads its screen. Both peers
 * return early unless the world is ready.
 */
#include "support/sound_peers.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/tool_runner.h"

namespace vestrel::test {

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;

// Returns false when the file could not be opened or written.
bool WriteFile(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary);
  f << text;
  return static_cast<bool>(f);
}

// One XML-RPC call to fldigi: argv[1] the method, the rest typed arguments. Prints "1" and the
// result, or "0" and the fault.
constexpr const char* kRpcScript = R"(
import sys, xmlrpc.client
def arg(a):
    if a.startswith('i:'): return int(a[2:])
    if a.startswith('b:'): return a[2:] not in ('0', 'false')
    return a
try:
    f = xmlrpc.client.ServerProxy('http://127.0.0.1:7362')
    for part in sys.argv[1].split('.'): f = getattr(f, part)
    r = f(*[arg(a) for a in sys.argv[2:]])
    if isinstance(r, xmlrpc.client.Binary): r = r.data.decode('latin-1')
    sys.stdout.buffer.write(b'1' + str(r).encode('latin-1', 'replace'))
except Exception as e:
    sys.stdout.buffer.write(b'0' + str(e).encode('latin-1', 'replace'))
)";

}  // namespace

PrivateSoundWorld::PrivateSoundWorld() {
  std::string templ = testing::TempDir() + "vestrel_sound_XXXXXX";
  // mkdtemp replaces the trailing XXXXXX in place, which is why the string's own buffer is passed.
  if (mkdtemp(templ.data()) == nullptr) {
    error_ = "no temporary directory";
    return;
  }
  dir_ = templ;
  fs::create_directories(dir_ + "/home");
  fs::create_directories(dir_ + "/run");
  const std::string script = dir_ + "/default.pa";
  // The native protocol socket sits in the private folder with anonymous access. A program
  // recording from the default source hears what Play sends into rx, and what it plays into the
  // default sink can be recorded from tx.monitor.
  WriteFile(script, "load-module module-native-protocol-unix auth-anonymous=1 socket=" + dir_ +
                        "/pulse.sock\n"
                        "load-module module-null-sink sink_name=rx\n"
                        "load-module module-null-sink sink_name=tx\n"
                        "set-default-sink tx\n"
                        "set-default-source rx.monitor\n");
  // HOME and XDG_RUNTIME_DIR point into the folder so this daemon stays apart from any user
  // daemon. -n skips the default script so only ours loads, and exit-idle-time=-1 keeps the daemon
  // running while no client is connected.
  pulse_ = std::make_unique<ChildProcess>(std::vector<std::string>{
      "env", "HOME=" + dir_ + "/home", "XDG_RUNTIME_DIR=" + dir_ + "/run", "pulseaudio", "-n", "-F", script,
      "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "--disallow-exit=yes"});
  // The daemon counts as up once pactl gets an answer over the private socket, polled for at most
  // kHangLimit.
  const bool up =
      pulse_->Started() && WaitFor(
                               [&] {
                                 return RunProgram({"pactl", "-s", PulseServer(), "info"}).status == 0;
                               },
                               kHangLimit);
  if (!up) {
    error_ = "the private PulseAudio daemon did not start";
    return;
  }
  // With -displayfd 1, Xvfb writes its display number to its output once it accepts connections,
  // so reading that number also waits for Xvfb to be up.
  xvfb_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{"Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1024x768x24"},
      true);
  std::string number = xvfb_->ReadSome(kHangLimit);
  while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
  if (number.empty()) {
    error_ = "Xvfb did not start";
    return;
  }
  // For example, the output "42\n" gives the display ":42".
  display_ = ":" + number;
}

// The recorder and Xvfb go before the sound daemon, and the folder goes last. The error_code
// overload keeps a failed removal from throwing out of the destructor.
PrivateSoundWorld::~PrivateSoundWorld() {
  recorder_.reset();
  xvfb_.reset();
  pulse_.reset();
  if (!dir_.empty()) {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
}

std::vector<std::string> PrivateSoundWorld::Environment() const {
  return {"HOME=" + dir_ + "/home", "XDG_RUNTIME_DIR=" + dir_ + "/run", "PULSE_SERVER=" + PulseServer(),
          "DISPLAY=" + display_};
}

bool PrivateSoundWorld::Play(const std::string& rawPath, int rate) {
  const auto bytes = fs::file_size(rawPath);
  // It plays in real time: the recording's length, and a guard against a hang.
  const auto limit = kHangLimit + seconds(bytes / 2 / static_cast<uintmax_t>(rate));
  return RunProgram({"paplay", "-s", PulseServer(), "--raw", "--rate=" + std::to_string(rate),
                     "--format=s16le", "--channels=1", "-d", "rx", rawPath},
                    limit)
             .status == 0;
}

bool PrivateSoundWorld::StartRecording(const std::string& rawPath, int rate) {
  // Records in the same raw format that Play uses. A recorder already running is replaced, and its
  // process object is dropped.
  recorder_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{"parec", "-s", PulseServer(), "-d", "tx.monitor", "--raw",
                               "--rate=" + std::to_string(rate), "--format=s16le", "--channels=1", rawPath});
  return recorder_->Started();
}

void PrivateSoundWorld::StopRecording() {
  recorder_.reset();
}

FldigiPeer::FldigiPeer(PrivateSoundWorld& world) : world_(world) {
  if (!world.Ready()) return;
  // fldigi gets its own config and home folders inside the world's folder, so they are removed
  // along with it.
  const std::string config = world.Dir() + "/fldigi";
  const std::string home = world.Dir() + "/fldigi-home";
  fs::create_directories(config);
  fs::create_directories(home);
  // Without a settings file fldigi opens its first-run wizard and never starts its server.
  WriteFile(config + "/fldigi_def.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<FLDIGI_DEFS>\n"
            "<AUDIOIO>2</AUDIOIO>\n<PULSESERVER>" +
                world.PulseServer() +
                "</PULSESERVER>\n"
                "<MYCALL>N0CALL</MYCALL>\n<SAVECONFIG>0</SAVECONFIG>\n<CONFIRMEXIT>0</CONFIRMEXIT>\n"
                "</FLDIGI_DEFS>\n");
  // env gives fldigi the world's environment, so it uses the private sound server and display.
  std::vector<std::string> argv = {"env"};
  for (const std::string& e : world.Environment()) argv.push_back(e);
  // A user who is not root may still have a network namespace inside a user namespace.
  argv.push_back("unshare");
  if (geteuid() != 0) argv.push_back("--map-root-user");
  // --net gives fldigi a network namespace of its own, so its XML-RPC port cannot clash with
  // another fldigi or the host's. Loopback starts down in a new namespace, hence ip link set lo up
  // before the exec.
  argv.insert(argv.end(),
              {"--net", "sh", "-c",
               "ip link set lo up && exec fldigi --config-dir '" + config + "' --home-dir '" + home + "'"});
  process_ = std::make_unique<ChildProcess>(argv);
  // The peer is ready once fldigi.version answers within kHangLimit. Each attempt is one run of
  // the script.
  ready_ = process_->Started() && WaitFor(
                                      [&] {
                                        bool answered = false;
                                        Call("fldigi.version", {}, &answered);
                                        return answered;
                                      },
                                      kHangLimit);
}

FldigiPeer::~FldigiPeer() = default;

std::string FldigiPeer::Call(const std::string& method, const std::vector<std::string>& args, bool* ok) {
  if (ok) *ok = false;
  if (!process_ || !process_->Started()) return {};
  // env, unshare and sh each exec the next program, so the child's pid is fldigi's own, and its
  // ns/net is the namespace fldigi listens in. The script runs there so that it can reach
  // 127.0.0.1.
  std::vector<std::string> argv = {"nsenter",  "--net=/proc/" + std::to_string(process_->Pid()) + "/ns/net",
                                   "python3",  "-c",
                                   kRpcScript, method};
  argv.insert(argv.end(), args.begin(), args.end());
  const RunResult r = RunProgram(argv);
  // If the script failed to run or printed nothing, ok stays false.
  if (r.status != 0 || r.out.empty()) return {};
  if (ok) *ok = r.out[0] == '1';
  // The first character separates success ('1') from fault ('0'). A fault returns empty with ok
  // false, while a successful empty result returns empty with ok true.
  return r.out[0] == '1' ? r.out.substr(1) : std::string();
}

bool FldigiPeer::SetUp(const std::string& mode, int carrierHz) {
  // Every call runs even after one fails. The "i:" prefix makes the script pass an integer, and
  // "b:0" passes a false boolean.
  bool ok = true, each = false;
  for (auto [method, args] : std::vector<std::pair<std::string, std::vector<std::string>>>{
           {"modem.set_by_name", {mode}},
           {"modem.set_carrier", {"i:" + std::to_string(carrierHz)}},
           {"main.set_afc", {"b:0"}},
           {"main.set_squelch", {"b:0"}},
           {"text.clear_rx", {}},
           {"text.clear_tx", {}}}) {
    Call(method, args, &each);
    ok = ok && each;
  }
  return ok;
}

bool FldigiPeer::Transmit(const std::string& text, std::chrono::seconds limit) {
  bool ok = false;
  // "^r" at the end of the text returns to receive once it has been sent.
  Call("text.add_tx", {text + "^r"}, &ok);
  if (!ok) return false;
  Call("main.tx", {}, &ok);
  if (!ok) return false;
  // The state is read every 500 ms until the limit passes.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  bool sending = false;
  while (std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(milliseconds(500));
    const std::string state = Call("main.get_trx_state");
    if (state == "TX") sending = true;
    // Only RX after a seen TX counts as sent, so a state that is still RX before transmission
    // starts is not mistaken for the end.
    if (sending && state == "RX") return true;
  }
  return false;
}

Psk31lxPeer::Psk31lxPeer(PrivateSoundWorld& world, bool qpsk, int carrierHz) : world_(world) {
  if (!world.Ready()) return;
  const std::string home = world.Dir() + "/psk31lx";
  fs::create_directories(home);
  // The tmux socket in the world's folder keeps this server apart from any other tmux server.
  socket_ = world.Dir() + "/tmux.sock";
  // Its settings: the carrier, and no serial port for PTT.
  WriteFile(home + "/.psk31lx.ini",
            "CALL=\"N0CALL\"\nPTTDEV=\"/dev/null\"\nFREQ=" + std::to_string(carrierHz) + "\nLSB=0\nNET=1\n");
  // The trailing sleep keeps the pane open for 600 s after psk31lx exits, so its last screen can
  // still be captured.
  std::string command = "cd '" + home + "' && env HOME='" + home + "' PULSE_SERVER='" + world.PulseServer() +
                        "' psk31lx" + (qpsk ? " -q" : "") + "; sleep 600";
  // The tmux server in the foreground, as a child of the test's own: it goes with the test
  // (and its panes with it, on the hang-up) however the test ends.
  server_ = std::make_unique<ChildProcess>(std::vector<std::string>{"tmux", "-D", "-S", socket_});
  // tmux is only addressed once its socket file exists.
  const bool listening = server_->Started() && WaitFor([&] { return fs::exists(socket_); }, kHangLimit);
  if (!listening) return;
  // The command is quoted once more because Tmux passes its arguments through a shell. The 200 by
  // 50 pane gives psk31lx a fixed screen size.
  Tmux("new-session -d -s lx -x 200 -y 50 " + ShellQuote(command));
  ready_ =
      WaitFor([&] { return Tmux("capture-pane -p -t lx").find("Status") != std::string::npos; }, kHangLimit);
}

Psk31lxPeer::~Psk31lxPeer() {
  // kill-server ends the session and its panes along with the server.
  if (server_ && server_->Started()) Tmux("kill-server");
}

std::string Psk31lxPeer::Tmux(const std::string& args) const {
  // stderr is discarded, so a failed tmux command returns only what it printed on stdout, possibly
  // nothing. If popen fails, the result is empty too.
  const std::string cmd = "tmux -S '" + socket_ + "' " + args + " 2>/dev/null";
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    pclose(p);
  }
  return out;
}

std::string Psk31lxPeer::ReceivedText() const {
  // The received text is made of the rows after the one holding "Receive" and before the one
  // holding "Status". Trailing spaces are trimmed and the rows are joined with no separator, so a
  // line wrapped across rows reads whole again.
  std::istringstream screen(Tmux("capture-pane -p -t lx"));
  std::string line, text;
  bool inside = false;
  while (std::getline(screen, line)) {
    if (line.find("Status") != std::string::npos) break;
    if (inside) {
      while (!line.empty() && line.back() == ' ') line.pop_back();
      text += line;
    }
    // inside is set after the check above, so the "Receive" row itself is never taken.
    if (line.find("Receive") != std::string::npos) inside = true;
  }
  return text;
}

}  // namespace vestrel::test
