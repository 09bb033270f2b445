#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lib/json.h"
#include "lib/result.h"

namespace qv {

class EventSink;

/// Size of the render cache: regular files directly in the renders
/// directory and the sum of their lengths.
struct CacheStats {
  std::uint64_t entries = 0;
  std::uint64_t bytes = 0;

  bool operator==(const CacheStats&) const = default;
};

/// The bridge record {"entries": u64, "bytes": u64}.
json cache_stats_json(const CacheStats& stats);

/// The diagram theme as the cache and the sidecar renderer see it: trimmed,
/// lower-cased, one of "default", "neutral", "forest", "dark"; anything else
/// becomes "default". Keys are built with it so that "Dark" and "dark"
/// share one entry.
std::string normalize_mmdc_theme(std::string_view theme);

/// "{kind}:{normalized theme}:{sha256 of code}". The kind is taken as given,
/// so "mermaid" and "Mermaid" are different keys.
std::string render_cache_key(std::string_view kind, std::string_view code, std::string_view theme);

/// The entry file's name for a key: sha256 of the key plus ".svg" (68 characters).
std::string render_cache_entry_name(std::string_view key);

/// The name of the event sent after every change of the cache's contents.
inline constexpr const char* render_cache_changed_event = "render-cache-changed";

/// The on-disk cache of finished drawings: one file per key under
/// `{cache_dir}/renders`, no index, no eviction. The directory is created by
/// the first store or clear, never by a look-up. Safe to use from several
/// threads at once: every entry is its own file.
class RenderCache {
 public:
  /// `cache_dir` is the per-user cache directory (AppState::cache_dir);
  /// entries live in its "renders" subdirectory.
  explicit RenderCache(std::string cache_dir);

  /// The renders directory.
  const std::string& directory() const { return renders_dir_; }

  /// The entry file's full path for these inputs.
  std::string entry_path(std::string_view kind, std::string_view code, std::string_view theme) const;

  /// The stored SVG, or nothing. Never fails: a missing, unreadable or
  /// non-UTF-8 entry is a miss. An empty entry is a hit with empty text.
  std::optional<std::string> lookup(std::string_view kind, std::string_view code,
                                    std::string_view theme) const noexcept;

  /// Stores the SVG under the key, replacing any earlier entry. Sends no
  /// event; see `store_and_announce`.
  Outcome store(std::string_view kind, std::string_view code, std::string_view theme, std::string_view svg) const;

  /// `store`, then on success sends "render-cache-changed" with the new
  /// statistics. A failure to send is logged, never reported.
  Outcome store_and_announce(std::string_view kind, std::string_view code, std::string_view theme,
                             std::string_view svg, EventSink& events) const;

  /// Counts the regular files in the renders directory; 0 and 0 when it
  /// cannot be listed. Never fails.
  CacheStats stats() const noexcept;

  /// Removes the renders directory with everything in it, creates it again
  /// empty, and sends "render-cache-changed" with the statistics afterwards;
  /// answers those statistics.
  Result<CacheStats> clear(EventSink& events) const;

  /// Sends "render-cache-changed" with the current statistics; a failure to
  /// send is written to standard error only.
  void announce(EventSink& events) const;

 private:
  std::string renders_dir_;
};

}  // namespace qv
