// The outcome of every end of a run, decided in one place (decideEnd) from
// what happened: how the program ended, what the closing met (channels that
// could not be closed, file lists the host's limits kept closed) and which
// signals came after the program's end. runToEnd finds these facts out step
// by step and carries the outcome out; it reports what happened and decides
// nothing itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "run/error_trap.h"

namespace kelpod3 {

// Exit statuses besides 0 and the error numbers 1 to 255.
constexpr int kInternalFailureStatus = 255;
// A normal end after limits of the host kept file lists from being opened
// (Channels::hostShortfalls): the outputs may lack areas that exist.
constexpr int kShortOfTheHostStatus = 4;
int signalStatus(int signal);

// How the program ended, as runToEnd finds it from what the program ended
// with: its return, FatalEnd (the trap's), BreakEnd (a statement check's),
// the error of a wait that a signal cut short, or any other exception (an
// internal failure).
enum class EndKind { Normal, Fatal, Break, InternalFailure };
struct RunEnd {
  EndKind kind = EndKind::Normal;
  std::uint16_t number = 0;  // Fatal: the reported error
  CodePlace place;           // Fatal: the address in the report
  int signal = 0;            // Break: the break key's SIGINT or another signal
  std::string failure;       // InternalFailure: what went wrong
};

// What happened, in the order runToEnd finds it out.
struct EndFacts {
  RunEnd end;
  bool scanBegun = false;    // the scan over the listing had begun
  bool screenDrawn = false;  // the console is a drawn screen, not a stream
  bool interactive = false;  // standard input and output are the terminal
  // The error of each channel that could not be closed, in the order met.
  std::vector<std::uint16_t> closeErrors;
  bool hostShortfall = false;  // a limit of the host kept a file list closed
  // Signals taken after the program's end (0: none): once every channel was
  // closed, the one that ended the prompt's wait, and once the notes were
  // written.
  int closingSignal = 0;
  int promptSignal = 0;
  int lateSignal = 0;
};

struct EndOutcome {
  // Before the closing: whether the program adds its notes on the end, and
  // the message of an internal failure is a note too.
  bool programNotes = false;
  bool failureNote = false;
  // Whether the files that received no byte keep their old contents.
  bool keepOldContents = false;
  // Whether streams that stall are given up a short while after the closing
  // began (else only after a signal that comes during it).
  bool closingLimited = false;
  // After the closing: whether the prompt waits for a key.
  bool prompt = false;
  // At the end: the exit status, and the signal that then ends the process
  // (0: none).
  int status = 0;
  int endSignal = 0;
};

// The outcome of the end `facts` describe. Each part of the outcome depends
// only on facts found out before runToEnd carries that part out, so that
// runToEnd may ask again as it learns more:
// - every end but the normal one has the program's notes; an internal
//   failure on a drawn screen is a note too. Files that received nothing keep
//   their old contents when the run did not end normally before its scan.
// - the prompt comes where a user can answer it after a fatal report (of the
//   end, or of a channel that could not be closed) or the break key; never
//   when any other signal ended the run or came during the closing, whatever
//   else failed there.
// - the status is that of the first end: 0 (4 after a limit of the host), the
//   reported error's number (at a normal end, the first close error's), 255,
//   or 128 + the signal the process ends by.
// - the process ends by the signal that ended the run; a signal that ended
//   the prompt's wait, or came before it, takes the place of the break key;
//   after another end, the first signal that came (the break key at the
//   prompt being a key like any other).
EndOutcome decideEnd(const EndFacts& facts);

}  // namespace kelpod3
