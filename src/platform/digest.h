#pragma once
#include <string>
#include <string_view>

namespace qv {

/// SHA-256 of the bytes in lower-case hexadecimal (64 characters): the
/// host's content hash for cache keys, picture names and the watcher.
std::string sha256_hex(std::string_view bytes);

/// The bytes in lower-case hexadecimal, two characters each.
std::string lower_hex(std::string_view bytes);

/// A fresh random version-4 UUID, hyphenated and lower-case (36 characters).
std::string random_uuid_v4();

}  // namespace qv
