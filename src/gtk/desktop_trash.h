#pragma once
#include <string>

#include "lib/result.h"

namespace qv::shell {

/// Moves the regular file at `path` (absolute, without "." or ".." parts) to
/// the desktop's trash through GIO, where the file manager can restore it.
/// Anything else is refused and left alone: a directory, a symbolic link (the
/// last part is not followed), a device or a path that is not there. The file
/// is never deleted: when the trash cannot take it (no trash on that file
/// system, no permission), the failure says so and the file stays where it
/// is.
Outcome move_to_trash(const std::string& path);

}  // namespace qv::shell
