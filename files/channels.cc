#include "files/channels.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <new>
#include <utility>

#include "errors/run_error.h"
#include "files/dos_name.h"
#include "files/drives.h"
#include "files/host_path.h"

namespace kelpod3 {

namespace {

constexpr int kNoByte = -1;
constexpr int kTab = 9;
constexpr int kLineFeed = 10;
constexpr int kReturn = 13;
constexpr int kEndOfData = 26;
constexpr int kSpace = 32;
constexpr int kQuote = 34;
constexpr int kComma = 44;
constexpr std::int16_t kLastChannel = 255;

bool validNumber(std::int16_t number) {
  return number >= 1 && number <= kLastChannel;
}

// The first byte of [start, stop) that is one of `bytes`, or `stop`.
const char* firstOf(const char* start, const char* stop, std::initializer_list<char> bytes) {
  for (const char byte : bytes) {
    const auto count = static_cast<std::size_t>(stop - start);
    if (const void* found = std::memchr(start, byte, count)) stop = static_cast<const char*>(found);
  }
  return stop;
}

// A refused read, write, cut-off or close.
Error refusalError(HostStatus status) {
  return status == HostStatus::Locked ? Error::PermissionDenied : Error::PathFileAccessError;
}

// A failed write-out as the channel reports it: a character device reports
// every write it did not take as a device error.
std::optional<Error> writeOutError(const Channel& channel, std::optional<Error> error) {
  return error && channel.characterDevice ? Error::DeviceIoError : error;
}

// A failed open: the conditions every open tells apart, and `otherwise`.
Error openError(HostStatus status, Error otherwise) {
  switch (status) {
    case HostStatus::NoSuchDirectory:
      return Error::PathNotFound;
    case HostStatus::IsDirectory:
    case HostStatus::AccessDenied:
      return Error::PathFileAccessError;
    case HostStatus::Locked:
      return Error::PermissionDenied;
    default:
      return otherwise;
  }
}

Error createError(HostStatus status) {
  switch (status) {
    case HostStatus::DirectoryFull:
    case HostStatus::NoSpace:
    case HostStatus::TooManyOpen:
      return Error::TooManyFiles;
    case HostStatus::NotFound:
      return Error::FileNotFound;
    default:
      return openError(status, Error::PathFileAccessError);
  }
}

// The open channels, each found by its number in one step.
class ChannelTable {
 public:
  // The open channel of `number`, or null; any number may be asked.
  Channel* find(std::int16_t number) const {
    return validNumber(number) ? slots_[static_cast<std::size_t>(number)].get() : nullptr;
  }
  Channel& add(std::unique_ptr<Channel> channel) {
    auto& slot = slots_[static_cast<std::size_t>(channel->number)];
    slot = std::move(channel);
    return *slot;
  }
  void remove(std::int16_t number) { slots_[static_cast<std::size_t>(number)].reset(); }
  // The open channel with the lowest number, or null.
  Channel* lowest() const {
    auto found = std::find_if(slots_.begin(), slots_.end(),
                              [](const std::unique_ptr<Channel>& slot) { return slot != nullptr; });
    return found == slots_.end() ? nullptr : found->get();
  }
  // Whether `test` holds for an open channel, asked in the order of numbers.
  template <typename Test>
  bool anyOf(Test test) const {
    return std::any_of(slots_.begin(), slots_.end(),
                       [&](const std::unique_ptr<Channel>& slot) { return slot && test(*slot); });
  }
  template <typename Visit>
  void forEach(Visit visit) const {
    for (const std::unique_ptr<Channel>& slot : slots_) {
      if (slot) visit(*slot);
    }
  }

 private:
  std::array<std::unique_ptr<Channel>, kLastChannel + 1> slots_{};
};

}  // namespace

class Channels::Impl {
 public:
  explicit Impl(Host& platform)
      : host(platform), drives(Drives::fromHost(platform)), paths(platform, drives) {}

  // The open channel of `number`: error 52 when there is none.
  Channel& existing(std::int16_t number) {
    Channel* channel = open.find(number);
    if (!channel) raiseError(Error::BadFileNameOrNumber);
    return *channel;
  }

  Channel& readableChannel(std::int16_t number, Error outputError) {
    Channel& channel = existing(number);
    if (channel.mode == ChannelMode::Output) raiseError(outputError);
    return channel;
  }

