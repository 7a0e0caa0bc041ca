/*
 * Ends the stream's last line if it is still open, then writes everything out.
 */
#include "screen/dumb_terminal.h"

namespace kelpod3 {

void DumbTerminal::restore(const ScreenCells&, ScreenCursor) {
  if (stream_.column() != 0) stream_.lineEnd();
  stream_.writeOut();
}

}  // namespace kelpod3
