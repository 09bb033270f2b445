#pragma once
#include <string>
#include <string_view>
#include <variant>

#include "lib/result.h"

namespace qv {

/// The asset directory name as documents use it: trimmed, "\" turned into
/// "/", without leading or trailing "/". Answers the refusal message when
/// the name is empty, absolute, holds ":" or a ".." part.
Result<std::string> normalise_asset_dir_name(std::string_view asset_dir_name);

/// The stem of a picture's file name: the name without its last extension
/// ("a.b.png" gives "a.b"; ".hidden" stays whole); "image" without a name.
std::string picture_stem(std::string_view path);

/// A file-name-safe slug: Unicode letters and digits, "-" and "_" kept,
/// runs of anything else become one "-", at most 48 characters, no "-" at
/// either end; "image" when nothing is left.
std::string slugify_stem(std::string_view stem);

/// "{slug}-{first 8 hex digits of the content's SHA-256}.{extension}", from
/// the digest in lower-case hexadecimal (the content is hashed as it streams).
std::string asset_file_name(std::string_view stem, std::string_view sha256_hex_digest, std::string_view extension);

}  // namespace qv
