/*
 * Tests the store that keeps unsaved drafts as per-id JSON files under data/journals, and the
 * bridge commands that expose it to editor windows. The store checks ids before touching the disk,
 * writes owner-only files, refuses planted links, compares the saved base hash against the
 * document on disk and drops old journals of deleted documents. The bridge test runs separate
 * processes on one home folder, so a journal written by one window stays hidden from others until
 * that window's process dies and another takes it over.
 */
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "platform/digest.h"
#include "services/journal/journal_store.h"
#include "support/outcome_text.h"
#include "support/bridge_client.h"
#include "support/host_fixtures.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using test::BridgeClient;
using test::failure_text_of;
using test::isolated;
using test::read_bytes;
using test::TempDir;
using test::write_bytes;

// Both ids have the only accepted shape: exactly 32 lowercase hex digits.
const std::string first_id = "0123456789abcdef0123456789abcdef";
const std::string second_id = "fedcba9876543210fedcba9876543210";
// Milliseconds in a day; list() takes a "now" in milliseconds, so tests move the clock forward by
// adding days.
constexpr std::int64_t day_ms = 24LL * 60 * 60 * 1000;

// Wall-clock milliseconds since the epoch, the time base that list() compares journal ages
// against.
std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Keeps only the permission and special bits so they compare against octal modes; a failed stat is
// recorded as a test failure.
mode_t mode_of(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// The pointer points into entries and is only valid while that vector lives; callers dereference
// it, so a missing id crashes the test.
const JournalEntry* find(const std::vector<JournalEntry>& entries, const std::string& id) {
  for (const auto& entry : entries)
    if (entry.id == id) return &entry;
  return nullptr;
}

TEST(JournalId, OnlyThirtyTwoLowerHexDigitsNameAJournal) {
  EXPECT_TRUE(is_journal_id(first_id));
  for (const char* bad : {"", "../../etc/passwd", "0123456789ABCDEF0123456789ABCDEF", "0123456789abcdef",
                          "0123456789abcdef0123456789abcdef0", "0123456789abcdef/123456789abcdef",
                          "0123456789abcdef.123456789abcdef"})
    EXPECT_FALSE(is_journal_id(bad)) << bad;
}

// The second write to the same id replaces the text, and removal must leave nothing else in the
// folder.
TEST(JournalStore, WritesOwnerOnlyJournalsAndRemovesThem) {
  TempDir home;
  JournalStore store(home / "data");
  ASSERT_EQ(failure_text_of(store.write(first_id, home / "a.md", std::nullopt, "# 草稿\n")), std::nullopt);
  ASSERT_EQ(failure_text_of(store.write(first_id, home / "a.md", std::nullopt, "# 草稿，改过\n")), std::nullopt);
  EXPECT_EQ(mode_of(home / "data/journals"), 0700u);
  EXPECT_EQ(mode_of(home / "data/journals/" + first_id + ".json"), 0600u);

  auto read = store.read(first_id);
  ASSERT_TRUE(std::holds_alternative<JournalContent>(read));
  EXPECT_EQ(std::get<JournalContent>(read).text, "# 草稿，改过\n");
  EXPECT_EQ(std::get<JournalContent>(read).entry.path, home / "a.md");

  ASSERT_EQ(failure_text_of(store.remove(first_id)), std::nullopt);
  EXPECT_EQ(store.list(now_ms()).size(), 0u);
  std::set<std::string> left;
  for (const auto& item : fs::directory_iterator(home / "data/journals")) left.insert(item.path().filename());
  EXPECT_EQ(left, std::set<std::string>{});
  EXPECT_EQ(failure_text_of(store.remove(first_id)), std::nullopt) << "removing twice is no failure";
}

// A bad id is refused by write, remove and read before the data folder is even created.
TEST(JournalStore, RefusesIdsThatAreNotTokensWithoutTouchingTheDisk) {
  TempDir home;
  JournalStore store(home / "data");
  EXPECT_EQ(failure_text_of(store.write("../escape", std::nullopt, std::nullopt, "x")), "无效的日志编号：../escape");
  EXPECT_EQ(failure_text_of(store.remove("../escape")), "无效的日志编号：../escape");
  auto read = store.read("../escape");
  ASSERT_TRUE(std::holds_alternative<Failure>(read));
  EXPECT_EQ(std::get<Failure>(read).message, "无效的日志编号：../escape");
  EXPECT_FALSE(fs::exists(home / "data"));
}

// A link planted where the journal belongs is refused, and the file it points to keeps its bytes.
TEST(JournalStore, NeverWritesThroughALinkPlantedInTheJournalFolder) {
  TempDir home;
  fs::create_directories(home / "data/journals");
  write_bytes(home / "elsewhere.txt", "untouched");
  fs::create_symlink(home / "elsewhere.txt", home / "data/journals/" + first_id + ".json");
  JournalStore store(home / "data");
  EXPECT_EQ(failure_text_of(store.write(first_id, std::nullopt, std::nullopt, "secret draft")),
            "未保存修改的日志不是普通文件：" + home / "data/journals/" + first_id + ".json");
  EXPECT_EQ(read_bytes(home / "elsewhere.txt"), "untouched");
}

TEST(JournalStore, TellsWhetherTheFileOnDiskStillHoldsTheBaseText) {
  TempDir home;
  write_bytes(home / "same.md", "one\n");
  write_bytes(home / "changed.md", "two\n");
  write_bytes(home / "gone.md", "three\n");
  {
    JournalStore writer(home / "data");
    ASSERT_EQ(failure_text_of(writer.write(first_id, home / "same.md", sha256_hex("one\n"), "one, edited\n")), std::nullopt);
    ASSERT_EQ(failure_text_of(writer.write(second_id, home / "changed.md", sha256_hex("two\n"), "two, edited\n")), std::nullopt);
    ASSERT_EQ(failure_text_of(writer.write("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", home / "gone.md", sha256_hex("three\n"), "3\n")),
              std::nullopt);
    ASSERT_EQ(failure_text_of(writer.write("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb", std::nullopt, std::nullopt, "draft\n")), std::nullopt);
  }
  // The disk state compares the file against the base hash: unchanged is same, rewritten is
  // changed, deleted is missing, and a journal without a path is untitled.
  write_bytes(home / "changed.md", "two, changed by another program\n");
  fs::remove(home / "gone.md");

  JournalStore reader(home / "data");
  auto entries = reader.list(now_ms());
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(find(entries, first_id)->disk, DiskState::same);
  EXPECT_EQ(find(entries, second_id)->disk, DiskState::changed);
  EXPECT_EQ(find(entries, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa")->disk, DiskState::missing);
  EXPECT_EQ(find(entries, "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb")->disk, DiskState::untitled);
  EXPECT_FALSE(find(entries, first_id)->owned_here);
  EXPECT_EQ(read_bytes(home / "changed.md"), "two, changed by another program\n");
}

// list() removes expired journals as a side effect: 29 days later both remain, 31 days later the
// one whose document is gone is deleted.
TEST(JournalStore, CleansOldJournalsOfDocumentsThatNoLongerExist) {
  TempDir home;
  write_bytes(home / "kept.md", "k\n");
  {
    JournalStore writer(home / "data");
    ASSERT_EQ(failure_text_of(writer.write(first_id, home / "kept.md", sha256_hex("k\n"), "kept\n")), std::nullopt);
    ASSERT_EQ(failure_text_of(writer.write(second_id, home / "deleted.md", std::nullopt, "gone\n")), std::nullopt);
  }
  // A stray lock file with no journal is cleaned up too.
  write_bytes(home / "data/journals/cccccccccccccccccccccccccccccccc.lock", "");
  JournalStore reader(home / "data");
  EXPECT_EQ(reader.list(now_ms() + 29 * day_ms).size(), 2u) << "not yet old";
  auto later = reader.list(now_ms() + 31 * day_ms);
  ASSERT_EQ(later.size(), 1u);
  EXPECT_EQ(later[0].id, first_id) << "a journal whose file is still there stays";
  EXPECT_FALSE(fs::exists(home / "data/journals/" + second_id + ".json"));
  EXPECT_FALSE(fs::exists(home / "data/journals/cccccccccccccccccccccccccccccccc.lock"));
}

// A cut-off JSON file is left out of list() and makes read() fail with the path in the message.
TEST(JournalStore, ACorruptJournalIsNotOfferedAndReadsAsAFailure) {
  TempDir home;
  fs::create_directories(home / "data/journals");
  write_bytes(home / "data/journals/" + first_id + ".json", "{\"text\": tru");
  JournalStore store(home / "data");
  EXPECT_EQ(store.list(now_ms()).size(), 0u);
  auto read = store.read(first_id);
  ASSERT_TRUE(std::holds_alternative<Failure>(read));
  EXPECT_EQ(std::get<Failure>(read).message, "未保存修改的日志已损坏：" + home / "data/journals/" + first_id + ".json");
}

/// The bridge processes this test started, by pid.
std::set<int> child_pids() {
  // Reads pid, name, state and parent pid from each /proc/<pid>/stat; entries without a stat file
  // fail the read and are skipped.
  std::set<int> pids;
  const std::string parent = std::to_string(::getpid());
  for (const auto& item : fs::directory_iterator("/proc")) {
    std::ifstream stat(item.path() / "stat");
    std::string pid, name, state, ppid;
    if (stat >> pid >> name >> state >> ppid && ppid == parent && test::is_running(std::stoi(pid)))
      pids.insert(std::stoi(pid));
  }
  return pids;
}

TEST(JournalBridge, AJournalOfALiveWindowIsNeverOfferedToAnotherUntilItsOwnerIsKilled) {
  TempDir home;
  write_bytes(home / "a.md", "base\n");
  // The owner's bridge pid is the one child present after it starts but not before.
  const auto before = child_pids();
  BridgeClient owner(isolated(home));
  int owner_pid = -1;
  for (int pid : child_pids())
    if (!before.count(pid)) owner_pid = pid;
  ASSERT_GT(owner_pid, 0);
  BridgeClient other(isolated(home));

  auto written = owner.call("write_journal", {{"id", first_id}, {"path", home / "a.md"},
                                              {"baseHash", sha256_hex("base\n")}, {"text", "base, typed\n"}});
  ASSERT_EQ(written["ok"], true) << written.dump();
  auto own = owner.call("list_journals");
  ASSERT_EQ(own["value"].size(), 1u);
  EXPECT_EQ(own["value"][0]["ownedHere"], true);
  EXPECT_EQ(own["value"][0]["disk"], "same");

  // While the owner lives the other window cannot list, read or remove its journal, but it can
  // still write its own.
  EXPECT_EQ(other.call("list_journals")["value"], json::array());
  auto refused = other.call("read_journal", {{"id", first_id}});
  EXPECT_EQ(refused["error"], "未保存修改的日志正由另一个窗口使用：" + first_id);
  EXPECT_EQ(other.call("remove_journal", {{"id", first_id}})["ok"], false);
  auto second = other.call("write_journal", {{"id", second_id}, {"path", nullptr}, {"baseHash", nullptr}, {"text", "x"}});
  EXPECT_EQ(second["ok"], true) << "two windows, two journals";

  // SIGKILL gives the owner no chance to release anything, so the handover depends on the store
  // noticing the owner is dead.
  ASSERT_EQ(::kill(owner_pid, SIGKILL), 0);
  owner.finish();
  auto offered = other.call("list_journals")["value"];
  ASSERT_EQ(offered.size(), 2u) << offered.dump();
  // Only the journal the other window wrote is owned by it; the inherited one is offered but not
  // yet owned.
  for (const auto& entry : offered) EXPECT_EQ(entry["ownedHere"], entry["id"] == second_id) << entry.dump();
  auto taken = other.call("read_journal", {{"id", first_id}});
  ASSERT_EQ(taken["ok"], true) << taken.dump();
  EXPECT_EQ(taken["value"]["text"], "base, typed\n");
  EXPECT_EQ(taken["value"]["path"], home / "a.md");
  // Taking over the journal does not write its text back to the document.
  EXPECT_EQ(read_bytes(home / "a.md"), "base\n");

  // A third window sees nothing, because the taker now owns both journals.
  BridgeClient third(isolated(home));
  EXPECT_EQ(third.call("list_journals")["value"], json::array()) << "the taker now owns it";
  EXPECT_EQ(third.call("take_page_recovery")["value"], false);
}

}  // namespace
}  // namespace qv
