// PosixWakePipe: a non-blocking pipe whose read end a poll watches beside a
// stream or standard input, so that a byte written to it (by the signal
// handler, or by wakeKeyWait from another thread) ends the poll. A host
// without one (pipe2 failed) waits in slices only. Made by the host and
// shared by its parts; wake and drain may be called from any thread, and
// wake from a signal handler through the write end.
#pragma once

namespace kelpod3 {

class PosixWakePipe {
 public:
  PosixWakePipe();
  ~PosixWakePipe();
  PosixWakePipe(const PosixWakePipe&) = delete;
  PosixWakePipe& operator=(const PosixWakePipe&) = delete;

  // -1 when there is no pipe.
  int readEnd() const { return read_; }
  int writeEnd() const { return write_; }
  void wake();
  // Reads every byte written so far.
  void drain();

 private:
  int read_ = -1;
  int write_ = -1;
};

}  // namespace kelpod3
