// A temporary directory for tests on real files, removed with everything in
// it when the object goes; helpers write, read and make files in it by paths
// relative to it. Its name is as long as the e2e tests have always had it,
// for the tests whose DOS names come near the limit of a name's length.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace kelpod3::test_support {

class ScratchDirectory {
 public:
  ScratchDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kelpod3-tst-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::string& path() const { return path_; }
  std::string pathOf(const std::string& relative) const { return path_ + "/" + relative; }

  // Writes `bytes` to `relative`, making its directories.
  void write(const std::string& relative, const std::string& bytes) const {
    const std::filesystem::path file = pathOf(relative);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) throw std::runtime_error("cannot write " + relative);
  }
  void makeDirectory(const std::string& relative) const {
    std::filesystem::create_directories(pathOf(relative));
  }
  std::string read(const std::string& relative) const {
    std::ifstream in(pathOf(relative), std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + relative);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  bool exists(const std::string& relative) const {
    return std::filesystem::exists(pathOf(relative));
  }

 private:
  std::string path_;
};

}  // namespace kelpod3::test_support
