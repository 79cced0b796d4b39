/*
 * Starts and watches test daemons for the rig tests. FreeLoopbackPort picks a port, StartRigctld
 * launches rigctld on it and waits with Eventually until the daemon accepts a connection, and
 * LinkProxy relays bytes between clients and that daemon on its own thread, so a test can cut and
 * restore the link while the daemon keeps running. The proxy's flags are atomics that the test's
 * thread writes and the relay thread reads once per round.
 */
#include "support/rigctld_daemon.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "platform/tcp_line_socket.h"
#include "support/loopback_listener.h"
#include "support/tool_runner.h"

namespace vestrel::test {

using namespace std::chrono_literals;

// done is checked before the deadline, so it runs at least once even with a zero limit, and an
// early success returns without sleeping.
bool Eventually(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// Binding to port zero (a{} leaves it zero) lets the kernel pick a free port, which getsockname
// then reads. Closing the socket frees the port, so another process may take it before the caller
// binds. Returns zero when bind or getsockname fails.
uint16_t FreeLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  uint16_t port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  close(fd);
  return port;
}

std::unique_ptr<ChildProcess> StartRigctld(uint16_t port, bool vfoMode, bool pttByCat) {
  std::vector<std::string> argv = {"rigctld", "-m", "1", "-T", "127.0.0.1", "-t", std::to_string(port)};
  if (pttByCat) argv.insert(argv.end(), {"-P", "RIG"});
  if (vfoMode) argv.push_back("--vfo");
  auto daemon = std::make_unique<ChildProcess>(argv);
  if (!daemon->Started()) return nullptr;
  // Another daemon may have taken the port meanwhile: then ours ends (unable to listen), and
  // the probe may reach the other one.
  auto ended = [&daemon] {
    // The state letter follows the command name's closing parenthesis and a space, as in "1234
    // (rigctld) S". rfind copes with a name that holds ')'. 'Z' means the child has exited and
    // awaits reaping, and an unreadable or short file counts as ended too.
    const std::string stat = ReadWholeFile("/proc/" + std::to_string(daemon->Pid()) + "/stat");
    const size_t end = stat.rfind(')');
    return end == std::string::npos || end + 2 >= stat.size() || stat[end + 2] == 'Z';
  };
  // Each attempt opens a fresh socket with a 200 ms connect. ended() is checked first, so the wait
  // stops once our daemon has died.
  const bool up = Eventually([&] {
    TcpLineSocket probe;
    return ended() || probe.Connect("127.0.0.1", port, 200ms);
  });
  // ended() is checked again because a connect that succeeded may have reached the other daemon
  // while ours exited.
  return up && !ended() ? std::move(daemon) : nullptr;
}

LinkProxy::LinkProxy(uint16_t daemonPort) : daemonPort_(daemonPort) {
  // Serve polls listen_, so the listener is made before the thread starts.
  listen_ = LoopbackListener(port_);
  thread_ = std::thread([this] { Serve(); });
}

// Serve reads stop_ once per round and each poll waits at most 20 ms, so the join returns soon.
// listen_ is closed only after the thread no longer uses it.
LinkProxy::~LinkProxy() {
  stop_ = true;
  thread_.join();
  close(listen_);
}

void LinkProxy::Serve() {
  // Pairs of descriptors: the client's and the daemon's side of one connection.
  std::vector<std::pair<int, int>> links;
  auto drop = [](std::pair<int, int>& l) {
    close(l.first);
    close(l.second);
    l = {-1, -1};
  };
  while (!stop_) {
    // While cut, every open link is closed at the start of each round, so no data passes until
    // Restore.
    if (cut_) {
      for (auto& l : links) drop(l);
      links.clear();
    }
    std::vector<pollfd> fds{{listen_, POLLIN, 0}};
    for (const auto& l : links) {
      fds.push_back({l.first, POLLIN, 0});
      fds.push_back({l.second, POLLIN, 0});
    }
    // A timeout or failed poll starts the next round, which is also where stop_ and cut_ are read
    // again.
    if (poll(fds.data(), fds.size(), 20) <= 0) continue;
    const size_t polled = links.size();  // a link accepted below has no entry in fds yet
    if (fds[0].revents & POLLIN) {
      const int client = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client >= 0) {
        const int daemon = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(daemonPort_);
        // A connection accepted during a cut is closed at once, so the client sees the link as
        // down.
        if (cut_ || connect(daemon, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
          close(client);
          close(daemon);
        } else {
          links.emplace_back(client, daemon);
        }
      }
    }
    for (size_t i = 0; i < polled; ++i) {
      for (int side = 0; side < 2; ++side) {
        // fds holds the listener at index zero, then each link's client and daemon descriptors.
        // For link 2, daemon side, the index is 1 + 4 + 1 = 6.
        const pollfd& p = fds[1 + 2 * i + side];
        // A link dropped while its client side was handled is skipped for its daemon side.
        if (p.revents == 0 || links[i].first < 0) continue;
        const int from = side == 0 ? links[i].first : links[i].second;
        const int to = side == 0 ? links[i].second : links[i].first;
        char buf[4096];
        const ssize_t n = recv(from, buf, sizeof buf, 0);
        // End of stream, a receive error or a short send drops both sides. MSG_NOSIGNAL makes a
        // write to a closed peer fail with an error instead of raising SIGPIPE.
        if (n <= 0 || send(to, buf, static_cast<size_t>(n), MSG_NOSIGNAL) != n) drop(links[i]);
      }
    }
    // Dropped links are removed only here, so during the loop above the indices into fds stay
    // matched to links.
    std::erase_if(links, [](const auto& l) { return l.first < 0; });
  }
  for (auto& l : links) drop(l);
}

}  // namespace vestrel::test
