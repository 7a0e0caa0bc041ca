#include "run/notes.h"

namespace kelpod3 {

void Notes::writeTo(Host& host) const {
  for (const std::string& note : lines_) {
    const std::string line = "kelpod3: " + note + "\n";
    host.writeErrorOutput(line.data(), line.size());
  }
}

}  // namespace kelpod3
