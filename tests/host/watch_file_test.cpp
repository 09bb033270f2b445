// Following outside changes to a watched file, through quirevale-bridge,
// with the save patterns that real editors use.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <thread>

#include "platform/digest.h"
#include "support/bridge_client.h"
#include "support/host_fixtures.h"
#include "support/temp_dir.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

// Far longer than the 200 ms burst: the machine may be busy.
constexpr auto event_wait = 10s;
// Long enough for a burst to settle and be read; used to show that nothing came.
constexpr auto quiet_wait = 1500ms;

/// The process id of this test's one quirevale-bridge child.
int bridge_pid() {
  // Looks for a child of this process whose name field is the bridge's name cut to the 15
  // characters that /proc keeps. Answers -1 when there is no such child.
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string pid, name;
    char state;
    int parent = 0;
    if (stat >> pid >> name >> state >> parent && parent == ::getpid() && name == "(quirevale-bridg)") {
      return std::stoi(pid);
    }
  }
  return -1;
}

/// How many inotify instances the process holds open.
int inotify_instances_of(int pid) {
  int count = 0;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
    std::error_code error;
    // Each inotify descriptor shows up as a link to "anon_inode:inotify". A read error leaves the
    // path empty, so that entry is not counted.
    if (fs::read_symlink(entry.path(), error) == "anon_inode:inotify") ++count;
  }
  return count;
}

class WatchFile : public ::testing::Test {
 protected:
  // bridge_ is declared after home_ and docs_, so both folders exist before options() reads them,
  // and the bridge is destroyed before they are removed.
  WatchFile() : bridge_(options()) {}

  // Isolates the bridge in home_ but runs it in docs_, so relative watch paths resolve inside
  // docs_.
  BridgeClient::Options options() {
    BridgeClient::Options o = isolated(home_);
    o.working_directory = docs_.path();
    return o;
  }

  void watch(const std::string& path) {
    auto reply = bridge_.call("watch_file", {{"path", path}});
    ASSERT_TRUE(reply["ok"]) << reply.dump();
  }

  // On a timeout it answers an empty object, so the caller's checks fail instead of dereferencing
  // nothing.
  json expect_event() {
    auto event = bridge_.next_event(event_wait);
    if (!event) {
      ADD_FAILURE() << "no event arrived";
      return json::object();
    }
    return *event;
  }

  void expect_changed(const std::string& path, const std::string& content) {
    json event = expect_event();
    EXPECT_EQ(event["event"], "file-changed");
    // The payload must carry the path exactly as expected together with the hash of the expected
    // bytes, e.g. sha256_hex("two\n").
    EXPECT_EQ(event["payload"], (json{{"path", path}, {"hash", sha256_hex(content)}}));
  }

  void expect_removed(const std::string& path) {
    json event = expect_event();
    EXPECT_EQ(event["event"], "file-removed");
    EXPECT_EQ(event["payload"], (json{{"path", path}}));
  }

  // Collects everything that arrives over 1500 ms; any event at all fails the test.
  void expect_quiet() { EXPECT_EQ(bridge_.events_during(quiet_wait), std::vector<json>{}); }

  void unwatch(const std::string& path) {
    auto reply = bridge_.call("unwatch_file", {{"path", path}});
    ASSERT_TRUE(reply["ok"]) << reply.dump();
  }

  TempDir home_;
  TempDir docs_;
  BridgeClient bridge_;
};

TEST_F(WatchFile, WriteInPlaceSendsTheNewHashWithThePathAsGiven) {
  write_bytes(docs_ / "a.md", "one\n");
  watch("a.md");  // relative to the bridge's working directory
  write_bytes(docs_ / "a.md", "two\n");
  // The event repeats the relative spelling "a.md", not the absolute path.
  expect_changed("a.md", "two\n");
  expect_quiet();
}

// A rewrite with identical bytes and a new modification time both change nothing in the content,
// so no event may follow.
TEST_F(WatchFile, IdenticalBytesOrATouchSendNothing) {
  write_bytes(docs_ / "a.md", "same\n");
  watch(docs_ / "a.md");
  write_bytes(docs_ / "a.md", "same\n");
  fs::last_write_time(docs_ / "a.md", fs::file_time_type::clock::now());
  expect_quiet();
}

