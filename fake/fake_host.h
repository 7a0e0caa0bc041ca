// FakeHost: an in-memory Host for the tests, made of parts a test reaches and
// sets up on their own: `files` (a file system with a call log) and
// `faultyFiles` (the faults injected into the calls of the run, over `files`),
// `terminal` (standard streams, keys, modes, captured output), `signals`,
// `clock` (the time, threads and waits; see FakeClock) and `environment`.
// The Host it is refers to the same parts, its file system to `faultyFiles`.
// Every method of the parts is safe to call from several threads; the
// terminal and the signals hold each call to the threads its contract allows
// (FakeThreadRules); the environment is set before the run.
#pragma once

#include "fake/fake_clock.h"
#include "fake/fake_environment.h"
#include "fake/fake_file_system.h"
#include "fake/fake_signals.h"
#include "fake/fake_terminal.h"
#include "fake/fault_injecting_file_system.h"
#include "host/host.h"

namespace kelpod3 {

// The parts, made before the Host that refers to them, in the order they
// need each other.
struct FakeHostParts {
  FakeClock clock;
  FakeSignals signals;
  FakeTerminal terminal{clock, signals};
  FakeFileSystem files{signals};
  FaultInjectingFileSystem faultyFiles{files};
  FakeEnvironment environment;
};

class FakeHost : private FakeHostParts, public Host {
 public:
  FakeHost() : Host{faultyFiles, terminal, signals, clock, environment} {}
  FakeHost(const FakeHost&) = delete;
  FakeHost& operator=(const FakeHost&) = delete;

  using FakeHostParts::clock;
  using FakeHostParts::environment;
  using FakeHostParts::faultyFiles;
  using FakeHostParts::files;
  using FakeHostParts::signals;
  using FakeHostParts::terminal;
};

}  // namespace kelpod3
