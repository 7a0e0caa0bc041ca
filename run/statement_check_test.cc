#include "run/statement_check.h"

#include <gtest/gtest.h>

#include <csignal>

#include "fake/fake_host.h"
#include "screen/console.h"

namespace kelpod3 {
namespace {

// The fake's signals, counting the calls of take.
class CountedSignals : public FakeSignals {
 public:
  int take() override {
    ++takes;
    return FakeSignals::take();
  }
  int takes = 0;
};

// The check before every statement asks the signals part nothing while no
// signal came; a signal ends the run at the next statement, and one that
// came with it at the statement after.
TEST(StatementCheckTest, SignalsAreTakenOnlyOnceOneArrived) {
  FakeHost fake;
  CountedSignals signals;
  Host host{fake.faultyFiles, fake.terminal, signals, fake.clock, fake.environment};
  StreamWait wait;
  Console console{host, wait};
  ErrorTrap trap;
  KeyboardWatch keyboard{host, console};
  StatementCheck check{trap, keyboard};
  for (int statement = 0; statement < 1000; ++statement) check();
  EXPECT_EQ(signals.takes, 0);

  signals.watch();
  signals.raise(SIGTERM);
  signals.raise(SIGHUP);
  EXPECT_THROW(check(), BreakEnd);
  EXPECT_THROW(check(), BreakEnd);
  EXPECT_NO_THROW(check());
  EXPECT_EQ(signals.takes, 2);
}

}  // namespace
}  // namespace kelpod3
