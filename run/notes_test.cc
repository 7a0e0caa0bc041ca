/*
 * Checks the text that Notes puts on standard error: first the escaping of single bytes, then
 * whole notes written through a fake host and read back from its captured error output.
 */
#include "run/notes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake/fake_host.h"

namespace kelpod3 {
namespace {

using namespace std::string_literals;

TEST(NotesTest, ControlBytesAreEscapedAndNothingElse) {
  struct Case {
    std::string text;
    std::string escaped;
  };
  // The fourth row straddles the upper edge of the control range: 0x9f is escaped, 0xa0 passes
  // unchanged. The last row needs the s suffix, as a plain literal would end at its leading NUL.
  const std::vector<Case> cases = {
      {"C:\\BBS\\AREAS.BBS ~ \"x\"", "C:\\BBS\\AREAS.BBS ~ \"x\""},
      {"a\nb\rc\td", "a\\x0ab\\x0dc\\x09d"},
      {"\x1b[31m\x7f", "\\x1b[31m\\x7f"},
      {"\x80\x9b\x9f\xa0\xff", "\\x80\\x9b\\x9f\xa0\xff"},
      {"\0\x1f "s, "\\x00\\x1f "},
  };
  for (const Case& c : cases) EXPECT_EQ(escapeControlBytes(c.text), c.escaped) << c.text;
}

TEST(NotesTest, EachNoteIsOneLineOnStandardError) {
  FakeHost host;
  StreamWait wait;
  Notes notes;
  notes.add("KELPOD3_DRIVE_D=/a\nb is ignored");
  notes.add("second");
  notes.writeTo(host, wait);
  EXPECT_EQ(host.terminal.errorOutput(),
            "kelpod3: KELPOD3_DRIVE_D=/a\\x0ab is ignored\nkelpod3: second\n");
}

// The terminal note comes after every other, and only to a terminal.
TEST(NotesTest, TheTerminalNoteIsLastAndOnlyOnATerminal) {
  for (bool terminal : {true, false}) {
    SCOPED_TRACE(terminal);
    FakeHost host;
    // Standard output is a terminal in both rounds, so only standard error can make the results
    // differ.
    host.terminal.setTerminal(StdStream::Output, true);
    host.terminal.setTerminal(StdStream::Error, terminal);
    StreamWait wait;
    Notes notes;
    notes.setTerminalNote("first, replaced");
    notes.setTerminalNote("3 areas were logged in /bbs/KELPOD3.LOG");
    // Added after the terminal note is set, so the expected order cannot come from the order of
    // the calls.
    notes.add("other");
    notes.writeTo(host, wait);
    EXPECT_EQ(host.terminal.errorOutput(),
              terminal ? "kelpod3: other\nkelpod3: 3 areas were logged in /bbs/KELPOD3.LOG\n"
                       : "kelpod3: other\n");
  }
}

}  // namespace
}  // namespace kelpod3
