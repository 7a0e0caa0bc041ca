// The item and line readers: items (ended by a comma or a CR, quoted or
// bare) and whole lines read from a byte source by the rules of the listing
// and configuration formats. A value holds at most 32766 bytes: collecting
// the 32767th raises 5; an item or line with no byte left before it raises
// 62. The collected bytes stay with the reader between reads, so reading
// does not take memory anew for every value.
#pragma once

#include <string>
#include <string_view>

#include "files/byte_source.h"
#include "text/text.h"

namespace kelpod3 {

class TextReader {
 public:
  Text readItem(ByteSource& source);
  Text readLine(ByteSource& source);
  // Reads the next line into `line`, as readLine does, without making a text
  // for it; on an error `line` is as it was or empty.
  void readLine(ByteSource& source, Text& line);

  // True when the data has ended; otherwise nothing is consumed.
  static bool atEnd(ByteSource& source);
  // True when nothing but spaces is left before the end of the data; the
  // spaces are consumed (an item read would skip them anyway).
  static bool atEndOfItems(ByteSource& source);

 private:
  void collect(int byte);
  bool collectRun(ByteSource& source, std::string_view ends);
  void readQuoted(ByteSource& source);
  void readBare(ByteSource& source, int first);
  void collectLine(ByteSource& source);
  std::string_view bareValue() const;

  std::string value_;  // the bytes collected by the read in progress
};

}  // namespace kelpod3
