/*
 * Turns each call on a channel number into work for the parts behind it: the opener puts channels
 * into the table, the text reader takes bytes from input channels, and the write-outs empty the
 * buffers of output channels and close them. All of them work on the same table, so a channel that
 * a full disk has closed is gone for every later call. Calls that need an open channel look the
 * number up and check its mode first, and raise before a byte moves. The opener also reports to
 * the diagnostics, which later answer for the last open and the host's shortfalls.
 */
#include "files/channels.h"

#include <algorithm>
#include <limits>
#include <string_view>

#include "files/channel_opener.h"
#include "files/channel_table.h"
#include "files/drives.h"
#include "files/host_errors.h"
#include "files/host_path.h"
#include "files/text_reader.h"
#include "files/write_out.h"

namespace kelpod3 {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

}  // namespace

class Channels::Impl {
 public:
  Impl(Host& platform, StreamWait& streamWait)
      : host(platform),
        drives(Drives::fromHost(platform)),
        paths(platform, drives),
        opener(platform, streamWait, drives, paths, open, diagnostics),
        writes(platform, streamWait, open) {}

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
  void print(Channel& channel, std::string_view bytes) {
    // With 2 bytes in a 512-byte buffer, 510 more are stored here without a write-out; the next
    // byte finds no room and goes the long way.
    if (!bytes.empty() && bytes.size() <= channel.room()) {
      channel.store(bytes);  // most prints fit the room left in the buffer
      return;
    }
    writes.print(channel, bytes);
  }

  Host& host;
  // Members are built in this order, and each is handed to later ones: the drives to the paths,
  // the table and diagnostics to the opener. Moving one below its user would hand over an object
  // not yet built.
  Drives drives;
  HostPathMap paths;
  ChannelTable open;
  OpenDiagnostics diagnostics;
  ChannelOpener opener;
  ChannelWrites writes;
  TextReader reader;
};

Channels::Channels(Host& host, StreamWait& wait) : impl_(std::make_unique<Impl>(host, wait)) {}

// Defined here because deleting an Impl needs its full type, which the header does not have.
Channels::~Channels() = default;

const std::vector<std::string>& Channels::driveNotes() const {
  return impl_->drives.notes();
}

OpenAttempt Channels::lastOpen() {
  return impl_->diagnostics.lastOpen(impl_->paths);
}

ReadProgress Channels::readProgress(std::int16_t number) const {
  const Channel* channel = impl_->open.find(number);
  if (!channel || channel->mode != ChannelMode::Input) return {};
  return {channel->line(), channel->metLineFeedWithoutReturn()};
}

void Channels::openInput(std::int16_t number, const Text& name) {
  if (const std::optional<Error> missing = impl_->opener.open(number, name, ChannelMode::Input)) {
    raiseError(*missing);
  }
}

std::optional<RunError> Channels::tryOpenInput(std::int16_t number, const Text& name) {
  std::optional<RunError> failure;
  try {
    const std::optional<Error> missing = impl_->opener.open(number, name, ChannelMode::Input);
    if (missing) failure = RunError{numberOf(*missing), ErrorOrigin::TrialOpen};
  } catch (const RunError& error) {
    // An interrupted wait is no verdict on the file, so it goes on to the caller unchanged.
    if (error.origin == ErrorOrigin::InterruptedWait) throw;
    failure = RunError{error.number, ErrorOrigin::TrialOpen};
  }
  if (failure) impl_->diagnostics.countShortfall();
  return failure;
}

const std::vector<HostShortfall>& Channels::hostShortfalls() const {
  return impl_->diagnostics.shortfalls();
}

void Channels::openOutput(std::int16_t number, const Text& name) {
  // The result needs no look: open returns a missing file only for an input, and raises every
  // failure of an output.
  impl_->opener.open(number, name, ChannelMode::Output);
}

void Channels::closeChannel(std::int16_t number) {
  impl_->writes.close(number);
}

// Each close takes its channel out of the table, so asking for the lowest one again moves the loop
// on.
void Channels::closeAll() {
  while (Channel* channel = impl_->open.lowest()) impl_->writes.close(channel->number);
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
  // Bytes still in the buffer count too, so they go to the host before it is asked for the size. A
  // failure raises here, before the channel is used again.
  if (channel.mode == ChannelMode::Output) impl_->writes.writeOutInUse(channel);
  if (channel.fromStandardInput) return 0;
  const HostResult<std::int64_t> size =
      channel.lengthAtOpen ? HostResult<std::int64_t>{HostStatus::Ok, *channel.lengthAtOpen}
                           : impl_->host.files.fileSize(channel.handle);
  if (!size.ok()) raiseError(refusalError(size.status));
  return static_cast<std::int32_t>(
      std::min<std::int64_t>(size.value, std::numeric_limits<std::int32_t>::max()));
}

Text Channels::readItem(std::int16_t number) {
  // Reading from an output channel raises 62, while the end queries above raise 54 for it.
  return impl_->reader.readItem(impl_->input(number, Error::InputPastEndOfFile));
}

Text Channels::readLine(std::int16_t number) {
  return impl_->reader.readLine(impl_->input(number, Error::InputPastEndOfFile));
}

void Channels::readLine(std::int16_t number, Text& line) {
  impl_->reader.readLine(impl_->input(number, Error::InputPastEndOfFile), line);
}

void Channels::print(std::int16_t number, std::string_view bytes) {
  impl_->print(impl_->output(number), bytes);
}

// A failed write-out of the bytes raises before the line end is taken.
void Channels::printLine(std::int16_t number, std::string_view bytes) {
  Channel& channel = impl_->output(number);
  impl_->print(channel, bytes);
  // The channel is still there: a print that closes it leaves by its error.
  impl_->print(channel, kLineEnd);
}

std::uint8_t Channels::printColumn(std::int16_t number) {
  return impl_->output(number).printColumn();
}

void Channels::keepOldContentsOfUnwrittenFiles() {
  impl_->open.forEach([](Channel& channel) {
    // A file whose bytes are all still in the buffer has received some, and is cut off as usual.
    if (channel.mode == ChannelMode::Output && !channel.receivedBytes) {
      channel.truncatePending = false;
    }
  });
}

}  // namespace kelpod3
