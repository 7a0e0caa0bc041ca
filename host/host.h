// The host seam: every call the program makes to the operating system goes
// through a Host, which is its parts, one concern each: the files and
// directories, the terminal and the standard streams, the signals, the clock
// with the threads and wake-ups, and the environment as plain data. The
// parts pass plain data (host/host_types.h). The implementations live
// outside this folder: PosixHost (posix/), the real one, which only the
// program's composition root makes, and FakeHost (fake/) for the tests, where
// FaultInjectingFileSystem injects faults over either's file system.
#pragma once

#include "host/clock.h"
#include "host/environment.h"
#include "host/file_system.h"
#include "host/host_types.h"
#include "host/signals.h"
#include "host/stream_wait.h"
#include "host/terminal.h"

namespace kelpod3 {

struct Host {
  FileSystem& files;
  Terminal& terminal;
  Signals& signals;
  Clock& clock;
  const Environment& environment;
};

}  // namespace kelpod3
