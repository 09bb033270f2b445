#pragma once
// Nodes that are not regular files, made for real in a test folder.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>

namespace qv::test {

/// What a node is and how to tell that it is still the same node.
struct NodeIdentity {
  mode_t type = 0;
  ino_t inode = 0;
  bool operator==(const NodeIdentity&) const = default;
};

inline std::optional<NodeIdentity> identity_of(const std::string& path) {
  struct stat details {};
  if (::lstat(path.c_str(), &details) != 0) return std::nullopt;
  return NodeIdentity{static_cast<mode_t>(details.st_mode & S_IFMT), details.st_ino};
}

inline bool make_fifo(const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; }

/// A character device like /dev/null (1, 3); needs the right to make device
/// nodes, so it fails for ordinary users.
inline bool make_null_device(const std::string& path) {
  return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
}

/// A Unix socket bound at `path`; the node stays after the socket closes.
inline bool make_socket(const std::string& path) {
  struct sockaddr_un address {};
  if (path.size() >= sizeof address.sun_path) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return bound;
}

/// A file of `size` bytes whose blocks are never written (all zero after
/// `head`), so a large file costs no disk and no time.
inline bool make_sparse_file(const std::string& path, const std::string& head, off_t size) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool made = ::write(fd, head.data(), head.size()) == static_cast<ssize_t>(head.size()) && ::ftruncate(fd, size) == 0;
  ::close(fd);
  return made;
}

}  // namespace qv::test
