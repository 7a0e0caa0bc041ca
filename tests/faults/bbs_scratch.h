// A small BBS in a scratch directory for the fault tests: the working
// directory run/ with KELPOD3.CFG and the listing AREAS.BBS, drive D: at
// run/d with a good area directory GOOD, and the program run there.
#pragma once

#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/program_runner.h"

namespace kelpod3::e2e {

// An area of the listing; every area of one path gives one request line.
inline std::string area(const std::string& tag, const std::string& path) {
  return "FileArea " + tag + "\r\nLevel           10\r\nDesc            Area " + tag +
         "\r\nDownloadPath    " + path + "\r\nEndFileArea\r\n";
}

inline std::string goodAreas(int count) {
  std::string listing;
  // The tag is appended, not "G" + a temporary string, which sets off a
  // false -Wrestrict in GCC 12.
  for (int i = 0; i < count; ++i)
    listing += area(std::string(1, 'G').append(std::to_string(i)), "D:\\GOOD\\");
  return listing;
}

// True when the output ends with the fatal report of `message`.
inline bool endsWithReport(const ProgramRun& run, const std::string& message) {
  const std::regex report("\r\n" + message +
                          " in line 0 of module KELPOD3  at address [0-9A-F]{4}:[0-9A-F]{4}\r\n$");
  return std::regex_search(run.output, report);
}

class BbsScratch {
 public:
  BbsScratch() {
    configure("AREAS.BBS\r\nAREA.OUT\r\nREQ.OUT\r\n");
    dir.write("run/d/GOOD/FILES.BBS", "a good file list\r\n");
  }

  void configure(const std::string& configuration) const {
    dir.write("run/KELPOD3.CFG", configuration);
  }
  void list(const std::string& listing) const { dir.write("run/AREAS.BBS", listing); }
  // A path inside the working directory, for the host.
  std::string path(const std::string& relative) const { return dir.pathOf("run/" + relative); }
  std::string read(const std::string& relative) const { return dir.read("run/" + relative); }
  void write(const std::string& relative, const std::string& bytes) const {
    dir.write("run/" + relative, bytes);
  }

  ProgramRun run(std::vector<std::string> environment = {}) const {
    // Appended, not "..." + path(...): a text put in front of a temporary
    // string sets off a false -Wrestrict in GCC 12.
    std::string drive = "KELPOD3_DRIVE_D=";
    environment.push_back(drive.append(path("d")));
    return dir.run("run", environment);
  }

  Scratch dir;
};

}  // namespace kelpod3::e2e
