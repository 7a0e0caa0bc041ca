#include "files/channels.h"

#include <algorithm>
#include <array>
#include <limits>
#include <new>
#include <string>
#include <utility>

#include "files/channel.h"
#include "files/dos_name.h"
#include "files/drives.h"
#include "files/host_errors.h"
#include "files/host_path.h"
#include "files/text_reader.h"
#include "files/write_out.h"

namespace kelpod3 {

namespace {

constexpr std::int16_t kLastChannel = 255;

bool validNumber(std::int16_t number) {
  return number >= 1 && number <= kLastChannel;
}

// The open channels, each found by its number in one step.
class ChannelSlots {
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

// A channel taken by an open: given back when the open fails.
class PendingChannel {
 public:
  PendingChannel(ChannelSlots& slots, Channel& channel) : slots_(slots), channel_(channel) {}
  ~PendingChannel() {
    if (!kept_) slots_.remove(channel_.number);
  }
  PendingChannel(const PendingChannel&) = delete;
  PendingChannel& operator=(const PendingChannel&) = delete;

  Channel& channel() { return channel_; }
  void keep() { kept_ = true; }

 private:
  ChannelSlots& slots_;
  Channel& channel_;
  bool kept_ = false;
};

}  // namespace

class Channels::Impl {
 public:
  Impl(Host& platform, StreamWait& streamWait)
      : host(platform),
        wait(streamWait),
        drives(Drives::fromHost(platform)),
        paths(platform, drives) {}

  // The open channel of `number`: error 52 when there is none.
  Channel& existing(std::int16_t number) {
    Channel* channel = open.find(number);
    if (!channel) raiseError(Error::BadFileNameOrNumber);
    return *channel;
  }
  // The channel of `number` when it is open for input; `outputError` when
  // it is open for output.
  Channel& input(std::int16_t number, Error outputError) {
    Channel& channel = existing(number);
    if (channel.mode == ChannelMode::Output) raiseError(outputError);
    return channel;
  }
  Channel& output(std::int16_t number) {
    Channel& channel = existing(number);
    if (channel.mode == ChannelMode::Input) raiseError(Error::BadFileMode);
    return channel;
  }

  std::optional<Error> openChannel(std::int16_t number, const Text& name, ChannelMode mode);
  void printWithWriteOuts(Channel& channel, std::string_view bytes);
  void writeOutInUse(Channel& channel);
  void close(std::int16_t number);
  void countShortfall(HostStatus reason) {
    auto found =
        std::find_if(shortfalls.begin(), shortfalls.end(),
                     [&](const HostShortfall& shortfall) { return shortfall.reason == reason; });
    if (found == shortfalls.end()) found = shortfalls.insert(shortfalls.end(), {reason, 0});
    ++found->opens;
  }

  Host& host;
  StreamWait& wait;
  Drives drives;
  HostPathMap paths;
  ChannelSlots open;
  TextReader reader;
  OpenAttempt lastOpen;
  std::vector<HostShortfall> shortfalls;