TEST_F(WatchFile, SeveralQuickWritesSendOneEventWithTheLastContent) {
  write_bytes(docs_ / "a.md", "0");
  watch(docs_ / "a.md");
  // Five writes in quick succession must merge into a single event carrying the last content, "5".
  for (int i = 1; i <= 5; ++i) write_bytes(docs_ / "a.md", std::to_string(i));
  expect_changed(docs_ / "a.md", "5");
  expect_quiet();
}

TEST_F(WatchFile, OurOwnSafeSaveSendsOneChangeAndNoRemoval) {
  write_bytes(docs_ / "a.md", "before\n");
  watch(docs_ / "a.md");
  // The bridge's own write_file must show up as one change, with no removal in between.
  auto reply = bridge_.call("write_file", {{"path", docs_ / "a.md"}, {"content", "after\n"}});
  ASSERT_TRUE(reply["ok"]) << reply.dump();
  expect_changed(docs_ / "a.md", "after\n");
  expect_quiet();
}

TEST_F(WatchFile, TemporaryFileRenamedOverTheTargetSendsOneChange) {
  write_bytes(docs_ / "a.md", "before\n");
  watch(docs_ / "a.md");
  write_bytes(docs_ / ".a.md.tmp-1234", "after\n");
  fs::rename(docs_ / ".a.md.tmp-1234", docs_ / "a.md");
  expect_changed(docs_ / "a.md", "after\n");
  expect_quiet();
}

TEST_F(WatchFile, VimLikeBackupDanceSendsOneChangeAndNoRemoval) {
  write_bytes(docs_ / "a.md", "before\n");
  watch(docs_ / "a.md");
  // Move the original aside, write a fresh file under the name, drop the backup.
  fs::rename(docs_ / "a.md", docs_ / "a.md~");
  write_bytes(docs_ / "4913", "");
  fs::remove(docs_ / "4913");
  write_bytes(docs_ / "a.md", "after\n");
  fs::remove(docs_ / "a.md~");
  expect_changed(docs_ / "a.md", "after\n");
  expect_quiet();
}

TEST_F(WatchFile, DeleteSendsOneRemovalAndRecreatingSendsAChange) {
  write_bytes(docs_ / "a.md", "text\n");
  watch(docs_ / "a.md");
  fs::remove(docs_ / "a.md");
  // After a removal, the identical bytes "text\n" must be reported again as a change.
  expect_removed(docs_ / "a.md");
  expect_quiet();
  // The same bytes as before still count: the file had gone.
  write_bytes(docs_ / "a.md", "text\n");
  expect_changed(docs_ / "a.md", "text\n");
  expect_quiet();
}

TEST_F(WatchFile, AFileThatDidNotExistYetIsPickedUpWhenCreated) {
  // Watching a name that does not exist yet is accepted when its folder exists.
  watch(docs_ / "later.md");
  write_bytes(docs_ / "later.md", "hello\n");
  expect_changed(docs_ / "later.md", "hello\n");
}

TEST_F(WatchFile, OtherFilesInTheDirectorySendNothing) {
  write_bytes(docs_ / "a.md", "a\n");
  watch(docs_ / "a.md");
  // Each of these steps touches the same folder: a neighbour, a name that differs only in case, a
  // rename, a removal, and a subfolder holding a file of the same name. None of them may produce
  // an event.
  write_bytes(docs_ / "b.md", "b\n");
  write_bytes(docs_ / "A.md", "case differs\n");
  write_bytes(docs_ / "a.md.bak", "x\n");
  fs::rename(docs_ / "a.md.bak", docs_ / "c.md");
  fs::remove(docs_ / "b.md");
  fs::create_directory(docs_ / "a.md.d");
  write_bytes(docs_ / "a.md.d/a.md", "nested\n");
  expect_quiet();
}

TEST_F(WatchFile, UnwatchStopsEventsAndUnknownPathsAreFine) {
  write_bytes(docs_ / "a.md", "a\n");
  watch(docs_ / "a.md");
  // "./a.md" resolves against docs_ to the same file, so it removes the watch made with the
  // absolute path.
  EXPECT_TRUE(bridge_.call("unwatch_file", {{"path", "./a.md"}})["ok"]);  // another spelling of the same file
  write_bytes(docs_ / "a.md", "b\n");
  expect_quiet();
  // Unwatching a path that was never watched still answers ok.
  EXPECT_TRUE(bridge_.call("unwatch_file", {{"path", docs_ / "never.md"}})["ok"]);
}

