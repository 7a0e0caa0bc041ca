// Environment: the process's environment variables as plain data, a view of
// NAME=VALUE strings that outlive it (the block the process started with, or
// a test's). The real host takes the view when it is made, which copies
// nothing, so that making a host allocates no memory.
#pragma once

#include <cstring>
#include <optional>
#include <span>
#include <string_view>

namespace kelpod3 {

struct Environment {
  std::span<const char* const> entries;

  // The value of the first entry named `name`, as a look-up of the process
  // environment finds it.
  std::optional<std::string_view> find(std::string_view name) const {
    for (const char* entry : entries) {
      if (std::strncmp(entry, name.data(), name.size()) == 0 && entry[name.size()] == '=') {
        return std::string_view(entry + name.size() + 1);
      }
    }
    return std::nullopt;
  }
};

}  // namespace kelpod3