 private:
  Channel& take(std::int16_t number, ChannelMode mode, std::string fullName);
  void openDevice(Channel& channel);
  std::optional<Error> openFileForInput(Channel& channel);
  void openFileForOutput(Channel& channel);
  OpenedFile openForWriting(const HostPath& target);
  bool openElsewhere(const Channel& channel, const std::optional<FileId>& id) const;
};

// Both opens: resolve the name, check the number, take the channel's memory
// and open the device or file; a failure gives the channel back. A missing
// input file or directory is returned as 53 or 76, every other failure is
// raised; nothing when the channel is open.
std::optional<Error> Channels::Impl::openChannel(std::int16_t number, const Text& name,
                                                 ChannelMode mode) {
  // Cleared, not replaced: the strings keep their room from one open to the
  // next, so that recording the attempt costs no allocation.
  lastOpen.fullName.clear();
  lastOpen.hostPath.clear();
  lastOpen.hostFailure = HostStatus::Ok;
  ResolvedName resolved = resolveName(name.bytes(), drives);
  lastOpen.fullName = resolved.fullName;
  lastOpen.hostPathKnown = resolved.device;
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
    return open.add(std::make_unique<Channel>(host, wait, number, mode, std::move(fullName)));
  } catch (const std::bad_alloc&) {
    raiseError(Error::OutOfMemory);
  }
}

void Channels::Impl::openDevice(Channel& channel) {
  const bool keyboard = channel.fullName == "KYBD:" || channel.fullName == "CONS:";
  if (!keyboard || channel.mode != ChannelMode::Input ||
      host.terminal.isTerminal(StdStream::Input)) {
    raiseError(Error::DeviceUnavailable);
  }
  channel.fromStandardInput = true;
  channel.becomeCharacterDevice();
}

// A missing file or directory is returned as 53 or 76; every other failure
// is raised.
std::optional<Error> Channels::Impl::openFileForInput(Channel& channel) {
  const HostResult<OpenedFile> opened = paths.openForReading(channel.fullName);
  if (!opened.ok()) {
    lastOpen.hostFailure = opened.status;
    const Error error = openError(opened.status, Error::FileNotFound);
    if (error == Error::FileNotFound || error == Error::PathNotFound) return error;
    raiseError(error);
  }
  channel.handle = opened.value.handle;
  channel.fileId = opened.value.id;
  channel.lengthAtOpen = opened.value.length;
  if (opened.value.kind == FileKind::Stream) channel.becomeCharacterDevice();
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
  lastOpen.hostPath = target.path;
  lastOpen.hostPathKnown = true;
  if (target.kind == HostPathKind::NoDirectory) {
    lastOpen.hostFailure = target.failure;
    raiseError(openError(target.failure, Error::TooManyFiles));
  }
  if (target.kind == HostPathKind::Found) {
    const PathInfo info = host.files.pathInfo(kWholePath, target.path);
    if (info.kind != PathKind::Missing && openElsewhere(channel, info.id)) {
      raiseError(Error::FileAlreadyOpen);
    }
  }
  const OpenedFile opened = openForWriting(target);
  // The file the open reached may be one that this run created under
  // another name after this name's directory was looked up: it is told by
  // the identity the open saw.
  if (openElsewhere(channel, opened.id)) {
    host.files.closeFile(opened.handle);
    raiseError(Error::FileAlreadyOpen);
  }
  channel.handle = opened.handle;
  channel.fileId = opened.id;
  if (opened.kind == FileKind::Stream) channel.becomeCharacterDevice();
  channel.truncatePending = !channel.characterDevice;
}

// Opens the existing file for writing, or creates it and opens it then.
OpenedFile Channels::Impl::openForWriting(const HostPath& target) {
  const auto openFile = [&] { return paths.openForWriting(target); };
  HostResult<OpenedFile> opened = openFile();
  if (opened.status == HostStatus::NotFound) {
    const HostStatus created = paths.createFile(target);
    if (created != HostStatus::Ok) {
      lastOpen.hostFailure = created;
      raiseError(createError(created));
    }
    paths.noteCreated();
    opened = openFile();
    if (opened.status == HostStatus::NotFound) raiseError(Error::FileNotFound);
  }
  if (!opened.ok()) {
    lastOpen.hostFailure = opened.status;
    raiseError(openError(opened.status, Error::TooManyFiles));
  }
  return opened.value;
}

// In pieces that fit the room left in the buffer, a write-out before each
// piece that finds the buffer full.
void Channels::Impl::printWithWriteOuts(Channel& channel, std::string_view bytes) {
  while (!bytes.empty()) {
    if (channel.room() == 0) writeOutInUse(channel);
    const std::string_view piece = bytes.substr(0, channel.room());
    channel.store(piece);
    bytes.remove_prefix(piece.size());
  }
}

// A write-out while the channel stays in use: a full disk closes it.
void Channels::Impl::writeOutInUse(Channel& channel) {
  const std::optional<WriteOutFailure> failure = writeOut(host, wait, channel);
  if (!failure) return;
  if (failure->takesNoMore) {
    host.files.closeFile(channel.handle);
    open.remove(channel.number);
  }
  raiseError(failure->reported);
}

// An output's last write-out, then the close; the channel is released
// whatever fails, and the first failure is raised.
void Channels::Impl::close(std::int16_t number) {
  Channel* found = open.find(number);
  if (!found) return;
  Channel& channel = *found;
  std::optional<Error> error;
  if (channel.mode == ChannelMode::Output) {
    if (const std::optional<WriteOutFailure> failure = writeOut(host, wait, channel)) {
      error = failure->reported;
    }
  }
  if (channel.handle >= 0) {
    const HostStatus closed = host.files.closeFile(channel.handle);
    if (!error && closed != HostStatus::Ok) error = refusalError(closed);
  }
  open.remove(number);
  if (error) raiseError(*error);
}

Channels::Channels(Host& host, StreamWait& wait) : impl_(std::make_unique<Impl>(host, wait)) {}

Channels::~Channels() = default;

const std::vector<std::string>& Channels::driveNotes() const {
  return impl_->drives.notes();
}

OpenAttempt Channels::lastOpen() {
  OpenAttempt& last = impl_->lastOpen;
  if (!last.hostPathKnown && !last.fullName.empty()) {
    const HostPath target = impl_->paths.lookUp(last.fullName);
    if (target.kind != HostPathKind::NoDirectory) last.hostPath = target.path;
    last.hostPathKnown = true;
  }
  return last;
}

ReadProgress Channels::readProgress(std::int16_t number) const {
  const Channel* channel = impl_->open.find(number);
  if (!channel || channel->mode != ChannelMode::Input) return {};
  return {channel->line(), channel->metLineFeedWithoutReturn()};
}

void Channels::openInput(std::int16_t number, const Text& name) {
  if (const std::optional<Error> missing = impl_->openChannel(number, name, ChannelMode::Input)) {
    raiseError(*missing);
  }
}

std::optional<RunError> Channels::tryOpenInput(std::int16_t number, const Text& name) {
  std::optional<RunError> failure;
  try {
    const std::optional<Error> missing = impl_->openChannel(number, name, ChannelMode::Input);
    if (missing) failure = RunError{numberOf(*missing), ErrorOrigin::TrialOpen};
  } catch (const RunError& error) {
    if (error.origin == ErrorOrigin::InterruptedWait) throw;
    failure = RunError{error.number, ErrorOrigin::TrialOpen};
  }
  if (failure && isHostLimit(impl_->lastOpen.hostFailure)) {
    impl_->countShortfall(impl_->lastOpen.hostFailure);
  }
  return failure;
}

const std::vector<HostShortfall>& Channels::hostShortfalls() const {
  return impl_->shortfalls;
}

void Channels::openOutput(std::int16_t number, const Text& name) {
  impl_->openChannel(number, name, ChannelMode::Output);
}

void Channels::closeChannel(std::int16_t number) {
  impl_->close(number);
}

void Channels::closeAll() {
  while (Channel* channel = impl_->open.lowest()) impl_->close(channel->number);
}

bool Channels::isOpen(std::int16_t number) const {
  return impl_->open.find(number) != nullptr;
}

bool Channels::atEnd(std::int16_t number) {
  return TextReader::atEnd(impl_->input(number, Error::BadFileMode));
}

bool Channels::atEndOfItems(std::int16_t number) {
  return TextReader::atEndOfItems(impl_->input(number, Error::BadFileMode));
}

std::int32_t Channels::fileLength(std::int16_t number) {
  Channel& channel = impl_->existing(number);
  if (channel.mode == ChannelMode::Output) impl_->writeOutInUse(channel);
  if (channel.fromStandardInput) return 0;
  const HostResult<std::int64_t> size =
      channel.lengthAtOpen ? HostResult<std::int64_t>{HostStatus::Ok, *channel.lengthAtOpen}
                           : impl_->host.files.fileSize(channel.handle);
  if (!size.ok()) raiseError(refusalError(size.status));
  return static_cast<std::int32_t>(
      std::min<std::int64_t>(size.value, std::numeric_limits<std::int32_t>::max()));
}

Text Channels::readItem(std::int16_t number) {
  return impl_->reader.readItem(impl_->input(number, Error::InputPastEndOfFile));
}

Text Channels::readLine(std::int16_t number) {
  return impl_->reader.readLine(impl_->input(number, Error::InputPastEndOfFile));
}

void Channels::print(std::int16_t number, std::string_view bytes) {
  Channel& channel = impl_->output(number);
  if (!bytes.empty() && bytes.size() <= channel.room()) {
    channel.store(bytes);  // most prints fit the room left in the buffer
    return;
  }
  impl_->printWithWriteOuts(channel, bytes);
}

std::uint8_t Channels::printColumn(std::int16_t number) {
  return impl_->output(number).printColumn();
}

void Channels::keepOldContentsOfUnwrittenFiles() {
  impl_->open.forEach([](Channel& channel) {
    if (channel.mode == ChannelMode::Output && !channel.receivedBytes) {
      channel.truncatePending = false;
    }
  });
}

}  // namespace kelpod3
