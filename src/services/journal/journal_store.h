#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "lib/json.h"
#include "lib/result.h"
#include "platform/file_handle.h"

namespace qv {

/// A journal id: exactly 32 lower-case hexadecimal digits, made by the page
/// from random bytes. Nothing else names a journal, so no id can reach
/// outside the journal folder.
bool is_journal_id(std::string_view id);

/// Journals of gone windows untouched for this long are removed when their
/// document no longer exists (or never had a file).
inline constexpr std::int64_t stale_journal_age_ms = 30LL * 24 * 60 * 60 * 1000;

/// How the file a journal belongs to compares with the text the journal's
/// edits started from.
enum class DiskState {
  untitled,  // the document had no file
  same,      // the file still holds the text the edits started from
  changed,   // the file was changed since
  missing,   // the file is gone
};

/// What the list shows of a journal: never its text.
struct JournalEntry {
  std::string id;
  std::optional<std::string> path;
  std::optional<std::string> base_hash;
  std::int64_t saved_ms = 0;
  DiskState disk = DiskState::untitled;
  /// This process writes the journal (its page was reloaded after a crash).
  bool owned_here = false;
};

struct JournalContent {
  JournalEntry entry;
  std::string text;
};

json to_json(const JournalEntry& entry);
json to_json(const JournalContent& content);

/// The journals of unsaved edits in `{data_dir}/journals`: one file per open
/// document, `{id}.json`, holding its path (or none for an untitled draft),
/// the SHA-256 of the file text its edits started from, the time and the
/// text. The folder is created 0700 and the journals 0600; each write is a
/// safe save, so a crash leaves the previous journal or the new one.
///
/// A window owns the journals it writes or restores: the store holds an
/// exclusive advisory lock on `{id}.lock` for each, released by `remove` or
/// when the process ends in any way (a killed process drops its locks). So
/// `list` offers only journals whose owner is gone, and this process's own
/// (marked `owned_here`), never another live window's.
///
/// Safe to call from several threads at once.
class JournalStore {
 public:
  explicit JournalStore(std::string data_dir);
  ~JournalStore();
  JournalStore(const JournalStore&) = delete;
  JournalStore& operator=(const JournalStore&) = delete;

  /// Replaces the journal `id` with this text, taking ownership on the first
  /// write. Refuses a malformed id, a journal another window owns, and text
  /// above the size of the largest file the editor opens.
  Outcome write(const std::string& id, const std::optional<std::string>& path,
                const std::optional<std::string>& base_hash, std::string_view text);

  /// Deletes the journal and gives up its ownership. A journal that is not
  /// there is already removed; one another window owns is refused.
  Outcome remove(const std::string& id);

  /// The journals a starting window may offer: this process's own and those
  /// whose owner is gone, newest first. Journals of gone owners older than
  /// `stale_journal_age_ms` whose document no longer exists, unreadable
  /// leftovers and lock files without a journal are removed on the way.
  std::vector<JournalEntry> list(std::int64_t now_ms);

  /// One journal with its text; taking it over makes this process its owner.
  /// Refuses a journal another window owns or one that cannot be read.
  Result<JournalContent> read(const std::string& id);

  const std::string& folder() const { return dir_; }

 private:
  std::string journal_path(const std::string& id) const;
  std::string lock_path(const std::string& id) const;
  /// Takes the lock of `id` for this process, or answers why not.
  Outcome claim(const std::string& id);
  Outcome ensure_folder();

  std::string dir_;
  std::mutex mutex_;
  std::map<std::string, FileHandle> held_;
};

}  // namespace qv
