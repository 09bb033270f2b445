#include "platform/regular_file.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace qv {

namespace {

constexpr std::string_view pseudo_file_kind = "系统伪文件";

OpenRefusal failed(OpenRefusal::Kind kind, int error) { return {kind, error, {}, 0}; }
OpenRefusal not_regular(std::string_view kind_name) { return {OpenRefusal::Kind::not_regular, 0, kind_name, 0}; }

// Kernel file systems whose files are made up on reading: their length says
// nothing about what a read brings, and reading some of them has effects.
bool is_pseudo_file_system(const struct statfs& details) {
  switch (static_cast<unsigned long>(details.f_type) & 0xFFFFFFFFul) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case 0x62656570ul:  // configfs
    case EFIVARFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case BPF_FS_MAGIC:
    case PSTOREFS_MAGIC:
      return true;
    default:
      return false;
  }
}

std::optional<OpenRefusal> judge(const struct stat& details, bool on_pseudo_file_system,
                                 std::optional<std::uint64_t> max_bytes) {
  using Kind = OpenRefusal::Kind;
  if (S_ISDIR(details.st_mode)) return failed(Kind::directory, EISDIR);
  if (auto kind = special_file_kind(details.st_mode)) return not_regular(*kind);
  if (on_pseudo_file_system) return not_regular(pseudo_file_kind);
  auto size = static_cast<std::uint64_t>(details.st_size);
  if (max_bytes && size > *max_bytes) return OpenRefusal{Kind::too_large, 0, {}, size};
  return std::nullopt;
}

}  // namespace

std::optional<std::string_view> special_file_kind(mode_t mode) {
  if (S_ISFIFO(mode)) return "命名管道";
  if (S_ISCHR(mode)) return "字符设备";
  if (S_ISBLK(mode)) return "块设备";
  if (S_ISSOCK(mode)) return "套接字";
  if (S_ISREG(mode) || S_ISDIR(mode)) return std::nullopt;
  return "特殊文件";
}

std::variant<RegularFile, OpenRefusal> open_regular_file(const std::string& path,
                                                         std::optional<std::uint64_t> max_bytes) {
  using Kind = OpenRefusal::Kind;
  // The system calls would stop at the NUL and act on a shorter path.
  if (path.find('\0') != std::string::npos) return failed(Kind::details, EINVAL);

  struct stat details {};
  if (::stat(path.c_str(), &details) != 0) return failed(Kind::details, errno);
  struct statfs volume {};
  // A failure here is caught by the same check on the opened descriptor.
  bool pseudo = ::statfs(path.c_str(), &volume) == 0 && is_pseudo_file_system(volume);
  if (auto refusal = judge(details, pseudo, max_bytes)) return *refusal;

  // O_NONBLOCK: should a pipe be swapped in after the checks, opening it
  // must not wait for a writer. O_NOCTTY: nor may a terminal become ours.
  int fd;
  do fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return failed(Kind::open, errno);
  RegularFile file{FileHandle(fd), 0};

  if (::fstat(fd, &details) != 0 || ::fstatfs(fd, &volume) != 0) return failed(Kind::open, errno);
  if (auto refusal = judge(details, is_pseudo_file_system(volume), max_bytes)) return *refusal;
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  file.size = static_cast<std::uint64_t>(details.st_size);
  return file;
}

std::string refusal_text(const OpenRefusal& refusal) {
  switch (refusal.kind) {
    case OpenRefusal::Kind::not_regular: return "不是普通文件（" + std::string(refusal.kind_name) + "）";
    case OpenRefusal::Kind::too_large: return std::to_string(refusal.size) + " 字节";
    default: return std::system_category().message(refusal.error);
  }
}

}  // namespace qv
