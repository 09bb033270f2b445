#include "services/files/read_text_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/text.h"
#include "platform/regular_file.h"
#include "services/files/path_text.h"

namespace qv {

namespace {

Failure cannot_stat(const std::string& path, const std::string& error) {
  return Failure{"无法读取文件 " + path_text(path) + ": " + error};
}

Failure cannot_read(const std::string& path, const std::string& error) {
  return Failure{"读取文件失败 " + path_text(path) + ": " + error};
}

Failure too_large(const std::string& path, std::uint64_t size) {
  return Failure{"文件过大（" + std::to_string(size) + " 字节，超过上限 " + std::to_string(max_text_file_bytes) +
          " 字节），无法以文本方式打开：" + path_text(path)};
}

// Reads at most `max_text_file_bytes + 1` bytes: a file that grew after its
// details were read, or a device such as /dev/zero, must not be read forever.
std::variant<std::string, int> read_bounded(int fd, std::uint64_t expected_size) {
  std::string bytes;
  // One spare byte lets the read that finds the end need no reallocation.
  bytes.reserve(static_cast<std::size_t>(expected_size) + 1);
  constexpr std::size_t chunk = 1 << 20;
  while (bytes.size() <= max_text_file_bytes) {
    std::size_t old_size = bytes.size();
    std::size_t room = bytes.capacity() - old_size;
    std::size_t want = std::min<std::size_t>(room > 0 ? room : chunk, max_text_file_bytes + 1 - old_size);
    bytes.resize(old_size + want);
    ssize_t got = ::read(fd, bytes.data() + old_size, want);
    if (got < 0) {
      if (errno == EINTR) {
        bytes.resize(old_size);
        continue;
      }
      return errno;
    }
    bytes.resize(old_size + static_cast<std::size_t>(got));
    if (got == 0) break;
  }
  return bytes;
}

}  // namespace

Result<std::string> read_text_file(const std::string& path) {
  if (contains_nul(path)) return cannot_stat(path, nul_in_path_text);
  // Only a regular file can be a document: a pipe or /proc/self/fd/0 would
  // hand over another program's data (or nothing, which a later save would
  // then write back), a device may never end.
  auto opened = open_regular_file(path, max_text_file_bytes);
  if (auto* refusal = std::get_if<OpenRefusal>(&opened)) {
    switch (refusal->kind) {
      case OpenRefusal::Kind::directory: return Failure{path_text(path) + " 是一个目录，不是文件"};
      case OpenRefusal::Kind::too_large: return too_large(path, refusal->size);
      case OpenRefusal::Kind::open: return cannot_read(path, refusal_text(*refusal));
      default: return cannot_stat(path, refusal_text(*refusal));
    }
  }
  auto& file = std::get<RegularFile>(opened).handle;
  auto size = std::get<RegularFile>(opened).size;
  auto read = read_bounded(file.get(), size);
  if (auto* error = std::get_if<int>(&read)) return cannot_read(path, os_error_text(*error));
  auto& bytes = std::get<std::string>(read);
  if (bytes.size() > max_text_file_bytes) {
    struct stat now {};
    std::uint64_t grown = ::fstat(file.get(), &now) == 0 ? static_cast<std::uint64_t>(now.st_size) : 0;
    return too_large(path, std::max<std::uint64_t>(grown, bytes.size()));
  }
  if (!is_valid_utf8(bytes))
    return Failure{"文件不是有效的 UTF-8 文本（可能是二进制文件），无法打开：" + path_text(path)};
  return std::move(bytes);
}

}  // namespace qv
