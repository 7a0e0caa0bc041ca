// An output file of the benchmark tools, written with plain write calls in
// blocks of a fixed size: a block goes out when a byte arrives for a full
// buffer, the rest at the close. A failure of the system ends the process
// with a message naming the file. It may also write to a descriptor that is
// already open, such as standard output, which it closes at the end as well.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kelpod3::bench {

class OutputFile {
 public:
  OutputFile(const std::string& path, std::size_t block);
  OutputFile(int fd, const std::string& name, std::size_t block);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  OutputFile& operator<<(std::string_view bytes);

 private:
  void writeOut();

  std::string path_;
  int fd_;
  std::size_t block_;
  std::string buffer_;
};

}  // namespace kelpod3::bench
