// What the run is doing with which of its files, as plain data: the driver,
// the scanner, the area output and the file-list check set it before each
// step that touches a file, and the notes after a fatal end read it to name
// the file the report is about.
#pragma once

#include <cstdint>

namespace kelpod3 {

enum class FileRole : std::uint8_t {
  None,
  Configuration,
  Listing,
  AreaFile,
  RequestFile,
  Log,
  FileList,
};
constexpr int kFileRoles = 7;

enum class FileStep : std::uint8_t {
  Open,
  Read,      // an item of the file
  ReadArea,  // an area of the listing: its record lines, its path, its counts
  Write,
  Measure,
  Close,
};

struct FileOperation {
  FileRole role = FileRole::None;
  FileStep step = FileStep::Open;
};

}  // namespace kelpod3
