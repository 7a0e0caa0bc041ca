// The fatal report a failed run ends its standard output with, for tests:
// "\r\n<message> in line 0 of module KELPOD3  at address XXXX:YYYY\r\n", XXXX
// and YYYY four upper-case hex digits each. The address is never compared to
// a fixed value, only to the address of another report.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kelpod3::test_support {

struct FatalReport {
  std::size_t at = 0;   // where the report begins in the output: its "\r\n"
  std::string message;  // "File not found"
  std::string address;  // "XXXX:YYYY"
};

namespace fatal_report_detail {

constexpr std::string_view kPlace = " in line 0 of module KELPOD3  at address ";

inline bool isAddress(std::string_view text) {
  if (text.size() != 9 || text[4] != ':') return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (i != 4 && !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

// The last bytes of `output`, with line ends and other control bytes
// written out, for a failure message.
inline std::string shownEnd(const std::string& output) {
  constexpr std::size_t kShown = 240;
  const std::size_t from = output.size() > kShown ? output.size() - kShown : 0;
  std::string shown = from > 0 ? "..." : "";
  for (std::size_t i = from; i < output.size(); ++i) {
    const auto c = static_cast<unsigned char>(output[i]);
    if (c == '\r') {
      shown += "\\r";
    } else if (c == '\n') {
      shown += "\\n";
    } else if (c < 0x20 || c >= 0x7F) {
      constexpr char kHex[] = "0123456789ABCDEF";
      shown += {'\\', 'x', kHex[c >> 4], kHex[c & 15]};
    } else {
      shown += static_cast<char>(c);
    }
  }
  return "\"" + shown + "\"";
}

}  // namespace fatal_report_detail

// The report at the end of `output`, or nullopt when it ends with none.
inline std::optional<FatalReport> fatalReportAtEnd(const std::string& output) {
  using namespace fatal_report_detail;
  const std::size_t tail = kPlace.size() + 9 + 2;
  if (output.size() < tail + 2 || !output.ends_with("\r\n")) return std::nullopt;
  const std::size_t place = output.size() - tail;
  const std::string_view rest(output.data() + place, tail);
  if (!rest.starts_with(kPlace) || !isAddress(rest.substr(kPlace.size(), 9))) return std::nullopt;
  const std::size_t at = output.rfind("\r\n", place - 2);
  if (at == std::string::npos) return std::nullopt;
  return FatalReport{at, output.substr(at + 2, place - at - 2),
                     std::string(rest.substr(kPlace.size(), 9))};
}

// `output` ends with the fatal report of `message`.
inline ::testing::AssertionResult endsWithFatalReport(const std::string& output,
                                                      const std::string& message) {
  const std::optional<FatalReport> report = fatalReportAtEnd(output);
  if (!report) {
    return ::testing::AssertionFailure()
           << "the output ends with no fatal report: " << fatal_report_detail::shownEnd(output);
  }
  if (report->message != message) {
    return ::testing::AssertionFailure()
           << "the fatal report is of \"" << report->message << "\", not of \"" << message << "\"";
  }
  return ::testing::AssertionSuccess();
}

// `output` ends with a fatal report of some message: letters, spaces and
// slashes, as every error's message is.
inline ::testing::AssertionResult endsWithAFatalReport(const std::string& output) {
  const std::optional<FatalReport> report = fatalReportAtEnd(output);
  if (!report) {
    return ::testing::AssertionFailure()
           << "the output ends with no fatal report: " << fatal_report_detail::shownEnd(output);
  }
  const bool wordy =
      !report->message.empty() &&
      report->message.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz/ ") ==
          std::string::npos;
  if (!wordy) {
    return ::testing::AssertionFailure()
           << "the fatal report's message is no error's message: \"" << report->message << "\"";
  }
  return ::testing::AssertionSuccess();
}

// `text` is the fatal report of `message` and nothing else.
inline ::testing::AssertionResult isFatalReport(const std::string& text,
                                                const std::string& message) {
  ::testing::AssertionResult ends = endsWithFatalReport(text, message);
  if (!ends) return ends;
  if (fatalReportAtEnd(text)->at != 0) {
    return ::testing::AssertionFailure()
           << "the fatal report of \"" << message
           << "\" follows other output: " << fatal_report_detail::shownEnd(text);
  }
  return ::testing::AssertionSuccess();
}

}  // namespace kelpod3::test_support
