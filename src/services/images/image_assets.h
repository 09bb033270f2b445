#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "lib/json.h"
#include "lib/result.h"

namespace qv {

/// A picture stored in the document's asset directory.
struct SavedImage {
  std::string relative_path;  // "{assetDir}/{fileName}", what the document links to
  std::string absolute_path;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint64_t bytes = 0;
  std::string file_name;
};

struct ImageSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

json to_json(const SavedImage& image);
json to_json(const ImageSize& size);

/// Stores picture bytes in `project_dir`/`asset_dir_name` under a name made
/// of the slug of `stem` and the content's hash. Checks, in order: empty
/// data, more than `max_picture_bytes`, the asset directory name, the
/// format, the header; then creates the directory and writes through the
/// safe writer, unless an identical file of that name is already there.
/// Answers the failure message otherwise.
Result<SavedImage> save_image_asset(std::string_view bytes, std::string_view stem,
                                                       const std::string& project_dir,
                                                       std::string_view asset_dir_name);

/// Stores the picture file at `source` as `save_image_asset` does, named
/// after the source's stem. Only a regular file of at most
/// `max_picture_bytes` is taken, and it is never held whole: it is hashed
/// in pieces, then copied in pieces while hashed again, so a source that
/// changes meanwhile fails the copy instead of landing under a wrong name.
Result<SavedImage> copy_image_to_assets(const std::string& source, const std::string& project_dir,
                                                           std::string_view asset_dir_name);

/// The size of the picture file at `path` (a regular file), read from its
/// header only: a bounded number of bytes whatever the file's length.
Result<ImageSize> image_dimensions(const std::string& path);

}  // namespace qv
