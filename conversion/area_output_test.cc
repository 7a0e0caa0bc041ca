/*
 * Drives writeArea with made-up area records and checks where the progress text and the cursor end
 * up on the console's screen model. The fixture builds a runtime over a fake host and opens both
 * output channels, since writeArea gets the printer as well as the console. Screen contents and
 * the area count carry over between writes within one test.
 */
#include "conversion/area_output.h"

#include <gtest/gtest.h>

#include <memory>

#include "conversion/channel_numbers.h"
#include "fake/fake_host.h"
#include "run/runtime.h"

namespace kelpod3 {
namespace {

// The progress line on the screen model for tags and descriptions around
// the widths where the console's fit and tab rules start to act.
class ProgressLineTest : public testing::Test {
 protected:
  ProgressLineTest() {
    host.terminal.setTerminal(StdStream::Output, true);
    runtime = std::make_unique<Runtime>(host);
    runtime->channels.openOutput(kAreaFileChannel, "AREA.OUT");
    runtime->channels.openOutput(kRequestFileChannel, "REQ.OUT");
  }

  void write(const std::string& tag, const std::string& rest) {
    state.record.header = Text("FileArea " + tag);
    // The text under test starts at the 17th character of record line two, after "Desc" and its
    // padding.
    state.record.recordLines = {Text("L"), Text("Desc            " + rest), Text("P D:\\A\\"),
                                Text("End")};
    state.record.areaPath = "D:\\A\\";
    writeArea(runtime->printer, runtime->console, runtime->statementCheck, state);
  }

  std::string row(int number) const {
    std::string text;
    for (int column = 1; column <= 80; ++column) {
      text += static_cast<char>(runtime->console.cell(number, column));
    }
    return text;
  }

  // Declared before the runtime so that it is destroyed after it; the pointer lets the constructor
  // set up the terminal first.
  FakeHost host;
  std::unique_ptr<Runtime> runtime;
  RunState state;
};

TEST_F(ProgressLineTest, ShortTagAndTextFillColumnsOneTo78) {
  // Leaves x in columns 15 to 74, so the next check also proves that a shorter text blanks the old
  // one.
  write("PREVIOUS_AREA", std::string(60, 'x'));
  write("TAG", "Utilities");
  EXPECT_EQ(row(5), "TAG           Utilities" + std::string(57, ' '));
  EXPECT_EQ(runtime->console.cursorRow(), 5);
  EXPECT_EQ(runtime->console.cursorColumn(), 79);
  EXPECT_FALSE(runtime->console.cursorVisible());
  EXPECT_EQ(state.areaCount, 2.0f);
}

TEST_F(ProgressLineTest, FourteenCharacterTagIsFollowedDirectlyByTheText) {
  write("FOURTEEN_CHARS", "text");
  EXPECT_EQ(row(5).substr(0, 18), "FOURTEEN_CHARStext");
}

TEST_F(ProgressLineTest, LongerTagMovesTheTextToTheNextRow) {
  // Fifteen characters already occupy column 15, where the text should start, so it starts at
  // column 15 one row down.
  write("FIFTEEN_CHARS_X", "text");
  EXPECT_EQ(row(5).substr(0, 16), "FIFTEEN_CHARS_X ");
  EXPECT_EQ(row(6).substr(0, 18), std::string(14, ' ') + "text");
}

TEST_F(ProgressLineTest, LongRestsOfRecordLineTwo) {
  struct Case {
    int length;
    int textRow;   // where the text starts
    int spaceRow;  // where the final space in column 78 lands
  };
  // From column 15, 63 characters end at 77 and leave 78 for the space; 64 take 78 themselves,
  // pushing the space to row 6; 66 just reach column 80; 67 no longer fit, so the text starts at
  // column 1 of row 6.
  for (Case c : {Case{63, 5, 5}, Case{64, 5, 6}, Case{66, 5, 6}, Case{67, 6, 6}}) {
    SCOPED_TRACE(c.length);
    write("T", std::string(c.length, 'd'));
    int column = c.textRow == 5 ? 15 : 1;
    EXPECT_EQ(runtime->console.cell(c.textRow, column), 'd');
    EXPECT_EQ(runtime->console.cursorRow(), c.spaceRow);
    EXPECT_EQ(runtime->console.cursorColumn(), 79);
  }
}

}  // namespace
}  // namespace kelpod3
