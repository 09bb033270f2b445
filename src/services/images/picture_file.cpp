/*
 * Opens picture files with the shared `max_picture_bytes` bound and builds the refusal message
 * that quotes the file's size and that bound.
 */
#include "services/images/picture_file.h"

namespace qv {

std::variant<RegularFile, OpenRefusal> open_picture_file(const std::string& path) {
  return open_regular_file(path, max_picture_bytes);
}

std::string picture_too_large_message(std::uint64_t size, std::string_view refusal) {
  return "图片过大（" + std::to_string(size) + " 字节，超过上限 " + std::to_string(max_picture_bytes) + " 字节），" +
         std::string(refusal);
}

}  // namespace qv
