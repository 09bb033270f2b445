// libFuzzer target for everything that reads untrusted picture bytes and
// names: the header reader (from memory and through positioned file reads),
// the asset directory check and the slug. Build and run with fuzz/run.sh.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "services/images/asset_naming.h"
#include "services/images/image_header.h"

namespace {

void check_size(const qv::HeaderOutcome& outcome) {
  if (auto* header = std::get_if<qv::ImageHeader>(&outcome)) {
    if (header->width == 0 || header->height == 0) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);

  qv::MemoryByteSource memory(bytes);
  auto from_memory = qv::read_image_header(memory);
  check_size(from_memory);

  // The file path of image_dimensions must agree with the in-memory one.
  static int fd = ::memfd_create("fuzz-picture", 0);
  if (fd >= 0 && ::ftruncate(fd, 0) == 0 && ::pwrite(fd, data, size, 0) == ssize_t(size)) {
    qv::FileByteSource file(fd);
    auto from_file = qv::read_image_header(file);
    if (from_file.index() != from_memory.index()) std::abort();
  }

  std::string slug = qv::slugify_stem(bytes);
  if (slug.empty() || slug.front() == '-' || slug.back() == '-') std::abort();
  auto dir = qv::normalise_asset_dir_name(bytes);
  if (auto* name = std::get_if<0>(&dir)) {
    if (name->empty() || name->front() == '/' || name->back() == '/' || name->find(':') != std::string::npos) std::abort();
  }
  return 0;
}
