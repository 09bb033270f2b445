/*
 * Checks how watch paths become keys and how WatchTable counts them. windows_watch_key_text is a
 * pure text rule: separators become slashes, the `\\?\` prefix is dropped, and ASCII letters are
 * lowered. watch_key on Linux resolves existing files through links and dot segments, keeps case,
 * and leaves a missing file's absolute spelling unchanged. absolute_watch_path joins relative
 * paths to the current folder. The WatchTable test shows that two spellings of one file make one
 * entry. It also shows that destroying the table returns, because its workers are stopped.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "lib/event_sink.h"
#include "services/watcher/watch_key.h"
#include "services/watcher/watch_table.h"
#include "support/outcome_text.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using test::failure_text_of;

TEST(WatchKey, WindowsRuleMergesSpellingsOfOnePath) {
  struct Case {
    const char* path;
    const char* key;
  } cases[] = {
      {R"(C:\Docs\A.md)", "c:/docs/a.md"},
      {"c:/docs/a.md", "c:/docs/a.md"},
      {R"(\\?\C:\Docs\A.md)", "c:/docs/a.md"},
      {R"(\\Server\Share\Ä.md)", "//server/share/Ä.md"},  // only ASCII letters fold
      {R"(C:\Docs)", "c:/docs"},
  };
  // The failing case's input is printed with the message.
  for (const auto& c : cases) EXPECT_EQ(windows_watch_key_text(c.path), c.key) << c.path;
}

TEST(WatchKey, LinuxKeyIsCanonicalAndKeepsCase) {
  test::TempDir dir;
  test::write_bytes(dir / "a.md", "");
  // A link to the folder itself gives a second spelling of every file in it.
  fs::create_directory_symlink(dir.path(), dir / "link");
  std::string canonical = fs::canonical(dir / "a.md").string();
  // "sub" must exist for "sub/../a.md" to resolve to the canonical path.
  fs::create_directory(dir / "sub");
  EXPECT_EQ(watch_key(dir / "sub/../a.md"), canonical);
  EXPECT_EQ(watch_key(dir / "link/./a.md"), canonical);
  EXPECT_NE(watch_key(dir / "A.md"), watch_key(dir / "a.md"));
  // A file that does not exist keeps its absolute spelling.
  EXPECT_EQ(watch_key(dir / "x/../none.md"), dir / "x/../none.md");
}

TEST(WatchKey, RelativePathsJoinTheCurrentDirectory) {
  EXPECT_EQ(absolute_watch_path("notes/a.md"), (fs::current_path() / "notes/a.md").string());
  EXPECT_EQ(absolute_watch_path("/abs/a.md"), "/abs/a.md");
}

// Discards every event, so the table can run without a bridge.
class NullSink : public EventSink {
 public:
  void emit(const std::string&, const json&) override {}
};

TEST(WatchTable, CountsOneWatchPerFileAndStopsAllWorkersWhenDestroyed) {
  NullSink sink;
  test::TempDir dir;
  test::write_bytes(dir / "a.md", "a");
  {
    WatchTable table;
    EXPECT_EQ(failure_text_of(table.watch(dir / "a.md", sink)), std::nullopt);
    // "./a.md" has the same key as "a.md", so three watch calls leave two entries.
    EXPECT_EQ(failure_text_of(table.watch(dir / "./a.md", sink)), std::nullopt);
    EXPECT_EQ(failure_text_of(table.watch(dir / "b.md", sink)), std::nullopt);
    EXPECT_EQ(table.size(), 2u);
    // Unwatching a.md leaves only b.md, so the size drops to 1.
    EXPECT_EQ(failure_text_of(table.unwatch(dir / "a.md")), std::nullopt);
    EXPECT_EQ(table.size(), 1u);
  }  // must return: the destructor stops and joins the watcher thread
}

}  // namespace
}  // namespace qv
