#include "services/files/atomic_write.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <memory>
#include <variant>

#include "platform/digest.h"
#include "platform/file_handle.h"
#include "platform/regular_file.h"
#include "services/files/path_text.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

constexpr int max_link_hops = 40;  // the kernel's own limit (ELOOP)
constexpr int max_name_attempts = 3;

fs::path directory_of(const fs::path& path) {
  fs::path parent = path.parent_path();
  return parent.empty() ? fs::path(".") : parent;
}

// "a/", "a/." and "a/.." name directories, not files.
bool names_a_file(const fs::path& path) {
  fs::path name = path.filename();
  return !name.empty() && name != "." && name != "..";
}

std::variant<std::string, int> read_link(const fs::path& link) {
  std::string target(PATH_MAX, '\0');
  for (;;) {
    ssize_t length = ::readlink(link.c_str(), target.data(), target.size());
    if (length < 0) return errno;
    if (static_cast<std::size_t>(length) < target.size()) {
      target.resize(static_cast<std::size_t>(length));
      return target;
    }
    target.resize(target.size() * 2);
  }
}

// Replacing a symbolic link with a regular file would silently cut the
// user's link, so the file at the end of the chain is the one replaced.
// A path that is not a link (or does not exist yet) is its own end.
std::variant<fs::path, int> end_of_link_chain(fs::path path) {
  for (int hop = 0; hop <= max_link_hops; ++hop) {
    struct stat details {};
    if (::lstat(path.c_str(), &details) != 0 || !S_ISLNK(details.st_mode)) return path;
    auto target = read_link(path);
    if (auto* error = std::get_if<int>(&target)) return *error;
    fs::path next(std::get<std::string>(target));
    fs::path parent = path.parent_path();
    path = next.is_absolute() || parent.empty() ? next : parent / next;
  }
  return ELOOP;
}

// Gives the new file the old one's owner and permission bits. Failures are
// ignored on purpose: the file then stays owner-only (0600), which can only
// be stricter than before, and file systems without Unix permissions must
// still be able to save.
void carry_over_owner_and_mode(int fd, const struct stat& old) {
  if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
    // Not permitted for other users' files unless privileged; keep going.
  }
  // After fchown, which may clear set-id bits.
  if (::fchmod(fd, old.st_mode & 07777) != 0) {
    // See above: the owner-only mode is the safe fallback.
  }
}

// Best effort where a directory cannot be opened or synced at all; a real
// I/O error is reported because the rename may then not survive a crash.
std::optional<int> sync_directory(const fs::path& directory) {
  FileHandle handle(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!handle.is_open()) return std::nullopt;
  if (::fsync(handle.get()) != 0 && errno != EINVAL && errno != EROFS) return errno;
  return std::nullopt;
}

struct TemporaryFile {
  fs::path path;
  FileHandle handle;
};

std::string temp_failure(const fs::path& temp, int error) {
  return "写入临时文件失败 " + path_text(temp.native()) + ": " + os_error_text(error);
}

bool is_lower_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

bool is_uuid_v4(std::string_view text) {
  static constexpr std::string_view shape = "xxxxxxxx-xxxx-4xxx-vxxx-xxxxxxxxxxxx";
  if (text.size() != shape.size()) return false;
  for (std::size_t i = 0; i < shape.size(); ++i) {
    char c = text[i];
    bool fits = shape[i] == 'x'   ? is_lower_hex(c)
                : shape[i] == 'v' ? (c == '8' || c == '9' || c == 'a' || c == 'b')
                                  : c == shape[i];
    if (!fits) return false;
  }
  return true;
}

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

// A save killed between creating its temporary file and the rename leaves
// the file behind for good; the next successful save into the folder
// sweeps such leftovers. Only our own naming, only regular files of this
// user, only after a minute without a write: a save still running in
// another window keeps writing (and renames within moments).
void remove_stale_temporaries(const fs::path& directory) {
  std::unique_ptr<DIR, DirCloser> dir(::opendir(directory.c_str()));
  if (!dir) return;
  const int dir_fd = ::dirfd(dir.get());
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const uid_t user = ::geteuid();
  while (const struct dirent* entry = ::readdir(dir.get())) {
    if (!is_temporary_file_name(entry->d_name)) continue;
    struct stat details {};
    if (::fstatat(dir_fd, entry->d_name, &details, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(details.st_mode) || details.st_uid != user) continue;
    if (now.tv_sec - details.st_mtim.tv_sec <= stale_temporary_age_seconds) continue;
    ::unlinkat(dir_fd, entry->d_name, 0);
  }
}

}  // namespace

