// The fixed channel numbers of the run.
#pragma once

#include <cstdint>

namespace kelpod3 {

constexpr std::int16_t kConfigChannel = 1;
constexpr std::int16_t kListingChannel = 1;
constexpr std::int16_t kAreaFileChannel = 2;
constexpr std::int16_t kRequestFileChannel = 3;
constexpr std::int16_t kFileListChannel = 4;
constexpr std::int16_t kLogChannel = 5;

}  // namespace kelpod3
