/*
 * Checks the text operations through tables of cases, each run under a trace that names its
 * inputs. Most tables go through expectOutcome, which compares both the error number and the
 * resulting bytes; the search test does the same by hand because its result is a number. The last
 * test runs against its own store, so that it can also show that a refused join leaves nothing
 * counted.
 */
#include "text/text_ops.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "errors/raised_error_testing.h"

namespace kelpod3 {
namespace {

using namespace std::string_view_literals;

// A case gives either the expected bytes or the expected error number.
struct Expected {
  std::string_view bytes;
  // Stays 0 in cases that list only bytes, meaning that no error is expected.
  int error = 0;
};

// The bytes are empty because a raised error leaves the result in expectOutcome unassigned.
constexpr Expected kError5{"", 5};

template <typename Operation>
void expectOutcome(const Expected& expected, Operation&& operation) {
  // Starts as the empty text and is assigned only if the operation returns, so both checks below
  // hold for failing cases too.
  Text result;
  EXPECT_EQ(raisedError([&] { result = operation(); }), expected.error);
  EXPECT_EQ(result.bytes(), expected.bytes);
}

TEST(TextOpsTest, CharOfTakesCodesZeroTo255Only) {
  // 0 and 255 are the accepted ends, 256 and -1 the first codes outside. The sv suffix keeps the
  // zero byte; a plain literal would end before it and give an empty view.
  const struct {
    std::int16_t code;
    Expected expected;
  } cases[] = {
      {65, {"A"}}, {0, {"\0"sv}}, {255, {"\xFF"}}, {256, kError5}, {-1, kError5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    expectOutcome(c.expected, [&] { return charOf(c.code); });
  }
}

TEST(TextOpsTest, RepeatCharUsesTheLowByteOfAnyCode) {
  // A named string, since the case below holds only a view of its bytes. 0xCD is 205, the code
  // passed in.
  const std::string boxLine(78, '\xCD');
  // 321 - 256 = 65 is "A", and -51 + 256 = 205 is 0xCD. A count of 0 gives the empty text whatever
  // the code, even -1.
  const struct {
    std::int16_t count;
    std::int16_t code;
    Expected expected;
  } cases[] = {
      {78, 205, {boxLine}}, {3, 321, {"AAA"}},  {2, -51, {"\xCD\xCD"}}, {0, 205, {""}},
      {0, -1, {""}},        {-1, 205, kError5}, {1, 0, {"\0"sv}},       {-32768, 65, kError5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " x " << c.code);
    expectOutcome(c.expected, [&] { return repeatChar(c.count, c.code); });
  }
}

TEST(TextOpsTest, LeftPartCutsToTheCountOrTakesAll) {
  // Counts of 3, 4 and 8 on "abcd" fall below, on and above the length. A negative count is
  // refused even for the empty text, where there is nothing to cut.
  const struct {
    std::string_view text;
    std::int16_t count;
    Expected expected;
  } cases[] = {
      {"FileArea MAIN", 8, {"FileArea"}},
      {"abcd", 8, {"abcd"}},
      {"abcd", 4, {"abcd"}},
      {"abcd", 3, {"abc"}},
      {"abcd", 0, {""}},
      {"abcd", -1, kError5},
      {"", -1, kError5},
      {"", 5, {""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << " / " << c.count);
    expectOutcome(c.expected, [&] { return leftPart(Text(c.text), c.count); });
  }
}

TEST(TextOpsTest, MidPartChecksCountThenStartAndCutsToWhatIsLeft) {
  // Twenty bytes: nine digits, then eleven more from position 10. Counts 11 and 12 from there
  // therefore give the same text, and start 20 leaves one byte.
  const std::string_view line = "123456789ALLFIX_BETA";
  const struct {
    std::string_view text;
    std::int16_t start;
    // No value selects the midPart overload without a count.
    std::optional<std::int16_t> count;
    Expected expected;
  } cases[] = {
      {line, 10, 11, {"ALLFIX_BETA"}},
      {line, 10, 12, {"ALLFIX_BETA"}},
      {line, 10, std::nullopt, {"ALLFIX_BETA"}},
      {line, 10, 3, {"ALL"}},
      {line, 20, 5, {"A"}},
      {line, 1, std::nullopt, {line}},
      {line, 1, 3, {"123"}},
      {line, 2, 0, {""}},
      {"123456789", 10, std::nullopt, {""}},
      {"123456789", 32767, 1, {""}},
      {"", 1, std::nullopt, {""}},
      {"abc", 0, std::nullopt, kError5},
      {"", -1, 1, kError5},
      {"abc", -32768, 1, kError5},
      {"abc", 1, -1, kError5},
      {"abc", 2, -1, kError5},
      {"abc", 5, -1, kError5},
  };
  for (const auto& c : cases) {
    // The 9999 only marks a missing count in the trace; it is not passed to midPart.
    SCOPED_TRACE(testing::Message()
                 << c.text << " from " << c.start << " count " << (c.count ? *c.count : 9999));
    expectOutcome(c.expected, [&] {
      return c.count ? midPart(Text(c.text), c.start, *c.count) : midPart(Text(c.text), c.start);
    });
  }
}

TEST(TextOpsTest, FindTextSearchesBytesExactlyFromStart) {
  // In the longer path text the pattern stands at 3 and 13, so start 13 still finds it and start
  // 14 does not. "aXaXb" needs the search to go on after a partial match at 1. Start 0 with an
  // empty text must raise 5, not return 0.
  const struct {
    std::int16_t start;
    std::string_view text;
    std::string_view pattern;
    int found;
    int error;
  } cases[] = {
      {1, "abc", "", 1, 0},
      {3, "abc", "", 3, 0},
      {4, "abc", "", 0, 0},
      {1, "", "", 0, 0},
      {1, "", "a", 0, 0},
      {0, "abc", "b", 0, 5},
      {0, "", "", 0, 5},
      {-1, "", "x", 0, 5},
      {1, "ab:\\cdefghij:\\", ":\\", 3, 0},
      {9, "ab:\\cdefghij:\\", ":\\", 13, 0},
      {13, "ab:\\cdefghij:\\", ":\\", 13, 0},
      {14, "ab:\\cdefghij:\\", ":\\", 0, 0},
      {9, "ab:\\cdefghij", ":\\", 0, 0},
      {1, "FILEDIV Main filediv", "FileDiv", 0, 0},
      {1, "aXaXb", "aXb", 3, 0},
      {1, "abcd", "cd", 3, 0},
      {1, "abcd", "abcd", 1, 0},
      {3, "abcd", "cde", 0, 0},
      {1, "ab", "abc", 0, 0},
      {5, "abcd", "d", 0, 0},
      {1, "a\0b\xFF"sv, "\0b"sv, 2, 0},
      {1, "a\0b\xFF"sv, "\xFF", 4, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << " " << c.text << " / " << c.pattern);
    // Keeps 0 when findText raises, which is why the error cases list 0 as found.
    std::int16_t found = 0;
    EXPECT_EQ(raisedError([&] { found = findText(c.start, Text(c.text), Text(c.pattern)); }),
              c.error);
    EXPECT_EQ(found, c.found);
  }
}

TEST(TextOpsTest, TextLengthCountsEveryByte) {
  EXPECT_EQ(textLength(Text()), 0);
  EXPECT_EQ(textLength(Text("a\0\r\n"sv)), 4);
  EXPECT_EQ(textLength(repeatChar(Text::kMaxLength, 32)), 32767);
}

TEST(TextOpsTest, JoinAllowsUpTo32767BytesAndMakesNoTextBeyond) {
  // Declared ahead of the texts, so it outlives them: locals are destroyed in reverse order.
  TextStore store;
  const TextStore::InUse inUse(store);
  EXPECT_EQ((Text("ab") + Text("c\0"sv)).bytes(), "abc\0"sv);
  EXPECT_EQ(join(Text(), Text()).bytes(), "");

  // 16383 + 16384 = 32767, exactly the limit. The last 'x' is then at position 16383 and the first
  // 'y' at 16384.
  const Text left = repeatChar(16383, 'x');
  const Text right = repeatChar(16384, 'y');
  const Text joined = join(left, right);
  EXPECT_EQ(joined.length(), 32767);
  EXPECT_EQ(joined.at(16383), 'x');
  EXPECT_EQ(joined.at(16384), 'y');

  // Both joins below are one byte too long: 16384 + 16384 and 32767 + 1 give 32768. The count must
  // come back to this value, including the byte of the temporary "z".
  const std::size_t used = store.used();
  EXPECT_EQ(raisedError([&] { join(right, right); }), 5);
  EXPECT_EQ(raisedError([&] { join(joined, Text("z")); }), 5);
  EXPECT_EQ(store.used(), used);
}

}  // namespace
}  // namespace kelpod3
