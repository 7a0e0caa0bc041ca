// A small BBS in a scratch directory for the fault tests: the working
// directory run/ with KELPOD3.CFG and the listing AREAS.BBS, drive D: at
// run/d with a good area directory GOOD (that of GoodAreas), and the program
// run there.
#pragma once

#include <string>
#include <vector>

#include "testing/fatal_report.h"
#include "testing/listing.h"
#include "tests/e2e/program_runner.h"

namespace kelpod3::e2e {

using test_support::endsWithFatalReport;
using test_support::GoodAreas;
using test_support::listedArea;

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
