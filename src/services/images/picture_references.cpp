/*
 * Finds which picture file names are mentioned by Markdown files under a folder, and splits the
 * page's list of names. `find_picture_references` checks that the root is a directory, then a
 * `Search` walks the tree depth-first. It reads each Markdown file and marks a name found when it
 * appears in the lowercased raw text or in the escape-read text. The walk stops early once every
 * name is found, or when a limit, a listing error or an unreadable file makes the answer
 * incomplete. Names found before the stop are still reported. `mentions_picture` applies the same
 * two-way match to a single text.
 */
#include "services/images/picture_references.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "platform/regular_file.h"
#include "services/files/path_text.h"

namespace qv {
namespace {

// Lets `unique_ptr` close the directory stream on every early return from `folder`.
struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// Only A–Z change; bytes of multi-byte UTF-8 characters pass through untouched.
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string ascii_lowercase(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), ascii_lower);
  return lower;
}

// Returns -1 for a non-hex character, which leaves the '%' to be copied as plain text.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = ascii_lower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool is_ascii_punctuation(char c) {
  return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') || (c >= '{' && c <= '~');
}

// The text as a link target means it: "%20" a space, "\_" an underscore,
// "&amp;" an ampersand. Lower-cased for a comparison in any letter case.
std::string read_escapes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // `i + 2 < size` guarantees both digits exist. For example, "%4A" becomes 'J' and then 'j'.
    if (c == '%' && i + 2 < text.size()) {
      int high = hex_value(text[i + 1]);
      int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(ascii_lower(static_cast<char>(high * 16 + low)));
        i += 2;
        continue;
      }
    }
    // A backslash before ASCII punctuation is dropped and the punctuation is copied on the next
    // pass; a backslash before anything else is kept.
    if (c == '\\' && i + 1 < text.size() && is_ascii_punctuation(text[i + 1])) continue;
    // `i += 4` plus the loop's `++i` consumes all five characters.
    if (c == '&' && text.substr(i, 5) == "&amp;") {
      out.push_back('&');
      i += 4;
      continue;
    }
    out.push_back(ascii_lower(c));
  }
  return out;
}

bool has_suffix_ignoring_case(std::string_view name, std::string_view suffix) {
  // The name must be strictly longer than the suffix, so a bare ".md" does not count. The suffix
  // must already be lower case.
  return name.size() > suffix.size() && ascii_lowercase(name.substr(name.size() - suffix.size())) == suffix;
}

class Search {
 public:
  // Holds references to `names` and `limits`, which must outlive the Search. `found_` starts all
  // false, with one flag per name in the same order as `lowered_`.
  Search(const std::vector<std::string>& names, const ReferenceScanLimits& limits)
      : names_(names), limits_(limits), found_(names.size(), false) {
    for (const auto& name : names) lowered_.push_back(ascii_lowercase(name));
  }

