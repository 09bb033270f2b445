/*
 * Tests the render cache at two levels: first RenderCache and its key helpers directly on a
 * temporary folder, then the four cache commands through the bridge program with its home and
 * cache folders inside a temporary directory. A key joins the kind, the normalized theme and the
 * SHA-256 hex of the source, and an entry's file name is the SHA-256 of that key plus ".svg", so
 * differently spelled themes share one file. Creating a RenderCache or looking up an entry creates
 * no folder; a store or a clear creates the renders folder under the given path. A successful
 * store_and_announce or clear sends one render-cache-changed event with the new entry and byte
 * counts through an EventSink, while a failure sends none. RecordingSink captures those events,
 * and ThrowingSink shows that a listener that throws is only logged.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "lib/event_sink.h"
#include "platform/digest.h"
#include "services/render_cache/render_cache.h"
#include "support/outcome_text.h"
#include "support/bridge_client.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::failure_text_of;
using test::read_bytes;
using test::TempDir;
using test::write_bytes;

// Records each emitted event as {event, payload}; emit appends under the mutex, and the tests read
// events once the calls have returned.
class RecordingSink : public EventSink {
 public:
  void emit(const std::string& name, const json& payload) override {
    std::lock_guard lock(mutex_);
    events.push_back({{"event", name}, {"payload", payload}});
  }
  std::vector<json> events;

 private:
  std::mutex mutex_;
};

// A listener that always throws, used to show that store and clear still succeed and only write a
// log line.
class ThrowingSink : public EventSink {
 public:
  void emit(const std::string&, const json&) override { throw std::runtime_error("listener gone"); }
};

// The event a successful store or clear is expected to send, with the entry and byte counts in its
// payload.
json changed(std::uint64_t entries, std::uint64_t bytes) {
  return {{"event", "render-cache-changed"}, {"payload", {{"entries", entries}, {"bytes", bytes}}}};
}

TEST(RenderCacheKey, KindThemeAndSourceDigest) {
  // The theme is trimmed and lowercased inside the key, and the source appears only as its SHA-256
  // hex.
  EXPECT_EQ(render_cache_key("mermaid", "graph TD", " Dark "), "mermaid:dark:" + sha256_hex("graph TD"));
  const std::string key = render_cache_key("mermaid", "a", "default");
  EXPECT_EQ(render_cache_entry_name(key), sha256_hex(key) + ".svg");
  // 64 hex digits of SHA-256 plus ".svg" make 68 characters.
  EXPECT_EQ(render_cache_entry_name(key).size(), 68u);
}

TEST(RenderCacheKey, ThemesOutsideTheFourBecomeDefault) {
  const std::pair<const char*, const char*> cases[] = {
      {"default", "default"}, {"NEUTRAL", "neutral"}, {"\tForest\n", "forest"}, {"dark", "dark"},
      {"base", "default"},    {"", "default"},        {"dark mode", "default"}, {"\u3000dark", "default"},
  };
  for (const auto& [theme, expected] : cases) EXPECT_EQ(normalize_mmdc_theme(theme), expected) << theme;
}

TEST(RenderCache, ThemeSpellingSharesAnEntryButKindDoesNot) {
  TempDir dir;
  RenderCache cache(dir.path());
  RecordingSink sink;
  ASSERT_EQ(failure_text_of(cache.store_and_announce("mermaid", "graph TD; A-->B", "Dark", "<svg>d</svg>", sink)), std::nullopt);
  EXPECT_EQ(cache.lookup("mermaid", "graph TD; A-->B", "dark"), "<svg>d</svg>");
  // The kind is matched exactly, so "Mermaid" misses while the theme spelling does not matter.
  EXPECT_EQ(cache.lookup("Mermaid", "graph TD; A-->B", "dark"), std::nullopt);
  EXPECT_EQ(cache.lookup("mermaid", "graph TD; A-->B", "neutral"), std::nullopt);
  EXPECT_EQ(cache.lookup("mermaid", "graph TD; A-->C", "dark"), std::nullopt);
  EXPECT_EQ(read_bytes(cache.entry_path("mermaid", "graph TD; A-->B", "DARK")), "<svg>d</svg>");
  // 12 bytes is the length of "<svg>d</svg>".
  EXPECT_EQ(sink.events, std::vector<json>{changed(1, 12)});
}

TEST(RenderCache, LookupBeforeAnyStoreIsAMissAndCreatesNothing) {
  TempDir dir;
  RenderCache cache(dir / "cache");
  EXPECT_EQ(cache.lookup("mermaid", "x", "default"), std::nullopt);
  EXPECT_EQ(cache.stats(), CacheStats{});
  // A lookup never creates the folder, and a missing folder gives zero statistics.
  EXPECT_FALSE(fs::exists(dir / "cache"));
}

TEST(RenderCache, StoreCreatesTheFolderAndReplacesEarlierEntries) {
  TempDir dir;
  RenderCache cache(dir / "deep/cache");
  // The cache keeps its entries in a "renders" folder below the path it was given.
  EXPECT_EQ(cache.directory(), dir / "deep/cache/renders");
  ASSERT_EQ(failure_text_of(cache.store("mermaid", "x", "default", "<svg>first, longer</svg>")), std::nullopt);
  ASSERT_EQ(failure_text_of(cache.store("mermaid", "x", "default", "<svg/>")), std::nullopt);
  EXPECT_EQ(cache.lookup("mermaid", "x", "default"), "<svg/>");
  // The second store replaced the first: one entry of the six bytes in "<svg/>".
  EXPECT_EQ(cache.stats(), (CacheStats{1, 6}));
  // Nothing but entries is left in the folder.
  std::vector<std::string> names;
  // Only the entry's file is left, so storing leaves no other file behind in the folder.
  for (const auto& entry : fs::directory_iterator(cache.directory())) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{render_cache_entry_name(render_cache_key("mermaid", "x", "default"))});
}

TEST(RenderCache, EmptySvgIsStoredAndAnsweredAsEmptyText) {
  TempDir dir;
  RenderCache cache(dir.path());
  ASSERT_EQ(failure_text_of(cache.store("mermaid", "empty", "default", "")), std::nullopt);
  EXPECT_EQ(fs::file_size(cache.entry_path("mermaid", "empty", "default")), 0u);
  // An empty entry comes back as an empty string, which is different from a miss.
  EXPECT_EQ(cache.lookup("mermaid", "empty", "default"), std::string());
  EXPECT_EQ(cache.stats(), (CacheStats{1, 0}));
}

TEST(RenderCache, UnreadableEntriesAreMisses) {
  TempDir dir;
  RenderCache cache(dir.path());
  ASSERT_EQ(failure_text_of(cache.store("mermaid", "ok", "default", "<svg>✓</svg>")), std::nullopt);
  // A lone \xe9 byte is not valid UTF-8, so this entry must read as a miss.
  write_bytes(cache.entry_path("mermaid", "latin1", "default"), "<svg>caf\xe9</svg>");
  // A folder at an entry's path is also a miss, not an error.
  fs::create_directories(cache.entry_path("mermaid", "a folder", "default"));
  EXPECT_EQ(cache.lookup("mermaid", "ok", "default"), "<svg>✓</svg>");
  EXPECT_EQ(cache.lookup("mermaid", "latin1", "default"), std::nullopt);
  EXPECT_EQ(cache.lookup("mermaid", "a folder", "default"), std::nullopt);
}

TEST(RenderCache, StatisticsCountRegularFilesOnly) {
  TempDir dir;
  RenderCache cache(dir.path());
  ASSERT_EQ(failure_text_of(cache.store("mermaid", "a", "default", "12345")), std::nullopt);
  write_bytes(cache.directory() + "/notes.txt", "abc");
  fs::create_directories(cache.directory() + "/sub");
  write_bytes(cache.directory() + "/sub/inner.svg", "not counted");
  fs::create_symlink(cache.directory() + "/notes.txt", cache.directory() + "/link.svg");
  // Two regular files directly in the folder, the 5-byte entry and the 3-byte notes.txt, make {2,
  // 8} whatever their names. The subfolder's file and the symlink are not counted.
  EXPECT_EQ(cache.stats(), (CacheStats{2, 8}));
}

TEST(RenderCache, ClearLeavesAnEmptyFolderAndAnnouncesIt) {
  TempDir dir;
  RenderCache cache(dir.path());
  RecordingSink sink;
  ASSERT_EQ(failure_text_of(cache.store("mermaid", "a", "dark", "<svg/>")), std::nullopt);
  fs::create_directories(cache.directory() + "/sub/deeper");
  // Clearing removes entries and subfolders alike but keeps the renders folder itself.
  const auto outcome = cache.clear(sink);
  ASSERT_EQ(failure_text_of(outcome), std::nullopt);
  EXPECT_EQ(std::get<CacheStats>(outcome), CacheStats{});
  EXPECT_TRUE(fs::is_directory(cache.directory()));
  EXPECT_TRUE(fs::is_empty(cache.directory()));
  EXPECT_EQ(sink.events, std::vector<json>{changed(0, 0)});

  // Clearing a cache that was never used creates the folder.
  TempDir fresh;
  // Clearing a cache that was never used creates its renders folder.
  EXPECT_EQ(failure_text_of(RenderCache(fresh.path()).clear(sink)), std::nullopt);
  EXPECT_TRUE(fs::is_directory(fresh / "renders"));
}

TEST(RenderCache, StoreFailuresAreReportedAndAnnounceNothing) {
  TempDir dir;
  write_bytes(dir / "file", "a file where the cache folder should be");
  RecordingSink sink;
  // The cache path is a file, so the renders folder below it cannot be created and the store fails
  // with the folder message.
  const auto folder_failure = failure_text_of(RenderCache(dir / "file").store_and_announce("mermaid", "x", "default", "<svg/>", sink));
  ASSERT_TRUE(folder_failure.has_value());
  EXPECT_EQ(folder_failure->rfind("无法创建渲染缓存目录: ", 0), 0u) << *folder_failure;

  RenderCache cache(dir / "ok");
  // A folder at the entry's path makes the write fail, and that message names the entry path.
  fs::create_directories(cache.entry_path("mermaid", "x", "default"));  // a folder in the entry's place
  const auto write_failure = failure_text_of(cache.store_and_announce("mermaid", "x", "default", "<svg/>", sink));
  ASSERT_TRUE(write_failure.has_value());
  EXPECT_EQ(write_failure->rfind("无法写入渲染缓存 " + cache.entry_path("mermaid", "x", "default") + ": ", 0), 0u)
      << *write_failure;
  // Neither failed store sent an event.
  EXPECT_TRUE(sink.events.empty());
}

TEST(RenderCache, ClearThatCannotRecreateTheFolderFails) {
  TempDir dir;
  write_bytes(dir / "file", "a file where the cache folder should be");
  RecordingSink sink;
  // With a file at the cache path the renders folder cannot be rebuilt, so clear fails with the
  // rebuild message.
  const auto failure = failure_text_of(RenderCache(dir / "file").clear(sink));
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->rfind("无法重建渲染缓存目录: ", 0), 0u) << *failure;
  EXPECT_TRUE(sink.events.empty());
}

TEST(RenderCache, ClearFailureIsReportedWithoutAnEvent) {
  if (geteuid() == 0) GTEST_SKIP() << "root removes read-only folders anyway";
  TempDir dir;
  RenderCache cache(dir.path());
  ASSERT_EQ(failure_text_of(cache.store("mermaid", "x", "default", "<svg/>")), std::nullopt);
  // Mode 0500 forbids removing the entries inside the folder.
  chmod(cache.directory().c_str(), 0500);
  RecordingSink sink;
  const auto failure = failure_text_of(cache.clear(sink));
  // The mode is restored before the ASSERT that may return early, so the temporary folder can
  // still be deleted.
  chmod(cache.directory().c_str(), 0700);
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->rfind("无法清空渲染缓存: ", 0), 0u) << *failure;
  EXPECT_TRUE(sink.events.empty());
  // The failed clear left the one six-byte entry in place.
  EXPECT_EQ(cache.stats(), (CacheStats{1, 6}));
}

TEST(RenderCache, AFailingListenerDoesNotFailTheStore) {
  TempDir dir;
  RenderCache cache(dir.path());
  ThrowingSink sink;
  // Both failures of the listener go to standard error, which is captured here to compare the
  // exact lines.
  testing::internal::CaptureStderr();
  EXPECT_EQ(failure_text_of(cache.store_and_announce("mermaid", "x", "default", "<svg/>", sink)), std::nullopt);
  EXPECT_EQ(failure_text_of(cache.clear(sink)), std::nullopt);
  const std::string log = testing::internal::GetCapturedStderr();
  // One log line for the store and one for the clear, each quoting the exception's message.
  EXPECT_EQ(log, "[quirevale] 广播缓存统计失败：listener gone\n[quirevale] 广播缓存统计失败：listener gone\n");
}

// The four commands through the real bridge program.

class RenderCacheBridge : public testing::Test {
 protected:
  // home is declared first, so it already exists when renders and bridge are initialized from it.
  TempDir home;
  std::string renders = home / "cache/top.brightfield.quirevale/renders";
  test::BridgeClient bridge{{.environment = {{"HOME", home.path()},
                                             {"XDG_CACHE_HOME", home / "cache"},
                                             {"XDG_CONFIG_HOME", home / "config"},
                                             {"XDG_DATA_HOME", home / "data"}}}};

  // Checks that the reply succeeded and returns its value; a failed reply is recorded and its
  // value returned anyway.
  json value_of(const std::string& command, const json& args = json::object()) {
    const json reply = bridge.call(command, args);
    EXPECT_TRUE(reply["ok"].get<bool>()) << reply.dump();
    return reply["value"];
  }
};

TEST_F(RenderCacheBridge, StoreLookUpSizeAndClearWithTheirEvents) {
  const json code = {{"kind", "mermaid"}, {"code", "graph LR; a-->b"}, {"theme", "Forest"}};
  // Before any store a lookup answers null and creates no folder.
  EXPECT_TRUE(value_of("get_cached_render", code).is_null());
  EXPECT_EQ(value_of("get_cache_size"), json({{"entries", 0}, {"bytes", 0}}));
  EXPECT_FALSE(fs::exists(renders));

  json put = code;
  put["svg"] = "<svg>图</svg>";
  EXPECT_TRUE(value_of("put_cached_render", put).is_null());
  // 14 bytes: the one CJK character takes three bytes in UTF-8 beside the eleven ASCII ones.
  EXPECT_EQ(bridge.next_event(5s), changed(1, 14));
  json lookup = code;
  // Stored as "Forest" and looked up as "forest": the same entry.
  lookup["theme"] = "forest";
  EXPECT_EQ(value_of("get_cached_render", lookup), "<svg>图</svg>");
  // Comparing the dump checks that the answer lists entries before bytes.
  EXPECT_EQ(value_of("get_cache_size").dump(), R"({"entries":1,"bytes":14})");

  EXPECT_EQ(value_of("clear_cache"), json({{"entries", 0}, {"bytes", 0}}));
  EXPECT_EQ(bridge.next_event(5s), changed(0, 0));
  EXPECT_TRUE(fs::is_directory(renders));
  EXPECT_TRUE(value_of("get_cached_render", code).is_null());
}

TEST_F(RenderCacheBridge, FailedStoreAnswersTheMessageAndSendsNoEvent) {
  fs::create_directories(home / "cache/top.brightfield.quirevale");
  // A file in the renders folder's place makes the command's store fail.
  write_bytes(renders, "a file in the folder's place");
  const json reply =
      bridge.call("put_cached_render", {{"kind", "mermaid"}, {"code", "x"}, {"theme", "dark"}, {"svg", "<svg/>"}});
  EXPECT_FALSE(reply["ok"].get<bool>());
  EXPECT_EQ(reply["error"].get<std::string>().rfind("无法创建渲染缓存目录: ", 0), 0u) << reply.dump();
  // No event arrives within half a second of the failed store.
  EXPECT_EQ(bridge.next_event(500ms), std::nullopt);
  // A look-up through the same broken folder is still only a miss.
  EXPECT_TRUE(value_of("get_cached_render", {{"kind", "mermaid"}, {"code", "x"}, {"theme", "dark"}}).is_null());
}

}  // namespace
}  // namespace qv
