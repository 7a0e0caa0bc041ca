/*
 * Turns the facts of an ended run into its outcome by functions that change and remember nothing.
 * The end signal is settled apart from the prompt and, when there is one, gives the status;
 * otherwise the way the run ended and its closing do. The prompt leaves out the signals that come
 * after the closing, as it has been shown by then.
 */
#include "run/end_outcome.h"

#include <csignal>

namespace kelpod3 {

namespace {

// A signal that ends the run with no prompt after it: every one but the
// break key.
bool endsWithoutPrompt(int signal) {
  return signal != 0 && signal != SIGINT;
}

int endSignalOf(const EndFacts& facts) {
  const RunEnd& end = facts.end;
  if (end.kind == EndKind::Break && endsWithoutPrompt(end.signal)) return end.signal;
  // A closing or prompt signal outranks a break key that ended the run: SIGHUP at its prompt gives
  // 129, not 130.
  if (endsWithoutPrompt(facts.closingSignal)) return facts.closingSignal;
  if (endsWithoutPrompt(facts.promptSignal)) return facts.promptSignal;
  if (end.kind == EndKind::Break) return end.signal;
  // Only 0 or SIGINT can be left in closingSignal here, as any other signal has returned above.
  if (facts.closingSignal != 0) return facts.closingSignal;
  return facts.lateSignal;
}

bool promptOf(const EndFacts& facts) {
  const RunEnd& end = facts.end;
  const bool reported = end.kind == EndKind::Fatal || !facts.closeErrors.empty();
  const bool broken = end.kind == EndKind::Break;
  if (!facts.interactive || !(reported || broken)) return false;
  return !(broken && endsWithoutPrompt(end.signal)) && !endsWithoutPrompt(facts.closingSignal);
}

// The status of the end itself, before any signal after it.
int firstStatusOf(const EndFacts& facts) {
  const RunEnd& end = facts.end;
  switch (end.kind) {
    case EndKind::Normal:
      // Close errors 61 and 57 give 61, even when the host also fell short.
      if (!facts.closeErrors.empty()) return facts.closeErrors.front();
      return facts.hostShortfall ? kShortOfTheHostStatus : 0;
    case EndKind::Fatal:
      return end.number;
    case EndKind::Break:
      return signalStatus(end.signal);
    case EndKind::InternalFailure:
      return kInternalFailureStatus;
  }
  return kInternalFailureStatus;
}

}  // namespace

int signalStatus(int signal) {
  return 128 + signal;
}

EndOutcome decideEnd(const EndFacts& facts) {
  const EndKind kind = facts.end.kind;
  EndOutcome outcome;
  outcome.programNotes = kind != EndKind::Normal;
  outcome.failureNote = kind == EndKind::InternalFailure && facts.screenDrawn;
  outcome.keepOldContents = kind != EndKind::Normal && !facts.scanBegun;
  outcome.closingLimited = kind == EndKind::Break;
  outcome.prompt = promptOf(facts);
  outcome.endSignal = endSignalOf(facts);
  outcome.status = outcome.endSignal != 0 ? signalStatus(outcome.endSignal) : firstStatusOf(facts);
  return outcome;
}

}  // namespace kelpod3
