#include "run/keyboard_watch.h"

#include <gtest/gtest.h>

#include <csignal>

#include "host/fake_host.h"
#include "screen/console.h"

namespace kelpod3 {
namespace {

class KeyboardWatchTest : public testing::Test {
 protected:
  FakeHost host;
  Console console{host};
  KeyboardWatch watch{host, console};
};

TEST_F(KeyboardWatchTest, OrdinaryKeysAreNoEvents) {
  watch.record('a');
  watch.record('\r');
  EXPECT_EQ(watch.takeEvents(), 0);
  EXPECT_FALSE(console.printerEcho());
}

TEST_F(KeyboardWatchTest, PrinterEchoKeyToggles) {
  watch.record(KeyboardWatch::kPrinterEchoKey);
  EXPECT_EQ(watch.takeEvents(), 0);
  EXPECT_TRUE(console.printerEcho());
  watch.record(KeyboardWatch::kPrinterEchoKey);
  watch.takeEvents();
  EXPECT_FALSE(console.printerEcho());
}

TEST_F(KeyboardWatchTest, PauseHoldsUntilAKeyOtherThanThePauseKey) {
  watch.record(KeyboardWatch::kPauseKey);
  int readsBeforeResume = 0;
  host.onTakeSignal([&] {
    if (++readsBeforeResume == 3) watch.record(KeyboardWatch::kPauseKey);
    if (readsBeforeResume == 5) watch.record('x');
    return 0;
  });
  EXPECT_EQ(watch.takeEvents(), 0);
  EXPECT_GE(readsBeforeResume, 5) << "the pause ended before the other key";
}

TEST_F(KeyboardWatchTest, BreakDuringAPauseEndsOnlyThePause) {
  watch.record(KeyboardWatch::kPauseKey);
  int calls = 0;
  host.onTakeSignal([&] { return ++calls == 2 ? SIGINT : 0; });
  EXPECT_EQ(watch.takeEvents(), 0);
  EXPECT_EQ(watch.takeEvents(), 0);
}

TEST_F(KeyboardWatchTest, TerminatingSignalsEndThePauseAndTheRun) {
  watch.record(KeyboardWatch::kPauseKey);
  int calls = 0;
  host.onTakeSignal([&] { return ++calls == 2 ? SIGTERM : 0; });
  EXPECT_EQ(watch.takeEvents(), SIGTERM);
}

TEST_F(KeyboardWatchTest, SignalsEndTheRunAtTheNextStatement) {
  host.raiseSignal(SIGINT);
  EXPECT_EQ(watch.takeEvents(), SIGINT);
  EXPECT_EQ(watch.takeEvents(), 0);
}

}  // namespace
}  // namespace kelpod3
