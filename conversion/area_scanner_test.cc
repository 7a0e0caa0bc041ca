#include "conversion/area_scanner.h"

#include <gtest/gtest.h>

#include <string>

#include "errors/raised_error_testing.h"
#include "fake/fake_host.h"
#include "run/runtime.h"

namespace kelpod3 {
namespace {

TEST(ClassifyItemTest, KindOfEachItem) {
  const struct {
    std::string item;
    ItemKind kind;
  } cases[] = {
      {"", ItemKind::Ignored},
      {"; a comment", ItemKind::Ignored},
      {"FileDiv Utilities", ItemKind::DivisionLine},
      {"  see FileDiv inside", ItemKind::DivisionLine},  // anywhere in the item
      {"FileDivFileArea X", ItemKind::DivisionLine},     // the division word wins
      {"filediv lower case", ItemKind::Ignored},         // case counts
      {"FileArea UTILS", ItemKind::AreaHeader},
      {"FileArea", ItemKind::AreaHeader},        // no tag at all
      {"FileAreaXUTILS", ItemKind::AreaHeader},  // any byte at position 9
      {" FileArea UTILS", ItemKind::Ignored},    // not at the start
      {"FileAre", ItemKind::Ignored},
      {"FileArea ALLFIX_BETA", ItemKind::Ignored},
      {"FileArea ALLFIX_BETA2", ItemKind::Ignored},  // a prefix of the tag
      {"FileArea ALLFIX_GAMMA", ItemKind::Ignored},
      {"FileArea FILE_UPD_NEW", ItemKind::Ignored},
      {"FileArea ALLFIX_BET", ItemKind::AreaHeader},
      {"FileArea allfix_beta", ItemKind::AreaHeader},
      {"FileArea  ALLFIX_BETA", ItemKind::AreaHeader},  // the tag must start at 10
      {std::string("FileArea \0X", 11), ItemKind::AreaHeader},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    EXPECT_EQ(classifyItem(Text(c.item)), c.kind);
  }
}

// The cut of the area path from record line 3: from the character before the
// first ":\" whose colon stands at position 9 or later.
TEST(ExtractAreaPathTest, CutOrError) {
  const struct {
    std::string line;
    std::string path;  // when no error
    int error;
  } cases[] = {
      {"Path    C:\\FILES\\UTILS\\", "C:\\FILES\\UTILS\\", 0},
      {"Download D:\\A\\", "D:\\A\\", 0},
      {"1234567C:\\X\\", "C:\\X\\", 0},                   // colon at 9: the drive at 8
      {"123456C:\\X\\ E:\\Y\\", "E:\\Y\\", 0},            // the colon at 8 is too early
      {"Path    C:\\A\\ D:\\B\\", "C:\\A\\ D:\\B\\", 0},  // the first one from 9 on
      {"Path    C:\\A\\  ", "C:\\A\\  ", 0},              // to the end of the line
      {"Path    C:/A/", "", 5},                           // no ":\" at all
      {"C:\\FILES\\", "", 5},                             // only before position 9
      {"", "", 5},
      {std::string(32766, 'x'), "", 6},  // the count does not fit
  };
  FakeHost host;
  Runtime runtime(host);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line.substr(0, 40));
    Text path;
    const int error =
        raisedError([&] { path = extractAreaPath(Text(c.line), runtime.statementCheck); });
    EXPECT_EQ(error, c.error);
    if (c.error == 0) {
      EXPECT_EQ(path.bytes(), c.path);
    }
  }
}

}  // namespace
}  // namespace kelpod3