  void folder(const std::string& path, std::size_t depth) {
    if (stopped()) return;
    DirHandle dir(::opendir(path.c_str()));
    // A folder that cannot be opened makes the whole answer incomplete.
    if (!dir) return give_up();
    // `errno` is cleared before each `readdir` so that a null result can be read correctly: end of
    // listing leaves it at 0, and an error sets it.
    errno = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
      if (stopped()) return;
      std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      // `entries_` counts across the whole tree, not per folder.
      if (++entries_ > limits_.max_entries) return give_up();
      visit(join_path(path, name), name, depth);
      errno = 0;
    }
    if (errno != 0) give_up();
  }

  // Names come back in the order asked, whatever order they were found in.
  ReferenceScan answer() const {
    ReferenceScan scan;
    scan.complete = complete_;
    for (std::size_t i = 0; i < names_.size(); ++i)
      if (found_[i]) scan.referenced.push_back(names_[i]);
    return scan;
  }

 private:
  // Every name found: nothing left to learn.
  bool stopped() const { return !complete_ || std::all_of(found_.begin(), found_.end(), [](bool f) { return f; }); }
  void give_up() { complete_ = false; }

  void visit(const std::string& path, std::string_view name, std::size_t depth) {
    struct stat link {};
    // `lstat` so that a link is seen as a link rather than as its target.
    if (::lstat(path.c_str(), &link) != 0) return give_up();
    if (S_ISDIR(link.st_mode)) {
      // Folders of tools and caches hold no one's writing.
      if (name.front() == '.' || name == "node_modules") return;
      // The root is depth 0. A folder deeper than `max_depth` makes the answer incomplete rather
      // than being skipped silently.
      if (depth + 1 > limits_.max_depth) return give_up();
      return folder(path, depth + 1);
    }
    if (S_ISLNK(link.st_mode)) {
      struct stat target {};
      // A link to a folder is not followed (it may lead back up); what it
      // holds is unknown, so nothing can be called unused.
      if (::stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) return give_up();
    }
    // Links to files reach this point too and are read through the link.
    if (is_markdown_document_name(name)) read_markdown(path);
  }

  void read_markdown(const std::string& path) {
    // Counted before opening, so files that are then refused still use up the limit.
    if (++markdown_files_ > limits_.max_markdown_files) return give_up();
    // A file over `max_file_bytes` is refused here, which makes the answer incomplete.
    auto opened = open_regular_file(path, limits_.max_file_bytes);
    if (auto* refusal = std::get_if<OpenRefusal>(&opened)) {
      // A link to nothing, or to a pipe or device, holds no writing.
      if (refusal->kind == OpenRefusal::Kind::not_regular ||
          (refusal->kind == OpenRefusal::Kind::details && refusal->error == ENOENT))
        return;
      return give_up();
    }
    auto& file = std::get<RegularFile>(opened);
    std::string text;
    // Sized from the open-time size. A file that shrinks meanwhile is trimmed after the loop; one
    // that grows is read only up to that size.
    text.resize(file.size);
    std::size_t filled = 0;
    while (filled < text.size()) {
      ssize_t got = ::read(file.handle.get(), text.data() + filled, text.size() - filled);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return give_up();
      if (got == 0) break;
      filled += static_cast<std::size_t>(got);
    }
    text.resize(filled);
    // Both forms are searched, so a name written plainly or through escapes counts; `lowered_` is
    // already lower case.
    const std::string raw = ascii_lowercase(text);
    const std::string read = read_escapes(text);
    for (std::size_t i = 0; i < names_.size(); ++i)
      if (!found_[i] && (raw.find(lowered_[i]) != std::string::npos || read.find(lowered_[i]) != std::string::npos))
        found_[i] = true;
  }

  const std::vector<std::string>& names_;
  const ReferenceScanLimits& limits_;
  std::vector<std::string> lowered_;
  std::vector<bool> found_;
  std::size_t entries_ = 0;
  std::size_t markdown_files_ = 0;
  bool complete_ = true;
};

}  // namespace

json to_json(const ReferenceScan& scan) {
  return json{{"referenced", scan.referenced}, {"complete", scan.complete}};
}

Result<std::vector<std::string>> picture_names(std::string_view text) {
  std::vector<std::string> names;
  std::size_t start = 0;
  // `<=` makes sure the part after the last '/' is examined too. "a.png//b.png" yields two names,
  // and an empty text yields an empty list.
  while (start <= text.size()) {
    std::size_t end = text.find('/', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view name = text.substr(start, end - start);
    if (name == "." || name == ".." || name.find('\0') != std::string_view::npos)
      return Failure{"图片名无效：" + path_text(name)};
    if (!name.empty()) names.emplace_back(name);
    start = end + 1;
  }
  return names;
}

bool mentions_picture(std::string_view markdown, std::string_view name) {
  // An empty name counts as mentioned by any text.
  if (name.empty()) return true;
  const std::string wanted = ascii_lowercase(name);
  return ascii_lowercase(markdown).find(wanted) != std::string::npos ||
         read_escapes(markdown).find(wanted) != std::string::npos;
}

bool is_markdown_document_name(std::string_view name) {
  for (std::string_view suffix : {".md", ".markdown", ".mdown", ".markdn"})
    if (has_suffix_ignoring_case(name, suffix)) return true;
  return false;
}

Result<ReferenceScan> find_picture_references(const std::string& folder, const std::vector<std::string>& names,
                                              const ReferenceScanLimits& limits) {
  struct stat info {};
  // An empty path is refused before `stat` is called.
  if (folder.empty() || ::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    return Failure{"无法查找图片的引用：" + path_text(folder) + " 不是文件夹"};
  Search search(names, limits);
  search.folder(folder, 0);
  return search.answer();
}

}  // namespace qv
