// The bytes the item and line readers take: the bytes of the last refill,
// and a refill when they are used up. The end of the data is met when a
// refill gives no byte, or at byte 26 unless the source reads byte 26 as
// data (a character device); from then on there is no byte. A delivered
// byte can be put back once. The readers tell the source of every line end
// they pass, so that it knows the line it stands on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kelpod3 {

class ByteSource {
 public:
  static constexpr int kNoByte = -1;
  static constexpr unsigned char kEndOfData = 26;

  // The next byte (0 to 255), or kNoByte at the end of the data.
  int next() {
    if (!moreData_) return kNoByte;
    if (position_ == end_ && !takeRefill()) return kNoByte;
    const auto byte = static_cast<unsigned char>(*position_);
    if (byte == kEndOfData && endsAtByte26_) {
      moreData_ = false;
      return kNoByte;
    }
    ++position_;
    return byte;
  }
  // Gives back the byte `next` delivered last.
  void putBack() { --position_; }

  // The bytes of the last refill not delivered yet (none after the end of
  // the data), for a reader that takes a run of them at once; `skip` passes
  // the ones it took. Byte 26 may be among them: its rule is `next`'s.
  std::string_view waiting() const {
    if (!moreData_) return {};
    return std::string_view(position_, static_cast<std::size_t>(end_ - position_));
  }
  void skip(std::size_t count) { position_ += count; }

  // Line ends as the readers pass them: a CR alone, a CR LF, or an LF with
  // no CR before it, which a text written on this host has but a DOS text
  // has not. The line of the next byte counts from 1.
  void passLineEnd() { ++lineEnds_; }
  void passLineFeedWithoutReturn() {
    ++lineEnds_;
    lineFeedWithoutReturn_ = true;
  }
  std::uint32_t line() const { return lineEnds_ + 1; }
  bool metLineFeedWithoutReturn() const { return lineFeedWithoutReturn_; }

 protected:
  ByteSource() = default;
  ~ByteSource() = default;
  ByteSource(const ByteSource&) = delete;
  ByteSource& operator=(const ByteSource&) = delete;

  // The next bytes of the data, empty at its end; they stay where they are
  // until the next refill.
  virtual std::string_view refill() = 0;

  void readByte26AsData() { endsAtByte26_ = false; }

 private:
  bool takeRefill() {
    const std::string_view bytes = refill();
    position_ = bytes.data();
    end_ = bytes.data() + bytes.size();
    moreData_ = !bytes.empty();
    return moreData_;
  }

  const char* position_ = nullptr;
  const char* end_ = nullptr;
  bool moreData_ = true;
  bool endsAtByte26_ = true;
  std::uint32_t lineEnds_ = 0;
  bool lineFeedWithoutReturn_ = false;
};

}  // namespace kelpod3
