// ctest-labels: unit tsan
#include "platform/tcp_line_socket.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <string>

#include "support/hang_limit.h"
#include "support/loopback_listener.h"

namespace vestrel {
namespace {

using namespace std::chrono_literals;

// A loopback listener and the server end of one accepted connection.
class TcpLineSocketTest : public ::testing::Test {
 protected:
  // The listener's port comes back through `port`, and 0 means it could not listen. Connect runs
  // before accept: the kernel queues the connection, so accept on this same thread returns at once
  // instead of blocking.
  void SetUp() override {
    uint16_t port = 0;
    listen_ = test::LoopbackListener(port);
    ASSERT_NE(port, 0);
    ASSERT_TRUE(client_.Connect("127.0.0.1", port, test::kHangLimit));
    server_ = accept(listen_, nullptr, nullptr);
    ASSERT_GE(server_, 0);
  }
  // Tests that close the server end themselves set server_ to -1, so it is not closed a second
  // time here.
  void TearDown() override {
    if (server_ >= 0) close(server_);
    close(listen_);
  }
  // The whole string must go out in one send call. The peer may still see two calls' bytes merged,
  // which is what the test above relies on.
  void Send(const std::string& s) { ASSERT_EQ(send(server_, s.data(), s.size(), 0), ssize_t(s.size())); }

  int listen_ = -1;
  int server_ = -1;
  TcpLineSocket client_;
};

// A line split over two sends comes back whole, "\r\n" comes back without the "\r", and two "\n"
// in a row give an empty line. A tail with no end, such as "last", is kept buffered: the read
// times out, and the tail is joined to whatever bytes arrive next.
TEST_F(TcpLineSocketTest, LinesAcrossChunksWithoutTheirEnds) {
  Send("Frequency: 14");
  Send("070000\r\nRPRT 0\n\nlast");
  std::string line;
  ASSERT_TRUE(client_.ReadLine(line, test::kHangLimit));
  EXPECT_EQ(line, "Frequency: 14070000");
  ASSERT_TRUE(client_.ReadLine(line, test::kHangLimit));
  EXPECT_EQ(line, "RPRT 0");
  ASSERT_TRUE(client_.ReadLine(line, test::kHangLimit));
  EXPECT_EQ(line, "");
  EXPECT_FALSE(client_.ReadLine(line, 50ms));  // "last" has no end yet
  Send("\n");
  ASSERT_TRUE(client_.ReadLine(line, test::kHangLimit));
  EXPECT_EQ(line, "last");

  // Writing goes the other way: the server end receives exactly the 3 bytes.
  ASSERT_TRUE(client_.WriteAll("+f\n", test::kHangLimit));
  char buf[8] = {};
  EXPECT_EQ(recv(server_, buf, sizeof buf, 0), 3);
  EXPECT_EQ(std::string(buf), "+f\n");
}

// Ten bytes past kMaxLine with no end make the read fail within 2 s. After Close, every call fails
// quickly and the socket reports it is closed.
TEST_F(TcpLineSocketTest, EndOfStreamAndOverlongLinesFail) {
  Send(std::string(TcpLineSocket::kMaxLine + 10, 'x'));
  std::string line;
  EXPECT_FALSE(client_.ReadLine(line, 2s));
  close(server_);
  server_ = -1;
  client_.Close();
  EXPECT_FALSE(client_.IsOpen());
  EXPECT_FALSE(client_.ReadLine(line, 10ms));
  EXPECT_FALSE(client_.WriteAll("x\n", 10ms));
}

// One MiB is more than the socket buffers take, so writing to the closed peer must fail. The
// process only lives to see that false if no SIGPIPE is raised.
TEST_F(TcpLineSocketTest, PeerClosingEndsTheRead) {
  close(server_);
  server_ = -1;
  std::string line;
  EXPECT_FALSE(client_.ReadLine(line, 2s));
  EXPECT_FALSE(client_.WriteAll(std::string(1 << 20, 'y'), 2s));  // no SIGPIPE either
}

// After Interrupt, a line that is already waiting is not handed out.
TEST_F(TcpLineSocketTest, InterruptedSocketRefusesEveryCall) {
  Send("waiting line\n");
  client_.Interrupt();
  std::string line;
  EXPECT_FALSE(client_.ReadLine(line, 2s));
  EXPECT_FALSE(client_.WriteAll("x\n", 2s));
  EXPECT_FALSE(client_.Connect("127.0.0.1", 1, 100ms));
}

// The shutdown path: a read that would outwait the test returns once another thread interrupts.
TEST_F(TcpLineSocketTest, InterruptWakesABlockedReadOnAnotherThread) {
  // The read gets twice the hang limit, so within the wait below only Interrupt can end it.
  auto read = std::async(std::launch::async, [this] {
    std::string line;
    return client_.ReadLine(line, 2 * test::kHangLimit);
  });
  EXPECT_EQ(read.wait_for(100ms), std::future_status::timeout);  // nothing sent: it waits
  client_.Interrupt();
  ASSERT_EQ(read.wait_for(test::kHangLimit), std::future_status::ready);
  EXPECT_FALSE(read.get());
}

// Names go through the bounded lookup; the same socket resolves again after a failure.
TEST(TcpLineSocketConnectTest, NamesResolveAndReconnect) {
  // One socket connects by name, then fails on a name under .invalid, which never resolves, three
  // times in a row. The listener never accepts; the connections wait in its backlog.
  uint16_t port = 0;
  const int listener = test::LoopbackListener(port);
  ASSERT_NE(port, 0);
  TcpLineSocket s;
  for (int round = 0; round < 3; ++round) {
    EXPECT_TRUE(s.Connect("localhost", port, test::kHangLimit)) << round;
    EXPECT_FALSE(s.Connect("no-such-host.invalid", 4532, 500ms)) << round;
  }
  close(listener);
}

// Neither a refused connection nor an unknown host leaves the socket open.
TEST(TcpLineSocketConnectTest, RefusedAndUnknownHosts) {
  TcpLineSocket s;
  EXPECT_FALSE(s.Connect("127.0.0.1", 1, 500ms));  // nothing listens on port 1
  EXPECT_FALSE(s.Connect("no-such-host.invalid", 4532, 500ms));
  EXPECT_FALSE(s.IsOpen());
}

}  // namespace
}  // namespace vestrel
