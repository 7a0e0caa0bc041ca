/*
 * Appended bytes gather in one buffer that goes out in a single write call once it is full and
 * more arrive. The path constructor hands its descriptor to the other one, which checks it, and
 * the destructor sends what is left before closing.
 */
#include "bench/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kelpod3::bench {

namespace {

[[noreturn]] void failWith(const std::string& path) {
  std::fprintf(stderr, "%s: %s\n", path.c_str(), std::strerror(errno));
  std::exit(1);
}

}  // namespace

OutputFile::OutputFile(const std::string& path, std::size_t block)
    : OutputFile(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), path, block) {}

OutputFile::OutputFile(int fd, const std::string& name, std::size_t block)
    : path_(name), fd_(fd), block_(block) {
  if (fd_ < 0) failWith(name);
  buffer_.reserve(block);
}

OutputFile::~OutputFile() {
  writeOut();
  if (::close(fd_) != 0) failWith(path_);
}

OutputFile& OutputFile::operator<<(std::string_view bytes) {
  // With a block of 4, "abcdef" stores "abcd", writes it when "e" is due and leaves "ef" in the
  // buffer. The block must be at least 1, or the loop never advances.
  while (!bytes.empty()) {
    if (buffer_.size() == block_) writeOut();
    const std::size_t piece = std::min(bytes.size(), block_ - buffer_.size());
    buffer_.append(bytes.substr(0, piece));
    bytes.remove_prefix(piece);
  }
  return *this;
}

void OutputFile::writeOut() {
  if (buffer_.empty()) return;
  if (::write(fd_, buffer_.data(), buffer_.size()) != static_cast<ssize_t>(buffer_.size())) {
    failWith(path_);
  }
  buffer_.clear();
}

}  // namespace kelpod3::bench
