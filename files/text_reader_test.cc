/*
 * Feeds short byte strings through the item and line readers and compares the values, the error
 * numbers and the source's line count with the expected ones. The table tests go through
 * expectReads, which has readAll drain each input twice, once in file blocks and once byte by
 * byte, so that the readers' run-at-a-time and single-byte paths must agree. The other tests build
 * their own source, because they look at its state between reads or go on reading after an error.
 */
#include "files/text_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "errors/raised_error_testing.h"
#include "errors/run_error.h"
#include "files/string_source.h"

namespace kelpod3 {
namespace {

using namespace std::string_literals;
using Kind = StringSource::Kind;

// What reading `bytes` gives: every value up to atEnd, or up to an error,
// which ends the list as "!" and its number.
std::vector<std::string> readAll(const std::string& bytes, Kind kind, bool lines) {
  StringSource source(bytes, kind);
  // One reader serves the whole input, so bytes left over from an earlier value would show up in a
  // later one.
  TextReader reader;
  std::vector<std::string> values;
  try {
    // atEnd puts back the byte it looked at, so three lone spaces are not the end here: readItem
    // skips them, finds nothing and raises 62.
    while (!TextReader::atEnd(source)) {
      const Text value = lines ? reader.readLine(source) : reader.readItem(source);
      values.emplace_back(value.bytes());
    }
  } catch (const RunError& error) {
    // The values read before the error stay in the list: "a,   " gives "a" and then "!62".
    values.push_back("!" + std::to_string(error.number));
  }
  return values;
}

struct ReadCase {
  std::string bytes;
  std::vector<std::string> values;
};

// Each case as a file's blocks, and one byte at a time as a character device
// holds the same bytes up to the first byte 26: the values are the same.
void expectReads(const std::vector<ReadCase>& cases, bool lines) {
  for (const ReadCase& c : cases) {
    EXPECT_EQ(readAll(c.bytes, Kind::File, lines), c.values) << c.bytes;
    // A character device hands out byte 26 as data, so the input is cut before it by hand; without
    // a byte 26, find gives npos and substr keeps the whole string.
    const std::string untilEnd = c.bytes.substr(0, c.bytes.find('\x1a'));
    // With one byte per refill, readLine never sees a CR and its LF waiting together, so its
    // shortcut is not taken and collectLine does the work.
    EXPECT_EQ(readAll(untilEnd, Kind::CharacterDevice, lines), c.values) << c.bytes << " by byte";
  }
}

TEST(TextReaderTest, ReadsItems) {
  // The s suffix keeps the bytes after a zero byte, where a plain literal would end. In "a\n\r\rb"
  // the first CR goes with the line feed and only the second ends the item; in "\t \"ab\"" the
  // space after the tab keeps the quote from opening a quoted value, so the quotes stay.
  expectReads(
      {
          {"a,b\r\n", {"a", "b"}},
          {"a, b", {"a", "b"}},
          {"   x y\t  \r\n", {"x y\t"}},
          {"a  \t  ,b", {"a  \t", "b"}},
          {"\"a, b\"\r\n", {"a, b"}},
          {"\"ab\"cd\r\n", {"ab", "cd"}},
          {"\"a\"  ,b", {"a", "b"}},
          {"\"a\"  \r\nb", {"a", "b"}},
          {"\"a\r\nb\",c", {"a\r\nb", "c"}},
          {"\"abc", {"abc"}},
          {"\"\"", {""}},
          {"\"a\0b\""s, {"ab"}},
          {"a\0b,c"s, {"ab", "c"}},
          {"x\"y\",z", {"x\"y\"", "z"}},
          {"one\ntwo\nthree", {"onetwothree"}},
          {"a\n\n\rb\r\n", {"ab"}},
          {"a\n\r\rb", {"a", "b"}},
          {"a\n\n,b", {"a", "b"}},
          {"a\rb", {"a", "b"}},
          {"a\r\r\nb", {"a", "", "b"}},
          {"\r\n", {""}},
          {"\r\n\r\n", {"", ""}},
          {"\t\t\r\n", {""}},
          {"\t\"ab\" cd,e", {"ab", "e"}},
          {"\t\"ab", {"ab"}},
          {"\t \"ab\"", {"\"ab\""}},
          {"a\r\n\x1a"
           "more\r\n",
           {"a"}},
          {"a \x1a b", {"a"}},
          {"", {}},
          {"   ", {"!62"}},
          {"a,   ", {"a", "!62"}},
      },
      false);
}

TEST(TextReaderTest, ReadsLines) {
  // A CR directly after an LF is data: in "a\n\n\r\rb" the first CR is kept and clears that state,
  // so the second one ends the line.
  expectReads(
      {
          {"a,b\r\n", {"a,b"}},
          {"  \"q\" , x \t\r\n", {"  \"q\" , x \t"}},
          {"last", {"last"}},
          {"   ", {"   "}},
          {"one\ntwo\nthree\rX", {"one\ntwo\nthree", "X"}},
          {"a\n\rb\r\n", {"a\n\rb"}},
          {"a\n\n\r\rb", {"a\n\n\r", "b"}},
          {"a\r\rb", {"a", "", "b"}},
          {"a\0b\r\n"s, {"ab"}},
          {"\r\n\r\n", {"", ""}},
          {"x\r\n\x1a"
           "abc",
           {"x"}},
          {"", {}},
      },
      true);
}

TEST(TextReaderTest, CountsTheLineEndsItPassesAndNoticesLineFeedsWithoutReturn) {
  struct Case {
    std::string bytes;
    bool lines;
    // The count starts at 1. For "\"a\rb\nc\",d\r\n" the CR and the LF inside the quotes and the
    // final CR LF add one each, which makes 4.
    std::uint32_t lineAtEnd;
    bool lineFeedWithoutReturn;
  };
  for (const Case& c : std::vector<Case>{
           {"a\r\nb\r\n", false, 3, false},
           {"a\rb\r", false, 3, false},
           {"a\r\r\nb", false, 3, false},
           {"a,b\r\nc", false, 2, false},
           {"\"a\r\nb\"\r\n", false, 3, false},
           {"\"a\rb\nc\",d\r\n", false, 4, true},
           {"a\nb\nc\n", false, 4, true},
           {"a\r\nb\r\n", true, 3, false},
           {"a\nb\r\nc", true, 3, true},
       }) {
    for (Kind kind : {Kind::File, Kind::CharacterDevice}) {
      SCOPED_TRACE(testing::Message() << c.bytes << (c.lines ? " as lines" : " as items"));
      StringSource source(c.bytes, kind);
      TextReader reader;
      while (!TextReader::atEnd(source)) {
        if (c.lines) {
          reader.readLine(source);
        } else {
          reader.readItem(source);
        }
      }
      EXPECT_EQ(source.line(), c.lineAtEnd);
      EXPECT_EQ(source.metLineFeedWithoutReturn(), c.lineFeedWithoutReturn);
    }
  }
}

TEST(TextReaderTest, ByteTwentySixIsDataOnACharacterDevice) {
  // The literal is split after \x1a because c and d are hex digits and would be read as part of
  // the escape.
  EXPECT_EQ(readAll("ab\x1a"
                    "cd\r\n",
                    Kind::CharacterDevice, true),
            (std::vector<std::string>{"ab\x1a"
                                      "cd"}));
}

TEST(TextReaderTest, ReadPastTheEndRaises62AndAtEndStaysTrue) {
  StringSource source("last", Kind::File);
  TextReader reader;
  // No CR follows, so collectLine runs on into the end of the data, which takes the second refill.
  EXPECT_EQ(reader.readLine(source).bytes(), "last");
  EXPECT_TRUE(TextReader::atEnd(source));
  EXPECT_EQ(raisedError([&] { reader.readLine(source); }), 62);
  EXPECT_EQ(raisedError([&] { reader.readItem(source); }), 62);
  EXPECT_TRUE(TextReader::atEnd(source));
  EXPECT_EQ(source.refills(), 2);  // the bytes, then the end; none after it
}

TEST(TextReaderTest, AtEndOfItemsSkipsOnlySpaces) {
  TextReader reader;
  StringSource spacesLeft("x   ", Kind::File);
  EXPECT_FALSE(TextReader::atEndOfItems(spacesLeft));
  EXPECT_EQ(reader.readItem(spacesLeft).bytes(), "x");
  // The item read has already taken the trailing spaces, as it looked for a comma or a CR, and
  // trimmed them from its value.
  EXPECT_TRUE(TextReader::atEndOfItems(spacesLeft));
  StringSource lineLeft("x,  \r\n", Kind::File);
  EXPECT_EQ(reader.readItem(lineLeft).bytes(), "x");
  // The two spaces are consumed but the CR is put back, so an empty item is still to be read.
  EXPECT_FALSE(TextReader::atEndOfItems(lineLeft));
  EXPECT_EQ(reader.readItem(lineLeft).bytes(), "");
}

TEST(TextReaderTest, LongestValueIs32766Bytes) {
  const std::string longest(32766, 'a');
  const std::string tooLong(32767, 'b');
  for (const Kind kind : {Kind::File, Kind::CharacterDevice}) {
    StringSource source(longest + "\r\n" + tooLong + "\r\nnext\r\n\"" + tooLong + "\"\r\n", kind);
    TextReader reader;
    // The line is longer than a block of 512, so it is gathered over many refills.
    EXPECT_EQ(reader.readLine(source).bytes(), longest);
    // Over file blocks the 32767th byte arrives in collectRun, over single bytes in collect; both
    // must raise.
    EXPECT_EQ(raisedError([&] { reader.readLine(source); }), 5);
    // The failed read consumed what it collected; its line end is left.
    EXPECT_EQ(reader.readLine(source).bytes(), "");
    EXPECT_EQ(reader.readItem(source).bytes(), "next");
    EXPECT_EQ(raisedError([&] { reader.readItem(source); }), 5);
  }
}

TEST(TextReaderTest, FullTextStoreRaises14) {
  StringSource source("abcdef\r\n", Kind::File);
  TextReader reader;
  TextStore store;
  const TextStore::InUse inUse(store);
  store.setCapacity(3);
  EXPECT_EQ(raisedError([&] { reader.readLine(source); }), 14);
}

// A line read into a text replaces its bytes, the old ones given back to the
// store first: a store with room for one line at a time takes every line.
TEST(TextReaderTest, LineReadIntoATextReplacesItsBytes) {
  const std::string longLine(200, 'x');
  StringSource source(longLine + "\r\nshort\r\n" + longLine + "\r\n", Kind::File);
  TextReader reader;
  TextStore store;
  const TextStore::InUse inUse(store);
  store.setCapacity(longLine.size());
  Text line("held");
  for (const std::string& expected : {longLine, std::string("short"), longLine}) {
    reader.readLine(source, line);
    EXPECT_EQ(line.bytes(), expected);
    // The store holds the current line alone: 200 bytes, then 5, then 200. Keeping the old line
    // while taking the new one would need 205.
    EXPECT_EQ(store.used(), expected.size());
  }
  // A failed read leaves the text as it was.
  EXPECT_EQ(raisedError([&] { reader.readLine(source, line); }), 62);
  // collectLine raises before the line is assigned.
  EXPECT_EQ(line.bytes(), longLine);
}

}  // namespace
}  // namespace kelpod3