TEST_F(WatchFile, TwoSpellingsOfOneFileAreOneWatch) {
  write_bytes(docs_ / "a.md", "a\n");
  fs::create_directory_symlink(docs_.path(), home_ / "link");
  watch(docs_ / "a.md");
  // The path through the linked folder resolves to the same file, so it joins the existing watch.
  // The single event uses the first spelling.
  watch(home_ / "link/./a.md");
  write_bytes(docs_ / "a.md", "b\n");
  expect_changed(docs_ / "a.md", "b\n");
  expect_quiet();
}

TEST_F(WatchFile, KeysAreCaseSensitive) {
  write_bytes(docs_ / "a.md", "a\n");
  write_bytes(docs_ / "A.md", "A\n");
  watch(docs_ / "a.md");
  watch(docs_ / "A.md");
  write_bytes(docs_ / "A.md", "B\n");
  // a.md and A.md are separate watches; only A.md's change may arrive.
  expect_changed(docs_ / "A.md", "B\n");
  expect_quiet();
}

TEST_F(WatchFile, MissingDirectoryIsRefusedWithTheAbsolutePath) {
  auto reply = bridge_.call("watch_file", {{"path", "missing/a.md"}});
  EXPECT_FALSE(reply["ok"]);
  // The relative path is resolved against docs_, so the error text carries the absolute path.
  EXPECT_EQ(reply["error"], "无法监听 " + (docs_ / "missing/a.md") + "：所在目录不存在");
}

TEST_F(WatchFile, ADirectoryRemovedAndMadeAgainIsFollowed) {
  fs::create_directory(docs_ / "sub");
  write_bytes(docs_ / "sub/a.md", "a\n");
  watch(docs_ / "sub/a.md");
  // Removing the whole folder reports the file as removed. The watch must survive so that the
  // recreated folder and file are reported again.
  fs::remove_all(docs_ / "sub");
  expect_removed(docs_ / "sub/a.md");
  fs::create_directory(docs_ / "sub");
  write_bytes(docs_ / "sub/a.md", "again\n");
  expect_changed(docs_ / "sub/a.md", "again\n");
}

TEST_F(WatchFile, ALinkedFileIsFollowedToWhereItLives) {
  fs::create_directory(home_ / "real");
  write_bytes(home_ / "real/a.md", "a\n");
  fs::create_symlink(home_ / "real/a.md", docs_ / "a.md");
  watch(docs_ / "a.md");
  write_bytes(home_ / "real/a.md", "b\n");
  // The event follows the target's change but reports the link's path, as it was given to watch.
  expect_changed(docs_ / "a.md", "b\n");
}

TEST_F(WatchFile, APipeUnderTheWatchedNameSendsNothingAndNeverBlocks) {
  ASSERT_EQ(::mkfifo((docs_ / "a.md").c_str(), 0600), 0);
  watch(docs_ / "a.md");
  // Changing the pipe's permissions gives a change notice for the name. Reading a pipe that has no
  // writer would block, so the bridge must stay quiet and still answer the later requests.
  fs::permissions(docs_ / "a.md", fs::perms::owner_all);
  expect_quiet();
  EXPECT_TRUE(bridge_.call("unwatch_file", {{"path", docs_ / "a.md"}})["ok"]);
  EXPECT_EQ(bridge_.finish(), 0);
}

TEST_F(WatchFile, TheBridgeEndsCleanlyWithWatchesStillActive) {
  write_bytes(docs_ / "a.md", "a\n");
  write_bytes(docs_ / "b.md", "b\n");
  watch(docs_ / "a.md");
  watch(docs_ / "b.md");
  // Closing standard input with two watches still active must end the bridge with exit code 0.
  EXPECT_EQ(bridge_.finish(), 0);
}

// More files than the per-user limit of inotify instances (128 by default)
// allows when each watch holds one of its own.
TEST_F(WatchFile, ThreeHundredFilesInSeveralDirectoriesAreAllFollowed) {
  // Six folders of 50 files make 300 watches.
  std::vector<std::string> files;
  for (int d = 0; d < 6; ++d) {
    fs::create_directory(docs_ / ("dir" + std::to_string(d)));
    for (int f = 0; f < 50; ++f) {
      files.push_back(docs_ / ("dir" + std::to_string(d) + "/n" + std::to_string(f) + ".md"));
      write_bytes(files.back(), "text\n");
    }
  }
  for (const auto& file : files) {
    auto reply = bridge_.call("watch_file", {{"path", file}});
    ASSERT_TRUE(reply["ok"]) << file << ": " << reply.dump();
  }
  // All 300 watches across the six folders must share one inotify instance.
  EXPECT_EQ(inotify_instances_of(bridge_pid()), 1);
  // Index 217 is 4·50+17, so this is dir4/n17.md; index 3 below is dir0/n3.md.
  write_bytes(files[217], "changed\n");
  expect_changed(files[217], "changed\n");
  fs::remove(files[3]);
  expect_removed(files[3]);
  expect_quiet();
}

