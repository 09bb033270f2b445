#pragma once
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/file_handle.h"

namespace qv {

/// A regular file opened for reading, with the length it had when opened.
struct RegularFile {
  FileHandle handle;
  std::uint64_t size = 0;
};

/// Why a path was not opened as a regular file.
struct OpenRefusal {
  enum class Kind {
    details,      // its details could not be read (`error`)
    directory,    // a directory
    not_regular,  // a pipe, device, socket or kernel pseudo-file (`kind_name`)
    too_large,    // longer than the caller's limit (`size`)
    open,         // it could not be opened (`error`)
  };
  Kind kind;
  int error = 0;
  std::string_view kind_name;
  std::uint64_t size = 0;
};

/// Opens `path` (links followed) for reading only when it is a regular file
/// on a real file system, and no longer than `max_bytes` when given.
///
/// Everything else is refused without a byte read and without blocking: a
/// named pipe (which would wait for a writer, or hand over someone else's
/// data), a device (which may never end), a socket, and the files of the
/// kernel's pseudo file systems such as /proc and /sys, which report a
/// length of 0 whatever they hold. The checks are made on the path first,
/// so a device is never opened, and again on the opened descriptor, so a
/// file swapped in between is caught too.
std::variant<RegularFile, OpenRefusal> open_regular_file(const std::string& path,
                                                         std::optional<std::uint64_t> max_bytes = std::nullopt);

/// The description of a refusal for the "{error}" place of a message: the
/// system's text, or "不是普通文件（命名管道）" and the like. A too-large
/// refusal has its own message at each caller; this answers only its size.
std::string refusal_text(const OpenRefusal& refusal);

/// What a file of this mode is called in messages ("命名管道", "字符设备",
/// "块设备", "套接字"), or nothing for regular files and directories.
std::optional<std::string_view> special_file_kind(mode_t mode);

}  // namespace qv
