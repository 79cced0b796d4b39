// ctest-labels: integration
#include "io/exchange_library.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "io/zozariri/exchange_segment.h"
#include "support/child_process.h"
#include "support/hang_limit.h"

namespace vestrel {
namespace {

// The peer tool is found under the build directory, so the test needs a built tree rather than an
// installed one.
const std::string kPeer = std::string(VESTREL_BINARY_DIR) + "/io/zozariri/zozariri-peer";

// The peer tool run to its end.
test::RunResult RunPeer(const std::vector<std::string>& argv) {
  return test::RunProgram(argv, test::kHangLimit);
}

// The terminal side is this process, through the library; the other program is the peer
// tool, run as a process of its own.
class ExchangeLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id makes the prefix differ between test processes running at the same time.
    const std::string prefix = "vestrel-libtest-" + std::to_string(getpid());
    setenv("VESTREL_ZOZARIRI_PREFIX", prefix.c_str(), 1);
  }
  void TearDown() override {
    // The loop is inclusive at both ends, so every channel's segment is removed and a ring left
    // full by one test cannot feed the next.
    for (int ch = ExchangeSegment::kFirstChannel; ch <= ExchangeSegment::kLastChannel; ++ch)
      shm_unlink(ExchangeSegment::SegmentName(ch).c_str());
  }

  // Bytes the terminal gets, polling until `count` arrived or test::kHangLimit passed.
  static std::string GetBytes(ExchangeLibrary& lib, size_t count) {
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + test::kHangLimit;
    // On timeout the shorter string is returned, so the caller's EXPECT_EQ fails with what did
    // arrive instead of hanging.
    while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
      const int b = lib.Get();
      if (b < 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      // A value above 255 would be cut down by the char cast, so it is caught here first.
      EXPECT_LE(b, 255);
      got += static_cast<char>(b);
    }
    return got;
  }
};

TEST_F(ExchangeLibraryTest, SymbolsPassBothWaysBetweenProcesses) {
  ExchangeLibrary lib;
  ASSERT_TRUE(lib.Init(3));
  EXPECT_EQ(lib.Get(), -1);

  // Peer to terminal: text and the bytes that stand for negative codes.
  auto put = RunPeer({kPeer, "put", "3", "CQ DE\\xC0\\xDB\\x00!"});
  ASSERT_EQ(put.status, 0);
  // The explicit length of 9 keeps the embedded \x00 and the '!' after it, which a constructor
  // reading up to the first NUL would drop.
  EXPECT_EQ(GetBytes(lib, 9), std::string("CQ DE\xC0\xDB\x00!", 9));
  EXPECT_EQ(lib.Get(), -1);

  // Terminal to peer: a KISS-style frame with its negative markers.
  const int8_t frame[] = {-64, 0, 'A', -37, -36, 'B', -37, -35, -64};
  for (int8_t s : frame) lib.Put(s);
  auto get = RunPeer({kPeer, "get", "3"});
  ASSERT_EQ(get.status, 0);
  ASSERT_EQ(get.out.size(), sizeof frame);
  for (size_t i = 0; i < sizeof frame; ++i) EXPECT_EQ(static_cast<int8_t>(get.out[i]), frame[i]) << i;
}

TEST_F(ExchangeLibraryTest, ChannelsOutsideOneToNineAreRefused) {
  ExchangeLibrary lib;
  EXPECT_FALSE(lib.Init(0));
  EXPECT_FALSE(lib.Active());
  EXPECT_FALSE(lib.Init(10));
  EXPECT_FALSE(lib.Active());
  EXPECT_EQ(lib.Get(), -1);
  // The peer tool exits with status 2 for a channel outside the range that Init refuses.
  EXPECT_EQ(RunPeer({kPeer, "put", "0", "x"}).status, 2);
  EXPECT_EQ(RunPeer({kPeer, "get", "10"}).status, 2);
}

TEST_F(ExchangeLibraryTest, ReinitialisingSwitchesTheChannel) {
  ExchangeLibrary lib;
  ASSERT_TRUE(lib.Init(1));
  ASSERT_TRUE(lib.Init(2));
  ASSERT_EQ(RunPeer({kPeer, "put", "1", "one"}).status, 0);
  ASSERT_EQ(RunPeer({kPeer, "put", "2", "two"}).status, 0);
  // "one" sits unread on channel 1, because the second Init left the library reading only channel
  // 2.
  EXPECT_EQ(GetBytes(lib, 3), "two");
  EXPECT_EQ(lib.Get(), -1);
  lib.Put('z');
  EXPECT_EQ(RunPeer({kPeer, "get", "2"}).out, "z");
  EXPECT_EQ(RunPeer({kPeer, "get", "1"}).out, "");
}

TEST_F(ExchangeLibraryTest, FullRingDropsWhatDoesNotFit) {
  ExchangeLibrary lib;
  ASSERT_TRUE(lib.Init(4));
  const size_t n = ExchangeRing::kRingSize;
  // For example, i = 26 puts 'a' again; the 50 puts after the ring holds n bytes are dropped, so
  // the peer reads exactly the first n.
  for (size_t i = 0; i < n + 50; ++i) lib.Put(static_cast<int8_t>('a' + i % 26));
  const auto got = RunPeer({kPeer, "get", "4"});
  ASSERT_EQ(got.out.size(), n);
  for (size_t i = 0; i < n; ++i) ASSERT_EQ(got.out[i], static_cast<char>('a' + i % 26)) << i;

  // The peer's own put reports the drop.
  const std::string big(n + 1, 'q');
  // With n + 1 bytes, one does not fit, so the peer reports status 1 while n bytes still reach the
  // terminal.
  EXPECT_EQ(RunPeer({kPeer, "put", "4", big}).status, 1);
  EXPECT_EQ(GetBytes(lib, n), std::string(n, 'q'));
}

TEST_F(ExchangeLibraryTest, DeactivatedLinkNeitherPutsNorGets) {
  ExchangeLibrary lib;
  ASSERT_TRUE(lib.Init(5));
  ASSERT_EQ(RunPeer({kPeer, "put", "5", "w"}).status, 0);
  lib.Deactivate();
  EXPECT_EQ(lib.Get(), -1);
  lib.Put('v');
  EXPECT_EQ(RunPeer({kPeer, "get", "5"}).out, "");
  // The 'w' put before Deactivate is still waiting, so deactivating hid it without discarding it.
  ASSERT_TRUE(lib.Init(5));
  EXPECT_EQ(GetBytes(lib, 1), "w");
}

}  // namespace
}  // namespace vestrel
