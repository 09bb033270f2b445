/*
 * Stores unsaved editor text as one JSON journal per 32-hex-digit id, inside an owner-only
 * journals folder. A `.lock` file sits beside each journal so that only one process works on it at
 * a time. A process claims an id by taking a non-blocking exclusive `flock` on that lock file and
 * keeps the handle in `held_` until `remove`. `write`, `read` and `remove` each claim the id under
 * `mutex_` before touching the journal. `list` reports the journals this store holds or can lock,
 * compares each with the file it was based on, and deletes orphaned, unreadable or long-abandoned
 * ones it can lock.
 */
#include "services/journal/journal_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/regular_file.h"
#include "services/files/atomic_write.h"
#include "services/files/read_text_file.h"
#include "services/watcher/content_hash.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

// A journal holds at most the largest file the editor opens, escaped as
// JSON; anything longer was not written by us and is never read whole.
constexpr std::uint64_t max_journal_bytes = 2 * max_text_file_bytes + 65'536;

constexpr std::string_view journal_suffix = ".json";
constexpr std::string_view lock_suffix = ".lock";

std::string in_use(const std::string& id) { return "未保存修改的日志正由另一个窗口使用：" + id; }

std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

bool has_suffix(std::string_view name, std::string_view suffix) {
  return name.size() > suffix.size() && name.substr(name.size() - suffix.size()) == suffix;
}

const char* disk_state_name(DiskState state) {
  switch (state) {
    case DiskState::untitled: return "untitled";
    case DiskState::same: return "same";
    case DiskState::changed: return "changed";
    case DiskState::missing: return "missing";
  }
  // Values outside the enumerators are reported as changed.
  return "changed";
}

// With no path the state is untitled. An error from `exists` counts as missing. The state is same
// only when hashing succeeds and matches `base_hash`; a failed hash or an absent `base_hash` gives
// changed.
DiskState compare_with_disk(const std::optional<std::string>& path, const std::optional<std::string>& base_hash) {
  if (!path) return DiskState::untitled;
  std::error_code error;
  if (!fs::exists(*path, error)) return DiskState::missing;
  auto hash = file_content_hash(*path);
  auto* text = std::get_if<std::string>(&hash);
  return text && base_hash && *text == *base_hash ? DiskState::same : DiskState::changed;
}