TEST_F(WatchFile, UnwatchingOneFileKeepsItsNeighbourInTheSameDirectoryWatched) {
  write_bytes(docs_ / "a.md", "a\n");
  write_bytes(docs_ / "b.md", "b\n");
  watch(docs_ / "a.md");
  watch(docs_ / "b.md");
  unwatch(docs_ / "a.md");
  write_bytes(docs_ / "a.md", "a2\n");
  write_bytes(docs_ / "b.md", "b2\n");
  expect_changed(docs_ / "b.md", "b2\n");
  expect_quiet();
  // Watching again starts from the content as it is now.
  watch(docs_ / "a.md");
  write_bytes(docs_ / "a.md", "a2\n");
  expect_quiet();
  write_bytes(docs_ / "a.md", "a3\n");
  expect_changed(docs_ / "a.md", "a3\n");
}

TEST_F(WatchFile, FilesOfADirectoryRemovedAndMadeAgainAreEachFollowed) {
  fs::create_directory(docs_ / "sub");
  write_bytes(docs_ / "sub/a.md", "a\n");
  write_bytes(docs_ / "sub/b.md", "b\n");
  watch(docs_ / "sub/a.md");
  watch(docs_ / "sub/b.md");
  fs::remove_all(docs_ / "sub");
  // The order of the two removals is not fixed, so they are compared as a set.
  std::set<json> removed{expect_event(), expect_event()};
  EXPECT_EQ(removed, (std::set<json>{{{"event", "file-removed"}, {"payload", {{"path", docs_ / "sub/a.md"}}}},
                                     {{"event", "file-removed"}, {"payload", {{"path", docs_ / "sub/b.md"}}}}}));
  fs::create_directory(docs_ / "sub");
  // Only b.md comes back. The expect_quiet below shows that a.md, still missing, produces nothing.
  write_bytes(docs_ / "sub/b.md", "again\n");
  expect_changed(docs_ / "sub/b.md", "again\n");
  expect_quiet();
}

// A file written over and over never settles; another file's change must
// still arrive after its own quiet period, not after the busy file's.
TEST_F(WatchFile, AFileThatKeepsChangingDoesNotHoldBackAnotherFile) {
  write_bytes(docs_ / "busy.md", "0");
  // busy.md and calm.md sit in different folders, docs_ and home_.
  write_bytes(home_ / "calm.md", "calm\n");
  watch(docs_ / "busy.md");
  watch(home_ / "calm.md");
  std::atomic<bool> calm_seen{false};
  std::atomic<bool> gave_up{false};
  // Rewrites busy.md every 20 ms, well inside the 200 ms burst, so it never settles. The writer
  // stops when the calm event is seen, or after 30 s, when it sets gave_up.
  std::thread writer([&] {
    auto until = std::chrono::steady_clock::now() + 30s;
    for (int i = 1; !calm_seen; ++i) {
      if (std::chrono::steady_clock::now() > until) {
        gave_up = true;
        break;
      }
      write_bytes(docs_ / "busy.md", std::to_string(i));
      std::this_thread::sleep_for(20ms);
    }
  });
  write_bytes(home_ / "calm.md", "changed\n");
  std::optional<json> calm;
  while (!calm) {
    // Events for busy.md are skipped. The 40 s wait outlasts the writer's 30 s, so an event that
    // only comes after the writer gave up is still caught, and it is then flagged below.
    auto event = bridge_.next_event(40s);
    if (!event) break;
    if ((*event)["payload"]["path"] == home_ / "calm.md") calm = event;
  }
  // gave_up is read before calm_seen stops the writer. It records whether the writer was still
  // going when the calm event came.
  bool writer_was_running = !gave_up;
  calm_seen = true;
  writer.join();
  ASSERT_TRUE(calm) << "no event arrived for the calm file";
  EXPECT_TRUE(writer_was_running) << "the change arrived only after the busy file stopped changing";
  EXPECT_EQ(*calm, (json{{"event", "file-changed"},
                         {"payload", {{"path", home_ / "calm.md"}, {"hash", sha256_hex("changed\n")}}}}));
}

}  // namespace
}  // namespace qv::test
