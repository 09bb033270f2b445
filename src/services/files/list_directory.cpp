/*
 * Lists one directory level for the file tree. Each name from readdir, except "." and "..", is
 * described through stat, which follows links, and given a lower-case sort key that is computed
 * once. The entries are then stable-sorted with directories first and by `name_order_less`, the
 * keys are dropped, and `to_json` turns each record into its bridge form.
 */
#include "services/files/list_directory.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "services/files/name_order.h"
#include "services/files/path_text.h"

namespace qv {

namespace {

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// `lower` must already be lower case: only `text` is folded, and only in ASCII, so "MD" matches
// "md" but "ＭＤ" does not.
bool equals_ascii_lowercase(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

DirEntry describe(const std::string& directory, const char* raw_name) {
  std::string full_path = join_path(directory, raw_name);
  DirEntry entry;
  entry.name = path_text(raw_name);
  entry.path = path_text(full_path);
  struct stat details {};
  // When stat fails, the entry keeps its defaults: not a directory, size 0, no time.
  if (::stat(full_path.c_str(), &details) == 0) {
    entry.is_dir = S_ISDIR(details.st_mode);
    entry.size = entry.is_dir ? 0 : static_cast<std::uint64_t>(details.st_size);
    entry.modified_ms = milliseconds_since_epoch(details.st_mtim);
  }
  // This is decided from the name alone, so an unreadable "a.md" still counts as Markdown.
  entry.is_markdown = !entry.is_dir && is_markdown_name(entry.name);
  return entry;
}

// The key is kept beside the entry so that the sort does not lower-case both names on every
// comparison.
struct SortableEntry {
  std::string lower_name;
  DirEntry entry;
};

void sort_for_tree(std::vector<SortableEntry>& entries) {
  std::stable_sort(entries.begin(), entries.end(), [](const SortableEntry& a, const SortableEntry& b) {
    // When exactly one of the two is a directory, that one sorts first.
    if (a.entry.is_dir != b.entry.is_dir) return a.entry.is_dir;
    // Non-UTF-8 bytes become U+FFFD, so two different raw names can yield the same text; the
    // stable sort then keeps them in readdir order.
    return name_order_less(a.lower_name, a.entry.name, b.lower_name, b.entry.name);
  });
}

}  // namespace

json to_json(const DirEntry& entry) {
  return json{{"name", entry.name},
              {"path", entry.path},
              {"isDir", entry.is_dir},
              {"size", entry.size},
              {"modifiedMs", entry.modified_ms ? json(*entry.modified_ms) : json(nullptr)},
              {"isMarkdown", entry.is_markdown}};
}

bool is_markdown_name(std::string_view name) {
  std::size_t dot = name.rfind('.');
  // Uses the last full stop: "a.tar.md" gives "md", while ".md" (dot first) and "notes." (dot
  // last) are rejected.
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return false;
  std::string_view extension = name.substr(dot + 1);
  return equals_ascii_lowercase(extension, "md") || equals_ascii_lowercase(extension, "markdown");
}

std::optional<std::uint64_t> milliseconds_since_epoch(const struct timespec& time) {
  // tv_nsec is always in [0, 1e9), so any negative tv_sec lies before 1970.
  if (time.tv_sec < 0) return std::nullopt;
  // For example, tv_sec 1 and tv_nsec 999999999 give 1000 + 999 = 1999.
  return static_cast<std::uint64_t>(time.tv_sec) * 1000 + static_cast<std::uint64_t>(time.tv_nsec) / 1'000'000;
}

Result<std::vector<DirEntry>> list_directory(const std::string& path) {
  const auto failure = [&path](const std::string& error) {
    return Failure{"无法读取目录 " + path_text(path) + ": " + error};
  };
  // A NUL byte would cut the C string short and open a different path.
  if (contains_nul(path)) return failure(nul_in_path_text);
  DirHandle dir(::opendir(path.c_str()));
  if (!dir) return failure(os_error_text(errno));

  std::vector<SortableEntry> entries;
  for (;;) {
    // A read error ends the listing with what was read so far: one bad
    // entry must not hide the whole folder.
    errno = 0;
    const struct dirent* item = ::readdir(dir.get());
    if (item == nullptr) break;
    if (std::strcmp(item->d_name, ".") == 0 || std::strcmp(item->d_name, "..") == 0) continue;
    DirEntry entry = describe(path, item->d_name);
    std::string lower = unicode_lowercase(entry.name);
    entries.push_back({std::move(lower), std::move(entry)});
  }
  sort_for_tree(entries);

  std::vector<DirEntry> sorted;
  sorted.reserve(entries.size());
  // The entries are moved out, not copied, in sorted order.
  for (auto& item : entries) sorted.push_back(std::move(item.entry));
  return sorted;
}

}  // namespace qv