// A missing key, or a value that is not a string such as null, gives nothing.
std::optional<std::string> optional_string(const json& record, const char* key) {
  auto it = record.find(key);
  if (it == record.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

/// The journal at `file`, or why it cannot be read.
Result<JournalContent> load(const std::string& id, const std::string& file) {
  // The open refuses anything over `max_journal_bytes`; the read loop checks again in case the
  // file grew after opening.
  auto opened = open_regular_file(file, max_journal_bytes);
  if (auto* refusal = std::get_if<OpenRefusal>(&opened))
    return Failure("读取未保存修改的日志失败 " + file + ": " +
                   (refusal->kind == OpenRefusal::Kind::too_large ? std::string("文件过大") : refusal_text(*refusal)));
  auto& handle = std::get<RegularFile>(opened).handle;
  std::string bytes;
  char buffer[65536];
  for (;;) {
    ssize_t got = ::read(handle.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Failure("读取未保存修改的日志失败 " + file + ": " + std::strerror(errno));
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
    if (bytes.size() > max_journal_bytes) return Failure("读取未保存修改的日志失败 " + file + ": 文件过大");
  }
  // With exceptions off, bad JSON parses to a discarded value, which is not an object and so is
  // reported as damaged.
  json record = json::parse(bytes, nullptr, false);
  // `text` and an integer `savedMs` are required; `path` and `baseHash` are optional.
  if (!record.is_object() || !record.contains("text") || !record["text"].is_string() ||
      !record.contains("savedMs") || !record["savedMs"].is_number_integer())
    return Failure("未保存修改的日志已损坏：" + file);
  JournalContent content;
  // The id comes from the caller, not from the file's contents.
  content.entry.id = id;
  content.entry.path = optional_string(record, "path");
  content.entry.base_hash = optional_string(record, "baseHash");
  content.entry.saved_ms = record["savedMs"].get<std::int64_t>();
  content.text = record["text"].get<std::string>();
  return content;
}

/// Opens and locks `lock_file` without waiting. Answers the held handle,
/// nothing when another process holds it, or the errno of a failure.
std::variant<FileHandle, std::monostate, int> try_lock(const std::string& lock_file) {
  // Retries when the locked file turns out to have been replaced; after three tries the failure is
  // reported as EAGAIN.
  for (int attempt = 0; attempt < 3; ++attempt) {
    // O_NOFOLLOW refuses a link at the lock path, and O_CREAT makes the lock file on first use.
    FileHandle handle(::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!handle.is_open()) return errno;
    if (::flock(handle.get(), LOCK_EX | LOCK_NB) != 0) {
      // Held by another process: answered as `monostate`, which callers treat differently from an
      // error.
      if (errno == EWOULDBLOCK) return std::monostate{};
      return errno;
    }
    // Someone may have removed the lock file between our open and our lock
    // (a list cleaning an orphan): a lock on an unlinked file guards nothing.
    struct stat held {}, named {};
    // The locked descriptor and the name must refer to the same inode on the same device.
    // Otherwise the handle closes at the end of the pass and the file is opened again.
    if (::fstat(handle.get(), &held) == 0 && ::lstat(lock_file.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
        held.st_dev == named.st_dev)
      return handle;
  }
  return EAGAIN;
}

}  // namespace

// Exactly 32 lowercase hex digits, so an id can never contain '/' or ".." when it is joined into a
// path.
bool is_journal_id(std::string_view id) {
  return id.size() == 32 &&
         std::all_of(id.begin(), id.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

json to_json(const JournalEntry& entry) {
  return json{{"id", entry.id},
              {"path", entry.path ? json(*entry.path) : json(nullptr)},
              {"baseHash", entry.base_hash ? json(*entry.base_hash) : json(nullptr)},
              {"savedMs", entry.saved_ms},
              {"disk", disk_state_name(entry.disk)},
              {"ownedHere", entry.owned_here}};
}

json to_json(const JournalContent& content) {
  json value = to_json(content.entry);
  value["text"] = content.text;
  return value;
}

// Every journal and lock file lives in `<data_dir>/journals`.
JournalStore::JournalStore(std::string data_dir) : dir_(std::move(data_dir) + "/journals") {}

JournalStore::~JournalStore() = default;

std::string JournalStore::journal_path(const std::string& id) const {
  return dir_ + "/" + id + std::string(journal_suffix);
}

std::string JournalStore::lock_path(const std::string& id) const { return dir_ + "/" + id + std::string(lock_suffix); }

// Parent folders are made with default modes and their errors are ignored; only the journals
// folder itself is checked.
Outcome JournalStore::ensure_folder() {
  std::error_code error;
  fs::create_directories(fs::path(dir_).parent_path(), error);
  // EEXIST is accepted, leaving the `lstat` below to decide whether the existing entry is usable.
  if (::mkdir(dir_.c_str(), 0700) != 0 && errno != EEXIST)
    return Failure{"无法创建日志目录 " + dir_ + ": " + std::strerror(errno)};
  struct stat info {};
  if (::lstat(dir_.c_str(), &info) != 0) return Failure{"无法创建日志目录 " + dir_ + ": " + std::strerror(errno)};
  // The folder holds the user's unsaved text: a link could send it
  // elsewhere, and a folder others can read would show it to them.
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) return Failure{"日志目录不可用：" + dir_};
  // Any other permission bits are reset to 0700; for example, 0755 becomes 0700.
  if ((info.st_mode & 07777) != 0700 && ::chmod(dir_.c_str(), 0700) != 0)
    return Failure{"无法创建日志目录 " + dir_ + ": " + std::strerror(errno)};
  return Done{};
}

// A held id succeeds at once without touching the disk.
Outcome JournalStore::claim(const std::string& id) {
  if (held_.count(id)) return Done{};
  if (auto made = ensure_folder(); failure_of(made)) return made;
  auto locked = try_lock(lock_path(id));
  if (std::holds_alternative<std::monostate>(locked)) return Failure{in_use(id)};
  if (auto* error = std::get_if<int>(&locked)) return Failure{"无法锁定未保存修改的日志 " + lock_path(id) + ": " + std::strerror(*error)};
  // The handle stays in `held_`, keeping the lock until `remove` or until the store is destroyed.
  held_.emplace(id, std::move(std::get<FileHandle>(locked)));
  return Done{};
}

Outcome JournalStore::write(const std::string& id, const std::optional<std::string>& path,
                                               const std::optional<std::string>& base_hash, std::string_view text) {
  // The id is validated before any lock or path is used.
  if (!is_journal_id(id)) return Failure{"无效的日志编号：" + id};
  if (text.size() > max_text_file_bytes) return Failure{std::string("文本过大，无法写入未保存修改的日志")};
  std::lock_guard lock(mutex_);
  if (auto claimed = claim(id); failure_of(claimed)) return claimed;
  const std::string file = journal_path(id);
  // The safe writer follows a link at the target; a journal never leaves
  // the journal folder, so anything but a regular file there is refused.
  struct stat existing {};
  // A missing file, where `lstat` fails, is fine.
  if (::lstat(file.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode))
    return Failure{"未保存修改的日志不是普通文件：" + file};
  // The safe writer keeps an existing file's permission bits: a first empty
  // file made owner-only keeps every later journal owner-only.
  FileHandle first(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  // `savedMs` is stamped now rather than passed in. `version` is written, but `load` does not
  // check it.
  json record{{"version", 1},
              {"path", path ? json(*path) : json(nullptr)},
              {"baseHash", base_hash ? json(*base_hash) : json(nullptr)},
              {"savedMs", now_ms()},
              {"text", std::string(text)}};
  // `replace` substitutes invalid UTF-8 in the text instead of letting `dump` throw.
  return write_file_atomically(file, record.dump(-1, ' ', false, json::error_handler_t::replace));
}

Outcome JournalStore::remove(const std::string& id) {
  if (!is_journal_id(id)) return Failure{"无效的日志编号：" + id};
  std::lock_guard lock(mutex_);
  std::error_code error;
  if (!held_.count(id)) {
    // An id that is neither held nor on disk counts as already removed, and no lock file is
    // created for it.
    if (!fs::exists(journal_path(id), error)) return Done{};
    // Claims first, so a journal held by another window is refused rather than deleted.
    if (auto claimed = claim(id); failure_of(claimed)) return claimed;
  }
  // An already missing journal is not an error.
  if (::unlink(journal_path(id).c_str()) != 0 && errno != ENOENT)
    return Failure{"删除未保存修改的日志失败 " + journal_path(id) + ": " + std::strerror(errno)};
  ::unlink(lock_path(id).c_str());
  // The lock file is unlinked while still locked, so anyone who opened it meanwhile sees an inode
  // mismatch in `try_lock`. Erasing the entry then drops the handle and releases the lock.
  held_.erase(id);
  return Done{};
}

// `now` is in milliseconds since the epoch, the same scale as `saved_ms`.
std::vector<JournalEntry> JournalStore::list(std::int64_t now) {
  std::vector<JournalEntry> entries;
  std::lock_guard lock(mutex_);
  std::error_code error;
  // With no journals folder the list is empty.
  if (!fs::is_directory(dir_, error)) return entries;
  std::vector<std::string> journals, locks;
  // Names are collected first and acted on afterwards, so the unlinks below do not disturb the
  // iteration. A listing error just ends the loop early.
  for (const auto& item : fs::directory_iterator(dir_, error)) {
    const std::string name = item.path().filename().string();
    if (has_suffix(name, journal_suffix)) journals.push_back(name.substr(0, name.size() - journal_suffix.size()));
    if (has_suffix(name, lock_suffix)) locks.push_back(name.substr(0, name.size() - lock_suffix.size()));
  }
  for (const auto& id : journals) {
    if (!is_journal_id(id)) continue;
    const bool mine = held_.count(id) > 0;
    FileHandle borrowed;
    // A journal locked by another live process is skipped. An unheld one is locked for this pass
    // so that no one can claim it while it is judged or deleted.
    if (!mine) {
      auto locked = try_lock(lock_path(id));
      if (!std::holds_alternative<FileHandle>(locked)) continue;  // a live window's, or unlockable
      borrowed = std::move(std::get<FileHandle>(locked));
    }
    auto loaded = load(id, journal_path(id));
    if (auto* failure = std::get_if<Failure>(&loaded)) {
      struct stat info {};
      // `st_mtime` is in seconds, so it is scaled to milliseconds before comparing with `now`.
      bool empty_or_old = ::stat(journal_path(id).c_str(), &info) == 0 &&
                          (info.st_size == 0 || now - info.st_mtime * 1000LL > stale_journal_age_ms);
      // Only a journal not held here is deleted; a damaged journal this store holds is reported
      // and kept.
      if (!mine && empty_or_old) {
        ::unlink(journal_path(id).c_str());
        ::unlink(lock_path(id).c_str());
      } else {
        std::fprintf(stderr, "[quirevale] %s\n", failure->message.c_str());
      }
      continue;
    }
    JournalEntry entry = std::move(std::get<JournalContent>(loaded).entry);
    // Only successfully loaded journals get a disk state.
    entry.disk = compare_with_disk(entry.path, entry.base_hash);
    entry.owned_here = mine;
    const bool gone = entry.disk == DiskState::untitled || entry.disk == DiskState::missing;
    // A journal whose file is untitled or gone and was last saved more than `stale_journal_age_ms`
    // ago is deleted, unless this store holds it.
    if (!mine && gone && now - entry.saved_ms > stale_journal_age_ms) {
      ::unlink(journal_path(id).c_str());
      ::unlink(lock_path(id).c_str());
      continue;
    }
    entries.push_back(std::move(entry));
  }
  // A lock file without a journal is deleted only when it can be locked, so a window that has
  // claimed an id but not yet written keeps its lock file.
  for (const auto& id : locks) {
    if (!is_journal_id(id) || held_.count(id) || fs::exists(journal_path(id), error)) continue;
    auto locked = try_lock(lock_path(id));
    if (std::holds_alternative<FileHandle>(locked)) ::unlink(lock_path(id).c_str());
  }
  // Newest first, by saved time.
  std::sort(entries.begin(), entries.end(),
            [](const JournalEntry& a, const JournalEntry& b) { return a.saved_ms > b.saved_ms; });
  return entries;
}

Result<JournalContent> JournalStore::read(const std::string& id) {
  if (!is_journal_id(id)) return Failure("无效的日志编号：" + id);
  std::lock_guard lock(mutex_);
  std::error_code error;
  // A missing journal is reported without creating a lock file for it.
  if (!fs::exists(journal_path(id), error)) return Failure("未保存修改的日志已不存在：" + id);
  // Reading claims the id, so the journal stays owned by this store afterwards, as `owned_here`
  // reports.
  if (auto claimed = claim(id); failure_of(claimed)) return *failure_of(claimed);
  auto loaded = load(id, journal_path(id));
  if (auto* content = std::get_if<JournalContent>(&loaded)) {
    content->entry.disk = compare_with_disk(content->entry.path, content->entry.base_hash);
    content->entry.owned_here = true;
  }
  return loaded;
}

}  // namespace qv
