#include "files/channel_opener.h"

#include <memory>
#include <new>

#include "files/dos_name.h"
#include "files/host_errors.h"

namespace kelpod3 {

// Both opens: resolve the name, check the number, take the channel's memory
// and open the device or file; a failure gives the channel back. A missing
// input file or directory is returned as 53 or 76, every other failure is
// raised; nothing when the channel is open.
std::optional<Error> ChannelOpener::open(std::int16_t number, const Text& name, ChannelMode mode) {
  diagnostics_.begin();
  ResolvedName& resolved = resolved_;
  try {
    resolveName(name.bytes(), drives_, resolved);
  } catch (const RunError& error) {
    diagnostics_.unresolved(name.bytes(), error, drives_);
    throw;
  }
  diagnostics_.named(resolved);
  PendingChannel pending(table_, take(number, mode, resolved.fullName));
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
Channel& ChannelOpener::take(std::int16_t number, ChannelMode mode, std::string_view fullName) {
  if (!validChannelNumber(number)) raiseError(Error::BadFileNameOrNumber);
  if (table_.find(number)) raiseError(Error::FileAlreadyOpen);
  try {
    return table_.add(host_, wait_, number, mode, fullName);
  } catch (const std::bad_alloc&) {
    raiseError(Error::OutOfMemory);
  }
}

void ChannelOpener::openDevice(Channel& channel) {
  const bool keyboard = channel.fullName() == "KYBD:" || channel.fullName() == "CONS:";
  if (!keyboard || channel.mode != ChannelMode::Input ||
      host_.terminal.isTerminal(StdStream::Input)) {
    raiseError(Error::DeviceUnavailable);
  }
  channel.fromStandardInput = true;
  channel.becomeCharacterDevice();
}

// A missing file or directory is returned as 53 or 76; every other failure
// is raised.
std::optional<Error> ChannelOpener::openFileForInput(Channel& channel) {
  const HostResult<OpenedFile> opened = paths_.openForReading(channel.fullName());
  if (!opened.ok()) {
    diagnostics_.failed(opened.status);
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

bool ChannelOpener::openElsewhere(const Channel& channel, const std::optional<FileId>& id) const {
  return table_.anyOf([&](const Channel& other) {
    if (other.number == channel.number) return false;
    return other.fullName() == channel.fullName() || (id && other.fileId == id);
  });
}

void ChannelOpener::openFileForOutput(Channel& channel) {
  if (openElsewhere(channel, std::nullopt)) raiseError(Error::FileAlreadyOpen);
  const HostPath target = paths_.lookUp(channel.fullName());
  diagnostics_.reached(target.path);
  if (target.kind == HostPathKind::NoDirectory) {
    diagnostics_.failed(target.failure);
    raiseError(openError(target.failure, Error::TooManyFiles));
  }
  if (target.kind == HostPathKind::Found) {
    const PathInfo info = paths_.pathInfo(target);
    if (info.kind != PathKind::Missing && openElsewhere(channel, info.id)) {
      raiseError(Error::FileAlreadyOpen);
    }
  }
  const OpenedFile opened = openForWriting(target);
  // The file the open reached may be one that this run created under
  // another name after this name's directory was looked up: it is told by
  // the identity the open saw.
  if (openElsewhere(channel, opened.id)) {
    host_.files.closeFile(opened.handle);
    raiseError(Error::FileAlreadyOpen);
  }
  channel.handle = opened.handle;
  channel.fileId = opened.id;
  if (opened.kind == FileKind::Stream) channel.becomeCharacterDevice();
  channel.truncatePending = !channel.characterDevice;
}

// Opens the existing file for writing, or creates it and opens it then.
OpenedFile ChannelOpener::openForWriting(const HostPath& target) {
  const auto openFile = [&] { return paths_.openForWriting(target); };
  HostResult<OpenedFile> opened = openFile();
  if (opened.status == HostStatus::NotFound) {
    const HostStatus created = paths_.createFile(target);
    if (created != HostStatus::Ok) {
      diagnostics_.failed(created);
      raiseError(createError(created));
    }
    paths_.noteCreated();
    opened = openFile();
    if (opened.status == HostStatus::NotFound) raiseError(Error::FileNotFound);
  }
  if (!opened.ok()) {
    diagnostics_.failed(opened.status);
    raiseError(openError(opened.status, Error::TooManyFiles));
  }
  return opened.value;
}

}  // namespace kelpod3
