// Areas of the listing and what the conversion makes of them, for tests: an
// area in its usual shape, the block the area file holds for it and its
// request line, each with CR LF line ends (not to be passed through a CR LF
// conversion again).
#pragma once

#include <cstddef>
#include <string>

namespace kelpod3::test_support {

// "FileArea TAG", level 10, the description and the download path, and the
// area's end, as the listing holds them.
inline std::string listedArea(const std::string& tag, const std::string& path,
                              const std::string& description) {
  return "FileArea " + tag + "\r\nLevel           10\r\nDesc            " + description +
         "\r\nDownloadPath    " + path + "\r\nEndFileArea\r\n";
}

// The same with the description "Area TAG".
inline std::string listedArea(const std::string& tag, const std::string& path) {
  return listedArea(tag, path, "Area " + tag);
}

// The block the area file holds for the area: its lines indented, then an
// empty line.
inline std::string areaBlock(const std::string& tag, const std::string& path,
                             const std::string& description) {
  return "    FileArea " + tag + "\r\n        Level           10\r\n        Desc            " +
         description + "\r\n        DownloadPath    " + path + "\r\n    EndFileArea\r\n\r\n";
}

inline std::string areaBlock(const std::string& tag, const std::string& path) {
  return areaBlock(tag, path, "Area " + tag);
}

// The request file's line for an area whose description is longer than its
// path (the path is not cut).
inline std::string requestLine(const std::string& path) {
  return "Request path " + path + "\r\n";
}

// Good areas G01, G02, ... on D:\GOOD\: the listing, the area file and the
// request file they give. Up to 99 areas their blocks have one length.
struct GoodAreas {
  static constexpr const char* kPath = "D:\\GOOD\\";

  std::string listing, areaFile, requestFile;
  std::size_t blockSize = areaBlock("G01", kPath).size();

  explicit GoodAreas(int count) {
    for (int i = 1; i <= count; ++i) {
      // The number is appended: "G" + a temporary string sets off a false
      // -Wrestrict in GCC 12.
      std::string tag = i < 10 ? "G0" : "G";
      tag.append(std::to_string(i));
      listing += listedArea(tag, kPath);
      areaFile += areaBlock(tag, kPath);
      requestFile += requestLine(kPath);
    }
  }
  // The request lines of the areas whose blocks fit in `bytes` of the area file.
  std::string requestLinesWithin(std::size_t bytes) const {
    return requestFile.substr(0, bytes / blockSize * requestLine(kPath).size());
  }
};

}  // namespace kelpod3::test_support
