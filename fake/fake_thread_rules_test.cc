/*
 * Checks the thread rules by making host calls from the program's thread and from threads the fake
 * clock starts. The first test makes permitted calls in a row on one host and expects to get
 * through them. The second makes a forbidden call per case in a child process and matches what the
 * child printed before it ended. A duty stays with its thread while that thread lives, so the two
 * helpers differ in lifetime: `beside` joins its thread before it returns, `whileADutyThreadLives`
 * keeps the first thread alive during the second call.
 */
#include "fake/fake_thread_rules.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>

#include "fake/fake_host.h"

namespace kelpod3 {
namespace {

// Runs `call` on a thread beside the program, as the drawing and keyboard
// threads run.
void beside(FakeHost& host, const std::function<void()>& call) {
  // The join comes before the return, so a duty claimed by `call` is free again for the next
  // thread.
  host.clock.joinThread(host.clock.startThread(call).value);
}

// Runs `first` on a thread beside the program that then waits, and `second`
// on the program's thread while it does.
void whileADutyThreadLives(FakeHost& host, const std::function<void()>& first,
                           const std::function<void()>& second) {
  std::unique_ptr<Wakeup> done = host.clock.newWakeup();
  const ThreadHandle thread = host.clock
                                  .startThread([&] {
                                    // Runs before the wait, so that the duty it claims stays with
                                    // a live thread until the wake.
                                    first();
                                    done->wait(-1);
                                  })
                                  .value;
  // Has to come before `second`, which must find the duty taken: a key read on the program's
  // thread passes while the duty has no owner.
  host.clock.settle();
  second();
  // Wakes before the join: the wait has no time limit, so the join would not return otherwise.
  done->wake();
  host.clock.joinThread(thread);
}

// Every rule of host/terminal.h, host/signals.h and host/clock.h, each kept: the program's
// thread makes the program's calls and may read standard input while no
// keyboard thread does, one thread beside it reads keys, another follows the
// stops and draws, and any thread asks whether a signal is pending or wakes
// the key wait.
TEST(FakeThreadRules, CallsFromTheThreadsTheirContractAllowsPass) {
  FakeHost host;
  StreamWait wait;
  host.signals.watch();
  host.signals.watchStops();
  host.terminal.isTerminal(StdStream::Output);
  host.terminal.errorOnOutputTerminal();
  host.terminal.utf8Locale();
  host.terminal.enterKeyMode();
  host.terminal.writeOutput("a", 1, wait);
  host.terminal.writeErrorOutput("b", 1, wait);
  host.terminal.size();
  host.terminal.discardTypedKeys();
  host.signals.take();
  // The program's thread has number 0, which is also the mark for no owner, so this read leaves
  // the duty open to the thread started next.
  host.terminal.readKey(0);
  beside(host, [&] {
    host.terminal.readKey(0);
    host.terminal.inputEnded();
    host.signals.pending();
  });
  beside(host, [&] {
    host.signals.takeStop();
    host.signals.stopProcess();
    host.terminal.leaveKeyMode();
    host.terminal.resumeKeyMode();
    // Passes although the thread is beside the program, because it has read no key and so is not
    // the keyboard thread.
    host.terminal.writeOutput("c", 1, wait);
    host.terminal.size();
    host.terminal.wakeKeyWait();
  });
  host.terminal.restoreModes();
  host.signals.endBy(SIGTERM);
  // The "b" is absent because it went to the error output.
  EXPECT_EQ(host.terminal.output(), "ac");
}

// Each rule broken once: the call ends the test with a message naming it.
TEST(FakeThreadRulesDeathTest, ACallFromAThreadItsContractDoesNotAllowEndsTheTest) {
  // In this style the child runs the test again from its start up to the death statement, rather
  // than going on from a bare fork, which carries over just the forking thread.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    // Searched for as a regular expression in the child's error output, so the start of the
    // printed line is enough, and a special character such as a parenthesis would need escaping.
    std::string message;
    std::function<void(FakeHost&)> call;
  };
  StreamWait wait;
  const Case cases[] = {
      {"Signals::watch called from a thread beside the program",
       [](FakeHost& host) { beside(host, [&] { host.signals.watch(); }); }},
      {"Signals::take called from a thread beside the program",
       [](FakeHost& host) { beside(host, [&] { host.signals.take(); }); }},
      {"Signals::watchStops called from a thread beside the program",
       [](FakeHost& host) { beside(host, [&] { host.signals.watchStops(); }); }},
      {"Signals::endBy called from a thread beside the program",
       [](FakeHost& host) { beside(host, [&] { host.signals.endBy(SIGTERM); }); }},
      {"Terminal::enterKeyMode called from a thread beside the program",
       [](FakeHost& host) { beside(host, [&] { host.terminal.enterKeyMode(); }); }},
      {"Terminal::restoreModes called from a thread beside the program",
       [](FakeHost& host) { beside(host, [&] { host.terminal.restoreModes(); }); }},
      {"Terminal::isTerminal called from a thread beside the program",
       [](FakeHost& host) { beside(host, [&] { host.terminal.isTerminal(StdStream::Input); }); }},
      {"Terminal::writeErrorOutput called from a thread beside the program",
       [&wait](FakeHost& host) {
         beside(host, [&] { host.terminal.writeErrorOutput("x", 1, wait); });
       }},
      {"Terminal::discardTypedKeys called from a thread beside the program",
       [](FakeHost& host) { beside(host, [&] { host.terminal.discardTypedKeys(); }); }},
      {"Terminal::readKey called from the program's thread; its contract allows the one thread "
       "that reads standard input",
       [](FakeHost& host) {
         // The owner must still live here: once it had ended, the program's thread could take the
         // duty over and the read would pass.
         whileADutyThreadLives(
             host, [&] { host.terminal.readKey(0); }, [&] { host.terminal.readKey(0); });
       }},
      {"Terminal::inputEnded called from a thread beside the program; its contract allows the one "
       "thread that reads standard input",
       [](FakeHost& host) {
         // Two threads beside the program: say 1 owns the reading and 2 asks. 2 differs from the
         // owner, the owner is not 0 and is alive, so the call is refused.
         whileADutyThreadLives(
             host, [&] { host.terminal.readKey(0); },
             [&] { beside(host, [&] { host.terminal.inputEnded(); }); });
       }},
      {"Signals::takeStop called from the program's thread",
       [](FakeHost& host) { host.signals.takeStop(); }},
      {"Signals::stopProcess called from the program's thread",
       [](FakeHost& host) { host.signals.stopProcess(); }},
      {"Terminal::leaveKeyMode called from the program's thread",
       [](FakeHost& host) { host.terminal.leaveKeyMode(); }},
      {"Terminal::resumeKeyMode called from the program's thread",
       [](FakeHost& host) { host.terminal.resumeKeyMode(); }},
      {"Terminal::writeOutput called from a thread beside the program; its contract allows any "
       "thread but the keyboard thread",
       [&wait](FakeHost& host) {
         // The key read makes this the keyboard thread; without it the write would be allowed.
         beside(host, [&] {
           host.terminal.readKey(0);
           host.terminal.writeOutput("x", 1, wait);
         });
       }},
      {"Terminal::size called from a thread beside the program; its contract allows any thread "
       "but the keyboard thread",
       [](FakeHost& host) {
         beside(host, [&] {
           host.terminal.readKey(0);
           host.terminal.size();
         });
       }},
      {"Signals::takeStop called from a thread beside the program; its contract allows the one "
       "thread that follows the stops",
       [](FakeHost& host) {
         // Both calls come from beside the program, so it is the living owner that refuses the
         // second one, not the check that turns away the program's thread.
         whileADutyThreadLives(
             host, [&] { host.signals.takeStop(); },
             [&] { beside(host, [&] { host.signals.takeStop(); }); });
       }},
      {"Clock::joinThread called from a thread beside the program; its contract allows the "
       "thread that started it",
       [](FakeHost& host) {
         const ThreadHandle started = host.clock.startThread([] {}).value;
         beside(host, [&] { host.clock.joinThread(started); });
       }},
      {"Clock::joinThread of a thread joined already",
       [](FakeHost& host) {
         // The starting thread does both joins, so the first passes and the repeat is what ends
         // the test.
         const ThreadHandle started = host.clock.startThread([] {}).value;
         host.clock.joinThread(started);
         host.clock.joinThread(started);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // The host is made inside the statement, which runs in the child alone, so no case sees
    // threads or duties of another.
    EXPECT_DEATH(
        {
          FakeHost host;
          c.call(host);
        },
        c.message);
  }
}

}  // namespace
}  // namespace kelpod3