std::optional<int> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return std::nullopt;
}

bool is_temporary_file_name(std::string_view name) {
  static constexpr std::string_view marker = ".quirevale-";
  static constexpr std::string_view suffix = ".tmp";
  constexpr std::size_t uuid_length = 36;
  if (name.size() < 2 + marker.size() + uuid_length + suffix.size() || name.front() != '.') return false;
  if (!name.ends_with(suffix)) return false;
  name.remove_suffix(suffix.size());
  if (!is_uuid_v4(name.substr(name.size() - uuid_length))) return false;
  name.remove_suffix(uuid_length);
  return name.ends_with(marker);
}

std::string temporary_file_name(std::string_view name, std::string_view uuid) {
  std::string result = ".";
  result += name;
  result += ".quirevale-";
  result += uuid;
  result += ".tmp";
  return result;
}

Outcome write_file_atomically(const std::string& path, std::string_view bytes) {
  return write_file_atomically(path, [bytes](int fd) -> ContentOutcome {
    if (auto error = write_all(fd, bytes)) return *error;
    return std::monostate{};
  });
}

Outcome write_file_atomically(const std::string& path, const ContentWriter& write_content) {
  const std::string illegal_path = "非法文件路径：" + path_text(path);
  if (contains_nul(path)) return Failure{illegal_path};
  const auto save_failure = [&path](int error) {
    return "保存文件失败 " + path_text(path) + ": " + os_error_text(error);
  };

  // Checked before any directory is made, so a refused path changes nothing.
  const fs::path requested(path);
  if (!names_a_file(requested)) return Failure{illegal_path};
  const fs::path directory = directory_of(requested);
  std::error_code created;
  fs::create_directories(directory, created);
  if (created) return Failure{"无法创建目录 " + path_text(directory.native()) + ": " + created.message()};

  auto chain_end = end_of_link_chain(requested);
  if (auto* error = std::get_if<int>(&chain_end)) return Failure{save_failure(*error)};
  const fs::path target = std::get<fs::path>(chain_end);
  const fs::path target_directory = directory_of(target);

  struct stat old {};
  const bool target_exists = ::stat(target.c_str(), &old) == 0;
  if (auto kind = target_exists ? special_file_kind(old.st_mode) : std::nullopt) {
    return Failure{"保存文件失败 " + path_text(path) + ": 目标是" + std::string(*kind) + "，不是普通文件，未作改动"};
  }
  const bool replaces_file = target_exists && S_ISREG(old.st_mode);

  // O_EXCL: never open a file someone else placed under our name. A new
  // file is created with 0666 so that the umask and any default ACL of the
  // directory apply exactly as for any other new file; a replacement starts
  // owner-only until it gets the old file's bits.
  TemporaryFile temp;
  for (int attempt = 0; attempt < max_name_attempts && !temp.handle.is_open(); ++attempt) {
    temp.path = target_directory / temporary_file_name(target.filename().native(), random_uuid_v4());
    int fd = ::open(temp.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, replaces_file ? 0600 : 0666);
    if (fd >= 0) temp.handle = FileHandle(fd);
    else if (errno != EEXIST) return Failure{temp_failure(temp.path, errno)};
  }
  if (!temp.handle.is_open()) return Failure{temp_failure(temp.path, EEXIST)};

  const auto discard = [&temp] { ::unlink(temp.path.c_str()); };
  std::optional<int> write_error;
  ContentOutcome written = write_content(temp.handle.get());
  if (auto* own_message = std::get_if<std::string>(&written)) {
    discard();
    return Failure{*own_message};
  }
  if (auto* error = std::get_if<int>(&written)) write_error = *error;
  if (!write_error && replaces_file) carry_over_owner_and_mode(temp.handle.get(), old);
  // Without this sync a crash soon after the rename can leave an empty file.
  if (!write_error && ::fsync(temp.handle.get()) != 0) write_error = errno;
  if (int close_error = temp.handle.close(); !write_error && close_error != 0) write_error = close_error;
  if (write_error) {
    discard();
    return Failure{temp_failure(temp.path, *write_error)};
  }

  // rename() replaces the target in one step or not at all, so the target
  // is never deleted first: after a failure it still holds the old content.
  if (::rename(temp.path.c_str(), target.c_str()) != 0) {
    int error = errno;
    discard();
    return Failure{save_failure(error)};
  }
  if (auto error = sync_directory(target_directory)) return Failure{save_failure(*error)};
  remove_stale_temporaries(target_directory);
  return Done{};
}

}  // namespace qv