  std::optional<Error> openChannel(std::int16_t number, const Text& name, ChannelMode mode);
  Channel& take(std::int16_t number, ChannelMode mode, std::string fullName);
  void openDevice(Channel& channel);
  std::optional<Error> openFileForInput(Channel& channel);
  void openFileForOutput(Channel& channel);
  FileHandle openForWriting(const std::string& path);
  bool openElsewhere(const Channel& channel, const std::optional<FileId>& id) const;

  std::optional<Error> writeOut(Channel& channel);
  void writeOutOrFail(Channel& channel);
  void close(std::int16_t number);

  // The byte source of every read: the next byte, or kNoByte at the end of
  // the data. Only a refill calls the host.
  int next(Channel& channel) {
    if (!channel.moreData) return kNoByte;
    if (channel.bufferPosition == channel.bufferFill && !refill(channel)) {
      channel.moreData = false;
      return kNoByte;
    }
    const auto byte = static_cast<unsigned char>(channel.buffer[channel.bufferPosition]);
    if (byte == kEndOfData && !channel.characterDevice) {
      channel.moreData = false;
      return kNoByte;
    }
    ++channel.bufferPosition;
    return byte;
  }
  // Gives back the byte `next` delivered last; it is still in the buffer.
  static void putBack(Channel& channel) { --channel.bufferPosition; }
  bool refill(Channel& channel);

  int skipSpaces(Channel& channel) {
    int byte = next(channel);
    while (byte == kSpace) byte = next(channel);
    return byte;
  }
  // After a CR that ends a value: an LF directly after it goes with it.
  void consumeLineFeed(Channel& channel) {
    const int byte = next(channel);
    if (byte != kLineFeed && byte != kNoByte) putBack(channel);
  }
  void collect(int byte) {
    value.push_back(static_cast<char>(byte));
    if (value.size() >= static_cast<std::size_t>(Text::kMaxLength))
      raiseError(Error::IllegalFunctionCall);
  }
  // Collects, as `collect` would one by one, the bytes waiting in the buffer
  // up to the first of `ends` or of the bytes with a rule of their own (0,
  // 26); true when it collected any. Each kind of byte is found by one
  // memchr within what is left, which beats a test of every byte.
  bool collectRun(Channel& channel, std::initializer_list<char> ends) {
    if (!channel.moreData) return false;
    const char* start = channel.buffer.data() + channel.bufferPosition;
    const std::size_t room = static_cast<std::size_t>(Text::kMaxLength) - value.size();
    const char* limit = start + std::min(room, channel.bufferFill - channel.bufferPosition);
    const char* stop = firstOf(start, firstOf(start, limit, ends), {'\0', kEndOfData});
    if (stop == start) return false;
    value.append(start, stop);
    channel.bufferPosition += static_cast<std::size_t>(stop - start);
    if (value.size() >= static_cast<std::size_t>(Text::kMaxLength))
      raiseError(Error::IllegalFunctionCall);
    return true;
  }
  void readQuoted(Channel& channel);
  void readBare(Channel& channel, int first);
  std::string_view bareValue() const;
  void readLine(Channel& channel);

  Host& host;
  Drives drives;
  HostPathMap paths;
  ChannelTable open;
  std::string value;  // the bytes collected by the read in progress
};

namespace {

// A channel taken by an open: given back when the open fails.
class PendingChannel {
 public:
  PendingChannel(ChannelTable& table, Channel& channel) : table_(table), channel_(channel) {}
  ~PendingChannel() {
    if (!kept_) table_.remove(channel_.number);
  }
  PendingChannel(const PendingChannel&) = delete;
  PendingChannel& operator=(const PendingChannel&) = delete;

  Channel& channel() { return channel_; }
  void keep() { kept_ = true; }

