/*
 * Keeps drawn diagrams as files under `{cache_dir}/renders`, one per kind, normalized theme and
 * code, each named by hashing a key built from those three. A lookup answers nothing on any
 * trouble, and a store goes through an atomic write. After a successful store, and after a clear,
 * the folder is counted again and the statistics are sent to the event sink; a failure to send is
 * only logged.
 */
#include "services/render_cache/render_cache.h"

#include <array>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "lib/event_sink.h"
#include "platform/digest.h"
#include "platform/text.h"
#include "services/files/atomic_write.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

// Text of blanks only, such as " \t", answers an empty view, which the theme check then turns into
// "default".
std::string_view trim_ascii_space(std::string_view text) {
  const char* blanks = " \t\n\r\f\v";
  const auto first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

std::string describe(const std::error_code& error) { return error.message(); }

// A listener that cannot be reached must not turn a finished store or clear
// into a failure; the page asks for the size again when it needs it.
void send_stats(EventSink& events, const CacheStats& stats) {
  std::string reason;
  try {
    events.emit(render_cache_changed_event, cache_stats_json(stats));
    return;
  } catch (const std::exception& failure) {
    reason = failure.what();
  } catch (...) {
    reason = "未知错误";
  }
  std::fprintf(stderr, "[quirevale] 广播缓存统计失败：%s\n", reason.c_str());
}

}  // namespace

json cache_stats_json(const CacheStats& stats) {
  return json{{"entries", stats.entries}, {"bytes", stats.bytes}};
}

// Comparison is case-insensitive after trimming, so " Dark " becomes "dark"; any other name, an
// empty one included, falls back to "default" and so shares the default theme's cache entries.
std::string normalize_mmdc_theme(std::string_view theme) {
  std::string lowered(trim_ascii_space(theme));
  for (char& c : lowered)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  static constexpr std::array<std::string_view, 4> known = {"default", "neutral", "forest", "dark"};
  for (auto name : known)
    if (lowered == name) return lowered;
  return "default";
}

// The code appears only as its SHA-256 hex, so the key stays short however long the diagram is.
// The theme is normalized again here, so "Dark" and "dark" reach the same entry.
std::string render_cache_key(std::string_view kind, std::string_view code, std::string_view theme) {
  std::string key(kind);
  key += ':';
  key += normalize_mmdc_theme(theme);
  key += ':';
  key += sha256_hex(code);
  return key;
}

// Hashing the whole key gives a fixed-length file name, whatever characters the kind or theme
// hold.
std::string render_cache_entry_name(std::string_view key) { return sha256_hex(key) + ".svg"; }

RenderCache::RenderCache(std::string cache_dir) : renders_dir_(std::move(cache_dir) + "/renders") {}

std::string RenderCache::entry_path(std::string_view kind, std::string_view code, std::string_view theme) const {
  return renders_dir_ + "/" + render_cache_entry_name(render_cache_key(kind, code, theme));
}

std::optional<std::string> RenderCache::lookup(std::string_view kind, std::string_view code,
                                               std::string_view theme) const noexcept {
  try {
    const std::string path = entry_path(kind, code, theme);
    // A directory of that name would open and read as empty; it is a miss.
    std::error_code error;
    if (!fs::is_regular_file(path, error)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A read error, or text that is not valid UTF-8, counts as a miss, so the diagram is drawn
    // again and the next store overwrites that entry.
    if (in.bad() || !is_valid_utf8(text)) return std::nullopt;
    return text;
  } catch (...) {
    return std::nullopt;
  }
}

Outcome RenderCache::store(std::string_view kind, std::string_view code, std::string_view theme,
                           std::string_view svg) const {
  std::error_code error;
  // The folder is created on every store, so one removed while the program runs is rebuilt instead
  // of failing the write.
  fs::create_directories(renders_dir_, error);
  if (error) return Failure{"无法创建渲染缓存目录: " + describe(error)};
  const std::string path = entry_path(kind, code, theme);
  // Through a temporary sibling, so a look-up running at the same time, or
  // the next start after a crash, never finds half a drawing.
  auto written = write_file_atomically(path, svg);
  if (auto* failure = failure_of(written)) return Failure{"无法写入渲染缓存 " + path + ": " + failure->message};
  return Done{};
}

Outcome RenderCache::store_and_announce(std::string_view kind, std::string_view code, std::string_view theme,
                                        std::string_view svg, EventSink& events) const {
  auto stored = store(kind, code, theme, svg);
  // Statistics are sent only after a successful store; a failed store is answered without any
  // event.
  if (!failure_of(stored)) announce(events);
  return stored;
}

CacheStats RenderCache::stats() const noexcept {
  CacheStats stats;
  try {
    std::error_code error;
    fs::directory_iterator it(renders_dir_, error);
    if (error) return {};
    // An error while stepping ends the count with what was tallied so far, while an entry whose
    // status or size cannot be read is only skipped.
    for (const fs::directory_iterator end; it != end; it.increment(error)) {
      if (error) break;
      // symlink_status: a link is not counted even when it points at a file.
      std::error_code entry_error;
      const auto status = it->symlink_status(entry_error);
      if (entry_error || !fs::is_regular_file(status)) continue;
      const auto size = it->file_size(entry_error);
      if (entry_error) continue;
      ++stats.entries;
      stats.bytes += size;
    }
  } catch (...) {
    // Whatever was counted before the listing broke off stands.
  }
  return stats;
}

Result<CacheStats> RenderCache::clear(EventSink& events) const {
  std::error_code error;
  // symlink_status keeps a dangling link in the folder's place from looking absent, and remove_all
  // deletes such a link itself, not what it points at.
  if (fs::exists(fs::symlink_status(renders_dir_, error))) {
    fs::remove_all(renders_dir_, error);
    if (error) return Failure{"无法清空渲染缓存: " + describe(error)};
  }
  error.clear();
  fs::create_directories(renders_dir_, error);
  if (error) return Failure{"无法重建渲染缓存目录: " + describe(error)};
  // The answer comes from a fresh count, normally zero entries, and is the same figure sent to the
  // listeners.
  const CacheStats after = stats();
  send_stats(events, after);
  return after;
}

void RenderCache::announce(EventSink& events) const { send_stats(events, stats()); }

}  // namespace qv
