// ctest-labels: interop
// The window's messages on a private session bus (dbus-run-session), with dbus-send and
// dbus-monitor as the other programs.
#include "app/links/message_bus.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTest>
#include <cstdlib>
#include <filesystem>

#include "support/hang_limit.h"
#include "support/recording_form.h"

namespace vestrel {
namespace {

using test::Form;
using test::RecordingFormParts;

// Polls done every 25 ms through QTest::qWait, which keeps processing events, for at most
// kHangLimitMs/25 rounds; the final check means a condition met on the last round still passes.
bool WaitFor(const std::function<bool()>& done) {
  for (int i = 0; i < test::kHangLimitMs / 25 && !done(); ++i) QTest::qWait(25);
  return done();
}

void Send(const QStringList& args) {
  QProcess p;
  p.start(QStringLiteral("dbus-send"), QStringList{QStringLiteral("--session")} + args);
  // The window answers from this thread's event loop, so wait without blocking it.
  ASSERT_TRUE(WaitFor([&] { return p.state() == QProcess::NotRunning; }));
  // dbus-send's stderr goes into the failure message, so a refused call shows the bus's own
  // reason.
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

// --print-reply makes dbus-send wait for the window's answer, so Send returns only after the
// method has run.
void CallWindow(const char* method) {
  Send({QStringLiteral("--print-reply"), QStringLiteral("--dest=vestrel.Vestrel"), QStringLiteral("/vestrel/Window"),
        QStringLiteral("vestrel.Window.") + QString::fromLatin1(method)});
}

TEST(MessageBus, OtherProgramsReachTheWindowOnTheSessionBus) {
  // Without the marker, the test reruns its own binary, filtered to this test only, under
  // dbus-run-session, which gives the child a fresh session bus. The marker stops the child from
  // recursing, and the child's exit status becomes this run's result.
  if (std::getenv("VESTREL_PRIVATE_BUS") == nullptr) {
    if (std::system("command -v dbus-run-session > /dev/null 2>&1") != 0) GTEST_SKIP() << "no dbus-run-session";
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string cmd = "VESTREL_PRIVATE_BUS=1 dbus-run-session -- '" + self +
                            "' --gtest_filter=MessageBus.OtherProgramsReachTheWindowOnTheSessionBus";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    return;
  }
  RecordingFormParts parts;
  Form f(parts, test::UniqueSemaphoreName("bus"), {}, nullptr, true);
  TRxForm& w = *f.form;
  EXPECT_EQ(w.messageBus(), nullptr);  // nothing is on the bus before the engine start
  // Twenty ticks start the engine, which creates the bus object and registers it.
  f.Ticks(20);
  ASSERT_NE(w.messageBus(), nullptr);
  ASSERT_TRUE(w.messageBus()->registered());

  CallWindow("TxOn");
  EXPECT_TRUE(WaitFor([&] { return parts.Has("SetTransmit 1"); }));
  CallWindow("TxOff");
  EXPECT_TRUE(WaitFor([&] { return parts.Has("SetTransmit 0"); }));
  CallWindow("PauseOn");
  EXPECT_TRUE(WaitFor([&] { return parts.Has("SetPause 1"); }));
  // The beacon is switched on first so that BeaconOff has something to switch off; turning it off
  // logs Notify 124.
  w.BeaconButtonClick();
  CallWindow("BeaconOff");
  EXPECT_TRUE(WaitFor([&] { return parts.Has("Notify 124"); }));
  EXPECT_FALSE(w.controls().BeaconOn);

  // A signal to /logger, member BRK_CW, carries two uint32 arguments, which should arrive as
  // LoggerCommand with both numbers in order.
  Send({QStringLiteral("--type=signal"), QStringLiteral("/logger"), QStringLiteral("vestrel.Messages.BRK_CW"),
        QStringLiteral("uint32:111"), QStringLiteral("uint32:7")});
  EXPECT_TRUE(WaitFor([&] { return parts.Has("LoggerCommand 111 7"); }));

  QProcess monitor;
  monitor.start(QStringLiteral("dbus-monitor"),
                {QStringLiteral("--session"),
                 QStringLiteral("type='signal',interface='vestrel.Messages',member='Tandel_Message'")});
  ASSERT_TRUE(monitor.waitForStarted(test::kHangLimitMs));
  QByteArray seen;
  // The monitor may start listening only after the first broadcasts: repeat until it hears one.
  EXPECT_TRUE(WaitFor([&] {
    // 0x01000063 is 16777315 in decimal, the form dbus-monitor prints for a uint32. Output
    // accumulates in seen across rounds because a line can arrive split over two reads.
    w.messageBus()->BroadcastTandelMessage(0x01000063, 0);
    seen += monitor.readAllStandardOutput();
    return seen.contains("uint32 16777315");
  }));
  // The monitor is killed and reaped so it does not outlive the test.
  monitor.kill();
  monitor.waitForFinished();

  w.ShutdownEngine();
  CallWindow("TxOn");  // after the shutdown nothing keys the transmitter
  // The wait gives a late handler time to act; the count stays at the one TxOn sent before the
  // shutdown.
  QTest::qWait(100);
  EXPECT_EQ(parts.Count("SetTransmit 1"), 1);
}

TEST(MessageBus, WithoutASessionBusTheProgramRunsOn) {
  // The address points at a socket path that does not exist, so the connection attempt fails.
  qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vestrel-no-bus");
  // The skip keeps this test out of the child run, whose private bus marker is set.
  if (std::getenv("VESTREL_PRIVATE_BUS") != nullptr) GTEST_SKIP() << "the session bus of this process is set";
  RecordingFormParts parts;
  Form f(parts, test::UniqueSemaphoreName("nobus"), {}, nullptr, true);
  f.Ticks(20);
  // The bus object exists even when registration fails, and the engine still starts.
  ASSERT_NE(f.form->messageBus(), nullptr);
  EXPECT_FALSE(f.form->messageBus()->registered());
  EXPECT_TRUE(f.form->controls().EngineStarted);
  f.form->messageBus()->BroadcastTandelMessage(99, 0);  // quietly nothing
}

}  // namespace
}  // namespace vestrel
