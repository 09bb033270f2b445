#include "services/watcher/content_hash.h"

#include <unistd.h>

#include <cerrno>
#include <exception>
#include <vector>

#include "platform/regular_file.h"
#include "platform/sha256_stream.h"

namespace qv {

std::variant<std::string, int> file_content_hash(const std::string& path) {
  // Opened without blocking and only when regular: opening a pipe would
  // otherwise hang the worker, and with it `unwatch` and shutdown.
  auto opened = open_regular_file(path);
  if (auto* refusal = std::get_if<OpenRefusal>(&opened))
    return refusal->kind == OpenRefusal::Kind::not_regular ? EINVAL : refusal->error;
  const FileHandle& handle = std::get<RegularFile>(opened).handle;
  try {
    Sha256Stream digest;
    std::vector<char> buffer(1 << 20);
    for (;;) {
      ssize_t got = ::read(handle.get(), buffer.data(), buffer.size());
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return errno;
      if (got == 0) break;
      digest.update(std::string_view(buffer.data(), std::size_t(got)));
    }
    return digest.hex_digest();
  } catch (const std::exception&) {
    return ENOMEM;
  }
}

}  // namespace qv
