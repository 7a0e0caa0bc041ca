// FakeEnvironment: the environment of the fake host, which a test sets before
// the run; the Environment it is views the entries it keeps.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "host/environment.h"

namespace kelpod3 {

class FakeEnvironment : public Environment {
 public:
  FakeEnvironment() = default;
  FakeEnvironment(const FakeEnvironment&) = delete;
  FakeEnvironment& operator=(const FakeEnvironment&) = delete;

  // Sets `name` to `value`, in place of an earlier value.
  void set(const std::string& name, const std::string& value) {
    const std::string entry = name + "=" + value;
    for (std::string& held : held_) {
      if (held.starts_with(name + "=")) {
        held = entry;
        viewHeld();
        return;
      }
    }
    held_.push_back(entry);
    viewHeld();
  }

 private:
  void viewHeld() {
    pointers_.clear();
    for (const std::string& held : held_) pointers_.push_back(held.c_str());
    entries = pointers_;
  }

  std::deque<std::string> held_;
  std::vector<const char*> pointers_;
};

}  // namespace kelpod3
