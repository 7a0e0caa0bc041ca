// The open policy of the channel table: a name resolved by the DOS rules,
// the number checked, the channel's memory taken, then the device or the
// host file opened; a failure gives the channel back. An input tries the
// exact host name of the last component before any other case or DOS form.
// An output is refused (55) while its file is open on another channel under
// any name (another drive, a link, an 8.3 form); it is created when missing
// and its old contents are cut off at its first write-out.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "errors/run_error.h"
#include "files/channel_table.h"
#include "files/dos_name.h"
#include "files/drives.h"
#include "files/host_path.h"
#include "files/open_diagnostics.h"
#include "host/host.h"
#include "text/text.h"

namespace kelpod3 {

class ChannelOpener {
 public:
  ChannelOpener(Host& host, StreamWait& wait, const Drives& drives, HostPathMap& paths,
                ChannelTable& table, OpenDiagnostics& diagnostics)
      : host_(host),
        wait_(wait),
        drives_(drives),
        paths_(paths),
        table_(table),
        diagnostics_(diagnostics) {}

  // Opens channel `number` on `name`. A missing input file or directory is
  // returned as 53 or 76 (a caller that meets them routinely pays no more for
  // them than for the open); every other failure is raised; nothing when the
  // channel is open.
  std::optional<Error> open(std::int16_t number, const Text& name, ChannelMode mode);

 private:
  Channel& take(std::int16_t number, ChannelMode mode, std::string_view fullName);
  void openDevice(Channel& channel);
  std::optional<Error> openFileForInput(Channel& channel);
  void openFileForOutput(Channel& channel);
  OpenedFile openForWriting(const HostPath& target);
  bool openElsewhere(const Channel& channel, const std::optional<FileId>& id) const;

  Host& host_;
  StreamWait& wait_;
  const Drives& drives_;
  HostPathMap& paths_;
  ChannelTable& table_;
  OpenDiagnostics& diagnostics_;
  ResolvedName resolved_;  // the name of the open in progress, its room kept
};

}  // namespace kelpod3
