/*
 * Checks how Text copies, moves, compares and limits its bytes, and what each step counts against
 * a TextStore. The fixture puts a fresh store in use before the test body runs, so the body reads
 * used() or narrows the capacity to see bytes taken, given back or refused. Raised errors are
 * compared as numbers, 0 meaning none.
 */
#include "text/text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "errors/raised_error_testing.h"

namespace kelpod3 {
namespace {

using namespace std::string_view_literals;

// Each test's texts count against a store of its own.
class TextTest : public testing::Test {
 protected:
  TextStore& store() { return store_; }
  // Leaves room for exactly `bytes` more.
  void leaveRoom(std::size_t bytes) { store_.setCapacity(store_.used() + bytes); }

 private:
  TextStore store_;
  // Declared after store_, so it is destroyed first and the earlier store is back in use before
  // this one goes.
  TextStore::InUse inUse_{store_};
};

TEST_F(TextTest, CopiesAreIndependentValues) {
  Text original("FileArea");
  Text copy = original;
  copy = Text("changed");
  EXPECT_EQ(original.bytes(), "FileArea");

  Text target("old");
  target = original;
  original = Text();
  EXPECT_EQ(target.bytes(), "FileArea");
  EXPECT_TRUE(original.empty());

  const Text& self = target;
  target = self;
  EXPECT_EQ(target.bytes(), "FileArea");

  Text moved = std::move(target);
  EXPECT_EQ(moved.bytes(), "FileArea");
  EXPECT_TRUE(target.empty());  // NOLINT: a moved-from text is the empty text
}

TEST_F(TextTest, StoreCountsEveryLiveByte) {
  const std::size_t before = store().used();
  {
    Text a("abc");
    Text b = a;
    EXPECT_EQ(store().used(), before + 6);
    Text c = std::move(b);
    // A move hands over the three counted bytes and leaves b at size 0, so b's destructor gives
    // nothing back.
    EXPECT_EQ(store().used(), before + 6);
    a = Text("a");
    EXPECT_EQ(store().used(), before + 4);
    c = std::move(a);
    // c gives back its three bytes and takes over a's one: 4 - 3 = 1.
    EXPECT_EQ(store().used(), before + 1);
    Text longText(std::string(200, 'x'));  // kept on the heap
    EXPECT_EQ(store().used(), before + 201);
    longText.clear();
    c.clear();
    EXPECT_EQ(store().used(), before);
    EXPECT_TRUE(longText.empty());
    longText = Text("again");
    EXPECT_EQ(longText.bytes(), "again");
  }
  EXPECT_EQ(store().used(), before);
}

TEST_F(TextTest, FullStoreRaises14AndLeavesTargetsAsTheyWere) {
  Text target("keep");
  const Text source("12345");
  leaveRoom(5);
  const std::size_t used = store().used();

  EXPECT_EQ(raisedError([] { Text("123456"); }), 14);
  EXPECT_EQ(raisedError([] { Text("12345"); }), 0);

  // Leaves room for 3. Giving back "keep" first would make room for the five bytes, so the refusal
  // shows that copy assignment counts the new text before dropping the old.
  const Text filler("12");
  EXPECT_EQ(raisedError([&] { target = source; }), 14);
  EXPECT_EQ(target.bytes(), "keep");
  EXPECT_EQ(raisedError([&] { Text copy(source); }), 14);
  EXPECT_EQ(store().used(), used + 2);
}

TEST_F(TextTest, StoreShrunkBelowItsUseRefusesEveryNewByte) {
  const Text live("live");
  // With 4 bytes used and capacity 0, take() treats the room as 0; a plain unsigned subtraction
  // would wrap to a huge number.
  store().setCapacity(0);
  EXPECT_EQ(raisedError([] { Text("x"); }), 14);
  EXPECT_EQ(raisedError([] { Text(""); }), 0);
}

TEST_F(TextTest, LengthRangesFromEmptyTo32767AnyByteIncluded) {
  EXPECT_EQ(Text().length(), 0);
  const Text bytes("\0\r\n\xFF"sv);
  EXPECT_EQ(bytes.length(), 4);
  EXPECT_EQ(bytes.at(1), 0);
  EXPECT_EQ(bytes.at(4), 255);
  EXPECT_EQ(Text(std::string(32767, 'x')).length(), 32767);
  EXPECT_EQ(raisedError([] { Text(std::string(32768, 'x')); }), 5);
}

TEST_F(TextTest, EqualityNeedsSameLengthAndSameBytes) {
  // The sv suffix keeps bytes after a zero byte; without it "a\0b" and "a\0c" would both be "a".
  const struct {
    std::string_view left;
    std::string_view right;
    bool equal;
  } cases[] = {
      {"FileArea", "FileArea", true},
      {"FileArea", "FileArea ", false},
      {"FileArea", "filearea", false},
      {"", "", true},
      {"", " ", false},
      {"a\0b"sv, "a\0c"sv, false},
      {"a"sv, "a\0"sv, false},
      {"\xCD\xCD", "\xCD\xCD", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.left << "\" / \"" << c.right << '"');
    EXPECT_EQ(Text(c.left) == Text(c.right), c.equal);
  }
}

}  // namespace
}  // namespace kelpod3
