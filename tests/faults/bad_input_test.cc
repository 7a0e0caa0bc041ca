// The built program on damaged and hostile input: random bytes, a line of
// 100 MB, a listing that is a directory, a configuration holding bytes 0 and
// 26, paths of 200 characters, every forbidden character, a file list that is
// a FIFO or a symbolic link loop. Each gives a numbered error with its report,
// or a sound result; never a crash or a hang.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>

#include "tests/faults/bbs_scratch.h"

namespace kelpod3::e2e {
namespace {

constexpr std::size_t kHundredMegabytes = 100u << 20;

// A fatal report of a numbered error, or a normal end with its count line.
void expectNumberedEnd(const ProgramRun& run) {
  if (run.status == 0) {
    EXPECT_TRUE(run.output.ends_with(" File areas.\r\n")) << run.output;
    return;
  }
  EXPECT_GE(run.status, 1);
  EXPECT_LE(run.status, 76) << "not a numbered error";
  EXPECT_TRUE(test_support::endsWithAFatalReport(run.output));
}

std::string randomBytes(std::mt19937& random, std::size_t count) {
  std::uniform_int_distribution<int> byte(0, 255);
  std::string bytes(count, '\0');
  for (char& c : bytes) c = static_cast<char>(byte(random));
  return bytes;
}

TEST(BadInputTest, RandomListingsEndWithANumberedErrorOrNormally) {
  std::mt19937 random(20240229);
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    BbsScratch bbs;
    std::string listing;
    if (round % 3 == 0) {
      listing = randomBytes(random, 1 << 20);
    } else {
      // Area headers and division lines between random record lines, so that
      // random bytes reach the scanner, the output and the file-list check.
      for (int i = 0; i < 400; ++i) {
        listing += (i % 5 == 0 ? "FileDiv " : "FileArea R\r\n") + randomBytes(random, 30);
        if (round % 3 == 2) listing += "\r\nDownloadPath    D:\\GOOD\\" + randomBytes(random, 3);
        listing += "\r\n";
      }
    }
    bbs.list(listing);
    expectNumberedEnd(bbs.run());
  }
}

TEST(BadInputTest, HundredMegabyteLines) {
  struct Case {
    const char* name;
    std::string before;
    char fill;
    int status;
  };
  const Case cases[] = {
      {"an item", "FileDiv ", 'x', 5},
      {"a record line", "FileArea A\r\nLevel 10\r\n", 'x', 5},
      {"spaces to the end", "", ' ', 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BbsScratch bbs;
    bbs.list(c.before + std::string(kHundredMegabytes, c.fill));
    ProgramRun run = bbs.run();
    EXPECT_EQ(run.status, c.status);
    if (c.status == 5) {
      EXPECT_TRUE(endsWithFatalReport(run.output, "Illegal function call"));
    } else {
      EXPECT_TRUE(run.output.ends_with(" 0 File areas.\r\n")) << run.output;
    }
    EXPECT_EQ(bbs.read("AREA.OUT"), "");
  }
}

struct ConfigurationCase {
  const char* name;
  std::string configuration;
  int status;
  const char* message;  // of the report, for a run that fails
};

TEST(BadInputTest, DamagedConfigurations) {
  const std::string tooLong = "LONGPATH\\" + std::string(191, 'A');
  const ConfigurationCase cases[] = {
      {"byte 0 inside a path", std::string("AREAS.B\0BS\r\nAREA.OUT\r\nREQ.OUT\r\n", 31), 0, ""},
      {"byte 26 before the third path", "AREAS.BBS\r\nAREA.OUT\r\n\x1AREQ.OUT\r\n", 62,
       "Input past end of file"},
      {"byte 26 after the paths", "AREAS.BBS\r\nAREA.OUT\r\nREQ.OUT\r\n\x1A\x1A\x00garbage", 0, ""},
      {"a listing that is a directory", "d\r\nAREA.OUT\r\nREQ.OUT\r\n", 75,
       "Path/File access error"},
      {"a path of 200 characters", "AREAS.BBS\r\n" + tooLong + "\r\nREQ.OUT\r\n", 64,
       "Bad file name"},
      {"a listing that is a symbolic link loop", "LOOP.BBS\r\nAREA.OUT\r\nREQ.OUT\r\n", 53,
       "File not found"},
  };
  for (const ConfigurationCase& c : cases) {
    SCOPED_TRACE(c.name);
    BbsScratch bbs;
    bbs.configure(c.configuration);
    bbs.list("FileDiv  One\r\n");
    ASSERT_EQ(symlink("LOOP.BBS", bbs.path("LOOP.BBS").c_str()), 0);
    ProgramRun run = bbs.run();
    EXPECT_EQ(run.status, c.status);
    if (c.status == 0) {
      EXPECT_EQ(bbs.read("AREA.OUT"), "FileDiv  One\r\n \r\n");
    } else {
      EXPECT_TRUE(endsWithFatalReport(run.output, c.message));
    }
  }
}

TEST(BadInputTest, WorkingDirectoryTooDeepForADosName) {
  BbsScratch bbs;
  std::string deep = "run";
  for (int i = 0; i < 16; ++i) deep += "/ABCDEFGH";
  bbs.dir.write(deep + "/KELPOD3.CFG", "AREAS.BBS\r\nAREA.OUT\r\nREQ.OUT\r\n");
  ProgramRun run = bbs.dir.run(deep);
  EXPECT_EQ(run.status, 64);
  EXPECT_TRUE(endsWithFatalReport(run.output, "Bad file name"));
}

// Area paths that cannot name a file list: each area is logged with its
// error and the scan goes on to the good area at the end.
TEST(BadInputTest, AreaPathsWithForbiddenCharactersOrTooLongAreLogged) {
  std::string forbidden = "\"+,:;<=>[]|*?\t\x01\x1F\x7F\x80\xFF";
  std::string listing;
  std::string log;
  for (char c : forbidden) {
    const std::string path = std::string("D:\\A") + c + "B\\";
    listing += listedArea("BAD", path);
    log += "! Error  64  Bad file name " + path + "FILES.BBS\r\n";
  }
  std::string deep = "D:";
  for (int i = 0; i < 22; ++i) deep += "\\ABCDEFGH";
  deep += "\\";
  listing += listedArea("DEEP", deep) + listedArea("GOOD", "D:\\GOOD\\");
  log += "! Error  64  Bad file name " + deep + "FILES.BBS\r\n";

  BbsScratch bbs;
  bbs.list(listing);
  ProgramRun run = bbs.run();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(bbs.read("KELPOD3.LOG"), log);
  EXPECT_EQ(bbs.read("REQ.OUT"), "Request path D:\\GOOD\\\r\n");
}

TEST(BadInputTest, FileListsThatAreAFifoOrASymbolicLinkLoop) {
  BbsScratch bbs;
  bbs.dir.makeDirectory("run/d/FIFO");
  ASSERT_EQ(mkfifo(bbs.path("d/FIFO/FILES.BBS").c_str(), 0644), 0);
  bbs.dir.makeDirectory("run/d/LOOP");
  ASSERT_EQ(symlink("FILES.BBS", bbs.path("d/LOOP/FILES.BBS").c_str()), 0);
  ASSERT_EQ(symlink("LOOPDIR", bbs.path("d/LOOPDIR").c_str()), 0);
  bbs.list(listedArea("FIFO", "D:\\FIFO\\") + listedArea("LOOP", "D:\\LOOP\\") +
           listedArea("LOOPDIR", "D:\\LOOPDIR\\") + listedArea("GOOD", "D:\\GOOD\\"));
  ProgramRun run = bbs.run();
  EXPECT_EQ(run.status, 0);
  // Nothing is ever read from a file list: a FIFO without a writer is empty.
  EXPECT_EQ(bbs.read("KELPOD3.LOG"),
            "  D:\\FIFO\\FILES.BBS is empty.\r\n"
            "- Error  53  File not found D:\\LOOP\\FILES.BBS\r\n"
            "* Error  76  Path not found D:\\LOOPDIR\\FILES.BBS\r\n");
  EXPECT_EQ(bbs.read("REQ.OUT"), "Request path D:\\GOOD\\\r\n");
}

}  // namespace
}  // namespace kelpod3::e2e