 private:
  ChannelTable& table_;
  Channel& channel_;
  bool kept_ = false;
};

}  // namespace

// Both opens: resolve the name, check the number, take the channel's memory
// and open the device or file; a failure gives the channel back. A missing
// input file or directory is returned as 53 or 76, every other failure is
// raised; nothing when the channel is open.
std::optional<Error> Channels::Impl::openChannel(std::int16_t number, const Text& name,
                                                 ChannelMode mode) {
  ResolvedName resolved = resolveName(name.bytes(), drives);
  PendingChannel pending(open, take(number, mode, std::move(resolved.fullName)));
  if (resolved.device) {
    openDevice(pending.channel());
  } else if (mode == ChannelMode::Input) {
    if (const std::optional<Error> missing = openFileForInput(pending.channel())) return missing;
  } else {
    openFileForOutput(pending.channel());
  }
  pending.keep();
  return std::nullopt;
}

// Puts a new channel for `number` into the table.
Channel& Channels::Impl::take(std::int16_t number, ChannelMode mode, std::string fullName) {
  if (!validNumber(number)) raiseError(Error::BadFileNameOrNumber);
  if (open.find(number)) raiseError(Error::FileAlreadyOpen);
  try {
    auto channel = std::make_unique<Channel>();
    channel->number = number;
    channel->mode = mode;
    channel->fullName = std::move(fullName);
    return open.add(std::move(channel));
  } catch (const std::bad_alloc&) {
    raiseError(Error::OutOfMemory);
  }
}

void Channels::Impl::openDevice(Channel& channel) {
  const bool keyboard = channel.fullName == "KYBD:" || channel.fullName == "CONS:";
  if (!keyboard || channel.mode != ChannelMode::Input || host.isTerminal(StdStream::Input)) {
    raiseError(Error::DeviceUnavailable);
  }
  channel.fromStandardInput = true;
  channel.characterDevice = true;
  channel.bufferCapacity = 1;
}

// The file is opened by its exact host name first; only when that name is
// missing is the host searched for the name in another case or DOS form. A
// missing file or directory is returned as 53 or 76.
std::optional<Error> Channels::Impl::openFileForInput(Channel& channel) {
  const std::optional<std::string> exact = paths.exactPath(channel.fullName);
  if (!exact) return Error::PathNotFound;
  HostResult<FileHandle> opened = host.openForReading(*exact);
  if (opened.status == HostStatus::NotFound || opened.status == HostStatus::NoSuchDirectory) {
    const HostPath target = paths.lookUp(channel.fullName, opened.status == HostStatus::NotFound
                                                               ? ExactAttempt::FileMissing
                                                               : ExactAttempt::DirectoryMissing);
    if (target.kind == HostPathKind::NoDirectory) return Error::PathNotFound;
    if (target.kind == HostPathKind::NewName) return Error::FileNotFound;
    opened = host.openForReading(target.path);
  }
  if (!opened.ok()) {
    const Error error = openError(opened.status, Error::FileNotFound);
    if (error == Error::FileNotFound || error == Error::PathNotFound) return error;
    raiseError(error);
  }
  channel.handle = opened.value;
  channel.fileId = host.fileId(channel.handle);
  channel.characterDevice = host.isCharacterDevice(channel.handle);
  if (channel.characterDevice) channel.bufferCapacity = 1;
  return std::nullopt;
}

bool Channels::Impl::openElsewhere(const Channel& channel, const std::optional<FileId>& id) const {
  return open.anyOf([&](const Channel& other) {
    if (other.number == channel.number) return false;
    return other.fullName == channel.fullName || (id && other.fileId == id);
  });
}

void Channels::Impl::openFileForOutput(Channel& channel) {
  if (openElsewhere(channel, std::nullopt)) raiseError(Error::FileAlreadyOpen);
  const HostPath target = paths.lookUp(channel.fullName);
  if (target.kind == HostPathKind::NoDirectory) raiseError(Error::PathNotFound);
  std::optional<PathInfo> info = target.info;
  if (target.kind == HostPathKind::Found && !info) info = host.pathInfo(target.path);
  if (info && info->kind != PathKind::Missing) {
    if (openElsewhere(channel, info->id)) raiseError(Error::FileAlreadyOpen);
    channel.fileId = info->id;
  }
  channel.handle = openForWriting(target.path);
  if (!channel.fileId) channel.fileId = host.fileId(channel.handle);
  channel.characterDevice = host.isCharacterDevice(channel.handle);
  if (channel.characterDevice) channel.bufferCapacity = 1;
  channel.truncatePending = !channel.characterDevice;
}

// Opens the existing file for writing, or creates it and opens it then.
FileHandle Channels::Impl::openForWriting(const std::string& path) {
  HostResult<FileHandle> opened = host.openForWriting(path);
  if (opened.status == HostStatus::NotFound) {
    const HostStatus created = host.createFile(path);
    if (created != HostStatus::Ok) raiseError(createError(created));
    paths.noteCreated(path);
    opened = host.openForWriting(path);
    if (opened.status == HostStatus::NotFound) raiseError(Error::FileNotFound);
  }
  if (!opened.ok()) raiseError(openError(opened.status, Error::TooManyFiles));
  return opened.value;
}

bool Channels::Impl::refill(Channel& channel) {
  channel.bufferPosition = 0;
  channel.bufferFill = 0;
  if (channel.fromStandardInput) {
    const std::optional<unsigned char> key = host.readKey(-1);
    if (!key) return false;
    channel.buffer[0] = static_cast<char>(*key);
    channel.bufferFill = 1;
    return true;
  }
  const HostResult<std::size_t> read =
      host.readFile(channel.handle, channel.buffer.data(), channel.bufferCapacity);
  if (!read.ok()) raiseError(refusalError(read.status));
  channel.bufferFill = read.value;
  return read.value > 0;
}

// Writes the waiting bytes, cutting the old contents off first when that is
// still pending; returns the error it met, if any. The cut-off stays
// pending until it succeeds, so no old byte survives behind new ones. A
// refused write keeps the bytes waiting.
std::optional<Error> Channels::Impl::writeOut(Channel& channel) {
  if (channel.truncatePending) {
    const HostStatus cut = host.truncateFile(channel.handle);
    if (cut != HostStatus::Ok) return refusalError(cut);
    channel.truncatePending = false;
  }
  if (channel.bufferPosition == 0) return std::nullopt;
  const std::size_t waiting = channel.bufferPosition;
  const HostResult<std::size_t> written =
      host.writeFile(channel.handle, channel.buffer.data(), waiting);
  if (!written.ok() && written.status != HostStatus::NoSpace) return refusalError(written.status);
  channel.bufferPosition = 0;
  if (written.ok() && written.value == waiting) return std::nullopt;
  return Error::DiskFull;
}

// A write-out while the channel stays in use: a full disk closes it.
void Channels::Impl::writeOutOrFail(Channel& channel) {
  const std::optional<Error> error = writeOut(channel);
  const std::optional<Error> reported = writeOutError(channel, error);
  if (error == Error::DiskFull) {
    host.closeFile(channel.handle);
    open.remove(channel.number);
  }
  if (reported) raiseError(*reported);
}

void Channels::Impl::close(std::int16_t number) {
  Channel* found = open.find(number);
  if (!found) return;
  Channel& channel = *found;
  std::optional<Error> error;
  if (channel.mode == ChannelMode::Output) error = writeOutError(channel, writeOut(channel));
  if (channel.handle >= 0) {
    const HostStatus closed = host.closeFile(channel.handle);
    if (!error && closed != HostStatus::Ok) error = refusalError(closed);
  }
  open.remove(number);
  if (error) raiseError(*error);
}

void Channels::Impl::readQuoted(Channel& channel) {
  for (int byte = next(channel); byte != kQuote; byte = next(channel)) {
    if (byte == kNoByte) return;
    if (byte != 0) collect(byte);
    collectRun(channel, {kQuote});
  }
  const int after = skipSpaces(channel);
  if (after == kReturn) {
    consumeLineFeed(channel);
  } else if (after != kComma && after != kNoByte) {
    putBack(channel);
  }
}

void Channels::Impl::readBare(Channel& channel, int first) {
  int byte = first;
  for (;;) {
    if (byte == kNoByte || byte == kComma) return;
    if (byte == kReturn) {
      consumeLineFeed(channel);
      return;
    }
    if (byte == kLineFeed) {
      // The line feeds and one CR directly after them are dropped; the byte
      // behind them goes on as any other.
      do byte = next(channel);
      while (byte == kLineFeed);
      if (byte == kReturn) byte = next(channel);
      continue;
    }
    if (byte != 0) collect(byte);
    collectRun(channel, {kReturn, kComma, kLineFeed});
    byte = next(channel);
  }
}

// The value of a bare item: without leading spaces and tabs and trailing
// spaces; or, when the bytes begin with a double quote once leading tabs are
// gone, what follows that quote up to the next one.
std::string_view Channels::Impl::bareValue() const {
  const std::string_view bytes = value;
  const std::size_t afterTabs = bytes.find_first_not_of(static_cast<char>(kTab));
  if (afterTabs != std::string_view::npos && bytes[afterTabs] == kQuote) {
    const std::string_view quoted = bytes.substr(afterTabs + 1);
    return quoted.substr(0, quoted.find(static_cast<char>(kQuote)));
  }
  const std::size_t start = bytes.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  return bytes.substr(start, bytes.find_last_not_of(static_cast<char>(kSpace)) - start + 1);
}

void Channels::Impl::readLine(Channel& channel) {
  int byte = next(channel);
  if (byte == kNoByte) raiseError(Error::InputPastEndOfFile);
  bool afterLineFeed = false;
  for (; byte != kNoByte; byte = next(channel)) {
    if (byte == kReturn && !afterLineFeed) {
      consumeLineFeed(channel);
      return;
    }
    afterLineFeed = byte == kLineFeed;
    if (byte != 0) collect(byte);
    if (collectRun(channel, {kReturn, kLineFeed})) {
      afterLineFeed = false;
    }
  }
}

Channels::Channels(Host& host) : impl_(std::make_unique<Impl>(host)) {}

Channels::~Channels() = default;

const std::vector<std::string>& Channels::driveNotes() const {
  return impl_->drives.notes();
}

void Channels::openInput(std::int16_t number, const Text& name, Access) {
  if (const std::optional<Error> missing = impl_->openChannel(number, name, ChannelMode::Input)) {
    raiseError(*missing);
  }
}

std::optional<Error> Channels::openInputOrMissing(std::int16_t number, const Text& name, Access) {
  return impl_->openChannel(number, name, ChannelMode::Input);
}

void Channels::openOutput(std::int16_t number, const Text& name, Access) {
  impl_->openChannel(number, name, ChannelMode::Output);
}

void Channels::closeChannel(std::int16_t number) {
  impl_->close(number);
}

void Channels::closeAll() {
  while (Channel* channel = impl_->open.lowest()) impl_->close(channel->number);
}

bool Channels::atEnd(std::int16_t number) {
  Channel& channel = impl_->readableChannel(number, Error::BadFileMode);
  if (impl_->next(channel) == kNoByte) return true;
  Impl::putBack(channel);
  return false;
}

bool Channels::atEndOfItems(std::int16_t number) {
  Channel& channel = impl_->readableChannel(number, Error::BadFileMode);
  if (impl_->skipSpaces(channel) == kNoByte) return true;
  Impl::putBack(channel);
  return false;
}

std::int32_t Channels::fileLength(std::int16_t number) {
  Channel& channel = impl_->existing(number);
  if (channel.mode == ChannelMode::Output) impl_->writeOutOrFail(channel);
  if (channel.fromStandardInput) return 0;
  const HostResult<std::int64_t> size = impl_->host.fileSize(channel.handle);
  if (!size.ok()) raiseError(refusalError(size.status));
  return static_cast<std::int32_t>(
      std::min<std::int64_t>(size.value, std::numeric_limits<std::int32_t>::max()));
}

Text Channels::readItem(std::int16_t number) {
  Channel& channel = impl_->readableChannel(number, Error::InputPastEndOfFile);
  const int first = impl_->skipSpaces(channel);
  if (first == kNoByte) raiseError(Error::InputPastEndOfFile);
  impl_->value.clear();
  if (first == kQuote) {
    impl_->readQuoted(channel);
    return Text(impl_->value);
  }
  impl_->readBare(channel, first);
  return Text(impl_->bareValue());
}

Text Channels::readLine(std::int16_t number) {
  Channel& channel = impl_->readableChannel(number, Error::InputPastEndOfFile);
  impl_->value.clear();
  impl_->readLine(channel);
  return Text(impl_->value);
}

bool Channels::isOpen(std::int16_t number) const {
  return impl_->open.find(number) != nullptr;
}

Channel& Channels::outputChannel(std::int16_t number) {
  Channel& channel = impl_->existing(number);
  if (channel.mode == ChannelMode::Input) raiseError(Error::BadFileMode);
  return channel;
}

void Channels::writeByte(Channel& channel, unsigned char byte) {
  if (channel.bufferPosition == channel.bufferCapacity) impl_->writeOutOrFail(channel);
  channel.buffer[channel.bufferPosition++] = static_cast<char>(byte);
  channel.receivedBytes = true;
}

void Channels::writeBytesWithWriteOuts(Channel& channel, std::string_view bytes) {
  while (!bytes.empty()) {
    if (channel.bufferPosition == channel.bufferCapacity) impl_->writeOutOrFail(channel);
    const std::size_t count =
        std::min(channel.bufferCapacity - channel.bufferPosition, bytes.size());
    store(channel, bytes.substr(0, count));
    bytes.remove_prefix(count);
  }
}

void Channels::keepOldContentsOfUnwrittenFiles() {
  impl_->open.forEach([](Channel& channel) {
    if (channel.mode == ChannelMode::Output && !channel.receivedBytes) {
      channel.truncatePending = false;
    }
  });
}

}  // namespace kelpod3
