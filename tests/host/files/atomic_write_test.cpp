// The safe save: content, permissions and links survive, and a failure
// leaves the old file and no temporary file behind.
#include "services/files/atomic_write.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>

#include <gtest/gtest.h>

#include "platform/digest.h"
#include "platform/process.h"
#include "support/outcome_text.h"
#include "support/temp_dir.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// Returns the entry names of dir, sorted so that comparisons do not depend on directory order.
// Tests use it to prove that no temporary file is left behind.
Strings names_in(const std::string& dir) {
  Strings out;
  for (const auto& entry : fs::directory_iterator(dir)) out.push_back(entry.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// The 07777 mask keeps the permission, setuid, setgid and sticky bits and drops the file-type
// bits, so a regular file compares straight against 0640. A failed stat fails the test, and the
// function then returns the bits of the zeroed struct.
unsigned mode_of(const std::string& path) {
  struct stat details {};
  EXPECT_EQ(::stat(path.c_str(), &details), 0) << path;
  return details.st_mode & 07777;
}

class UmaskScope {
 public:
  // umask returns the previous mask, which is stored here so the destructor can put it back.
  explicit UmaskScope(mode_t mask) : old_(::umask(mask)) {}
  ~UmaskScope() { ::umask(old_); }

 private:
  mode_t old_;
};

class WorkingDirectoryScope {
 public:
  // The old directory is read before the change, so a bare file name resolves into the temporary
  // directory only while the scope lives.
  explicit WorkingDirectoryScope(const std::string& dir) : old_(fs::current_path()) { fs::current_path(dir); }
  ~WorkingDirectoryScope() { fs::current_path(old_); }

 private:
  fs::path old_;
};

// Lowers this process's file-size limit so writes fail with EFBIG: a real
// write error that root cannot override either.
class FileSizeLimitScope {
 public:
  explicit FileSizeLimitScope(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    // SIGXFSZ is ignored before the limit is lowered. By default that signal ends the process, so
    // without this a write past the limit would kill the test instead of failing with EFBIG.
    old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit lowered = old_;
    // Only the soft limit is lowered, so the destructor can raise it again to the saved value.
    lowered.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimitScope() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, old_handler_);
  }

 private:
  struct rlimit old_ {};
  sighandler_t old_handler_;
};

// A directory nobody may create files in. Permission bits do not stop
// root, so as root the directory is also made immutable where the file
// system allows it.
class ReadOnlyDirectoryScope {
 public:
  explicit ReadOnlyDirectoryScope(std::string dir) : dir_(std::move(dir)) {
    ::chmod(dir_.c_str(), 0555);
    // Making the directory immutable is tried only as root. immutable_ records whether that
    // worked, so the destructor undoes it only when it is needed.
    if (::geteuid() == 0) immutable_ = chattr("+i");
  }
  ~ReadOnlyDirectoryScope() {
    if (immutable_) chattr("-i");
    ::chmod(dir_.c_str(), 0755);
  }
  // Tests the lock by trying to create a file. If fopen fails, the lock holds. If a file is
  // created, it is closed and removed so later listings are unchanged, and false makes the test
  // skip.
  bool effective() const {
    std::string probe = dir_ + "/.probe";
    FILE* file = std::fopen(probe.c_str(), "w");
    if (file == nullptr) return true;
    std::fclose(file);
    std::remove(probe.c_str());
    return false;
  }

 private:
  bool chattr(const std::string& change) const {
    auto outcome = run_process({.program = "chattr", .arguments = {change, dir_}});
    // Counts only a normal exit with code 0 as success, so a missing chattr program or an
    // unsupported file system yields false.
    return outcome.state == ProcessOutcome::State::exited && outcome.exit_code == 0;
  }
  std::string dir_;
  bool immutable_ = false;
};

TEST(WriteFileAtomically, WritesTheBytesUnchangedAndLeavesOnlyTheTarget) {
  TempDir dir;
  // Mixes a byte order mark, UTF-8, CR LF, a lone CR and a lone LF, so any newline or encoding
  // translation would show. The later empty write checks replacing a file with zero bytes.
  const std::string content = "\xEF\xBB\xBF# 标题\r\n\r\nline\rmixed\n";
  EXPECT_EQ(failure_text_of(write_file_atomically(dir / "notes.md", content)), std::nullopt);
  EXPECT_EQ(read_bytes(dir / "notes.md"), content);
  EXPECT_EQ(failure_text_of(write_file_atomically(dir / "notes.md", "second")), std::nullopt);
  EXPECT_EQ(read_bytes(dir / "notes.md"), "second");
  EXPECT_EQ(failure_text_of(write_file_atomically(dir / "notes.md", "")), std::nullopt);
  EXPECT_EQ(read_bytes(dir / "notes.md"), "");
  EXPECT_EQ(names_in(dir.path()), (Strings{"notes.md"}));
}

TEST(WriteFileAtomically, CreatesMissingDirectories) {
  TempDir dir;
  EXPECT_EQ(failure_text_of(write_file_atomically(dir / "a/b/c.md", "deep")), std::nullopt);
  EXPECT_EQ(read_bytes(dir / "a/b/c.md"), "deep");
  EXPECT_EQ(names_in(dir / "a/b"), (Strings{"c.md"}));
}

TEST(WriteFileAtomically, WritesABareNameIntoTheWorkingDirectory) {
  TempDir dir;
  WorkingDirectoryScope cwd(dir.path());
  EXPECT_EQ(failure_text_of(write_file_atomically("plain.md", "here")), std::nullopt);
  EXPECT_EQ(read_bytes(dir / "plain.md"), "here");
  EXPECT_EQ(names_in(dir.path()), (Strings{"plain.md"}));
}

TEST(WriteFileAtomically, NamesTheTemporaryFileAfterTheTarget) {
  // The shape is "." + target name + ".quirevale-" + UUID + ".tmp": a hidden file beside the
  // target.
  EXPECT_EQ(temporary_file_name("notes.md", "0f8fad5b-d9cb-469f-a165-70867728950e"),
            ".notes.md.quirevale-0f8fad5b-d9cb-469f-a165-70867728950e.tmp");
}

TEST(WriteFileAtomically, KeepsThePermissionBitsOfTheFileItReplaces) {
  TempDir dir;
  // 0444 is included: even a read-only target is replaced, and it keeps 0444 afterwards.
  for (unsigned mode : {0600u, 0640u, 0755u, 0444u}) {
    write_bytes(dir / "kept.md", "old");
    ASSERT_EQ(::chmod((dir / "kept.md").c_str(), mode), 0);
    EXPECT_EQ(failure_text_of(write_file_atomically(dir / "kept.md", "new")), std::nullopt);
    EXPECT_EQ(mode_of(dir / "kept.md"), mode);
    EXPECT_EQ(read_bytes(dir / "kept.md"), "new");
  }
}

TEST(WriteFileAtomically, GivesANewFileTheUsualModeLessTheUmask) {
  TempDir dir;
  UmaskScope mask(027);
  EXPECT_EQ(failure_text_of(write_file_atomically(dir / "fresh.md", "x")), std::nullopt);
  // 0666 with umask 027 removed gives 0640.
  EXPECT_EQ(mode_of(dir / "fresh.md"), 0640u);
}

TEST(WriteFileAtomically, ReplacesTheFileBehindALinkAndKeepsTheLink) {
  TempDir dir;
  fs::create_directories(dir / "real");
  write_bytes(dir / "real/notes.md", "old");
  ::chmod((dir / "real/notes.md").c_str(), 0600);
  // A chain of two links, one relative and one absolute.
  fs::create_symlink(dir / "real/notes.md", dir / "second-link.md");
  // This link is relative, so it resolves against the link's own directory. The chain runs
  // first-link.md to second-link.md to real/notes.md, and only the final file's content changes.
  fs::create_symlink("second-link.md", dir / "first-link.md");

  EXPECT_EQ(failure_text_of(write_file_atomically(dir / "first-link.md", "new")), std::nullopt);
  EXPECT_TRUE(fs::is_symlink(dir / "first-link.md"));
  EXPECT_TRUE(fs::is_symlink(dir / "second-link.md"));
  EXPECT_EQ(fs::read_symlink(dir / "first-link.md"), "second-link.md");
  EXPECT_EQ(read_bytes(dir / "real/notes.md"), "new");
  EXPECT_EQ(mode_of(dir / "real/notes.md"), 0600u);
  EXPECT_EQ(names_in(dir / "real"), (Strings{"notes.md"}));
  EXPECT_EQ(names_in(dir.path()), (Strings{"first-link.md", "real", "second-link.md"}));
}

TEST(WriteFileAtomically, CreatesTheMissingTargetOfADanglingLink) {
  TempDir dir;
  // The dangling relative link resolves to dir/later.md, which is created there while the link
  // stays a link.
  fs::create_symlink("later.md", dir / "link.md");
  EXPECT_EQ(failure_text_of(write_file_atomically(dir / "link.md", "made")), std::nullopt);
  EXPECT_TRUE(fs::is_symlink(dir / "link.md"));
  EXPECT_EQ(read_bytes(dir / "later.md"), "made");
}

TEST(WriteFileAtomically, RefusesALinkLoop) {
  TempDir dir;
  fs::create_symlink("b.md", dir / "a.md");
  fs::create_symlink("a.md", dir / "b.md");
  // The text after the colon is the system message for ELOOP, and the listing shows that nothing
  // new was created.
  EXPECT_EQ(failure_text_of(write_file_atomically(dir / "a.md", "x")),
            "保存文件失败 " + dir / "a.md" + ": Too many levels of symbolic links");
  EXPECT_EQ(names_in(dir.path()), (Strings{"a.md", "b.md"}));
}

TEST(WriteFileAtomically, FailsOnADirectoryInTheTargetsPlaceAndCleansUp) {
  TempDir dir;
  fs::create_directories(dir / "notes.md/inside");
  // Fails with the EISDIR text and removes its temporary file, leaving the directory and its
  // contents as they were.
  EXPECT_EQ(failure_text_of(write_file_atomically(dir / "notes.md", "x")), "保存文件失败 " + dir / "notes.md" + ": Is a directory");
  EXPECT_EQ(names_in(dir.path()), (Strings{"notes.md"}));
  EXPECT_EQ(names_in(dir / "notes.md"), (Strings{"inside"}));
}

TEST(WriteFileAtomically, FailsWhenAParentIsARegularFile) {
  TempDir dir;
  write_bytes(dir / "file", "keep");
  auto message = failure_text_of(write_file_atomically(dir / "file/notes.md", "x"));
  ASSERT_TRUE(message);
  // rfind(prefix, 0) == 0 is a starts-with test. Only the prefix is checked because the system
  // error text after it may differ.
  EXPECT_EQ(message->rfind("无法创建目录 " + dir / "file" + ": ", 0), 0u) << *message;
  EXPECT_EQ(read_bytes(dir / "file"), "keep");
  EXPECT_EQ(names_in(dir.path()), (Strings{"file"}));
}

TEST(WriteFileAtomically, RefusesPathsWithoutAFileName) {
  TempDir dir;
  // A trailing slash, "..", or "." leaves no file name to write. All are refused before anything
  // is created, as the empty listing at the end shows.
  for (const std::string& path : {dir.path() + "/", dir / "sub/..", dir / "."})
    EXPECT_EQ(failure_text_of(write_file_atomically(path, "x")), "非法文件路径：" + path);
  std::string with_nul = dir / "a.md";
  // An embedded NUL cannot reach a system call intact, so such a path is refused as well.
  with_nul += std::string("\0b", 2);
  EXPECT_EQ(failure_text_of(write_file_atomically(with_nul, "x")), "非法文件路径：" + with_nul);
  EXPECT_EQ(names_in(dir.path()), Strings{});
}

TEST(WriteFileAtomically, KeepsTheOldFileWhenWritingFails) {
  TempDir dir;
  write_bytes(dir / "notes.md", "old content");
  std::optional<std::string> message;
  {
    // 100 000 bytes against a 4096-byte limit fails with EFBIG. The inner block ends the limit
    // before read_bytes runs.
    FileSizeLimitScope limit(4096);
    message = failure_text_of(write_file_atomically(dir / "notes.md", std::string(100'000, 'x')));
  }
  ASSERT_TRUE(message);
  std::regex expected("写入临时文件失败 " + dir.path() +
                      R"(/\.notes\.md\.quirevale-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\.tmp: File too large)");
  EXPECT_TRUE(std::regex_match(*message, expected)) << *message;
  EXPECT_EQ(read_bytes(dir / "notes.md"), "old content");
  EXPECT_EQ(names_in(dir.path()), (Strings{"notes.md"}));
}

TEST(WriteFileAtomically, KeepsTheOldFileInAReadOnlyDirectory) {
  TempDir dir;
  fs::create_directory(dir / "locked");
  write_bytes(dir / "locked/notes.md", "old content");
  ReadOnlyDirectoryScope locked(dir / "locked");
  // Skips rather than fails when neither the mode bits nor chattr can stop this user from creating
  // files here.
  if (!locked.effective()) GTEST_SKIP() << "cannot make a directory read-only for this user here";
  auto message = failure_text_of(write_file_atomically(dir / "locked/notes.md", "new"));
  ASSERT_TRUE(message);
  EXPECT_EQ(message->rfind("写入临时文件失败 " + dir / "locked/.notes.md.quirevale-", 0), 0u) << *message;
  EXPECT_EQ(read_bytes(dir / "locked/notes.md"), "old content");
  EXPECT_EQ(names_in(dir / "locked"), (Strings{"notes.md"}));
}

// Sets a file's modification time `seconds` into the past.
void age(const std::string& path, int seconds) {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  // times[0] is the access time, which UTIME_OMIT leaves alone; times[1] is the modification time,
  // set back by the given seconds.
  struct timespec times[2] = {{0, UTIME_OMIT}, {now.tv_sec - seconds, 0}};
  // AT_SYMLINK_NOFOLLOW ages a link itself and not its target, which the link case in the sweep
  // test needs.
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// A fixed, valid version-4 UUID for names that must be spelled out exactly.
constexpr const char* uuid = "0f8fad5b-d9cb-469f-a165-70867728950e";

// Accepted names: a dot, then a non-empty target name (spaces allowed), ".quirevale-", a
// lower-case version-4 UUID with variant digit 8 to b, and ".tmp", with nothing after it.
TEST(TemporaryFileName, RecognisesOnlyItsOwnExactShape) {
  const std::string ours = std::string(".other.md.quirevale-") + uuid + ".tmp";
  struct Case {
    std::string name;
    bool ours;
  } cases[] = {
      {ours, true},
      {temporary_file_name("notes.md", random_uuid_v4()), true},
      {std::string(".a b.quirevale-") + uuid + ".tmp", true},
      {std::string("..quirevale-") + uuid + ".tmp", false},  // no target name
      {ours.substr(1), false},                                // no leading dot
      {ours + ".bak", false},
      {".notes.md.quirevale-0F8FAD5B-D9CB-469F-A165-70867728950E.tmp", false},  // upper case
      {".notes.md.quirevale-0f8fad5b-d9cb-169f-a165-70867728950e.tmp", false},  // version 1
      {".notes.md.quirevale-0f8fad5b-d9cb-469f-c165-70867728950e.tmp", false},  // other variant
      {".notes.md.quirevale-0f8fad5b-d9cb-469f-a165-70867728950.tmp", false},   // one digit short
      {".notes.md.quirevale-0f8fad5bxd9cb-469f-a165-70867728950e.tmp", false},
      {std::string(".notes.md.other-") + uuid + ".tmp", false},
      {"notes.md", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_temporary_file_name(c.name), c.ours) << c.name;
}

// The aged regular files of the right shape are removed, whether they belong to notes.md or to
// another target. The unaged temporary file of notes.md is kept. Near-miss names are kept even
// when aged.
TEST(WriteFileAtomically, RemovesStaleTemporaryFilesOfEarlierSavesAndNothingElse) {
  TempDir dir;
  const std::string stale = std::string(".other.md.quirevale-") + uuid + ".tmp";
  const std::string stale_of_target = temporary_file_name("notes.md", random_uuid_v4());
  const std::string fresh = temporary_file_name("notes.md", random_uuid_v4());
  const Strings kept_old = {
      std::string("other.md.quirevale-") + uuid + ".tmp",  // near misses of the name
      stale + ".bak",
      ".notes.md.quirevale-0F8FAD5B-D9CB-469F-A165-70867728950E.tmp",
      "notes.md.tmp",
  };
  for (const auto& name : {stale, stale_of_target, fresh}) write_bytes(dir / name, "partial");
  for (const auto& name : kept_old) write_bytes(dir / name, "not ours");
  // Our name, but not a regular file of ours: a folder and a link.
  const std::string folder = temporary_file_name("folder", random_uuid_v4());
  const std::string link = temporary_file_name("link", random_uuid_v4());
  fs::create_directory(dir / folder);
  write_bytes(dir / "linked", "keep");
  fs::create_symlink("linked", dir / link);
  // The folder and the link are aged too, so only their file type, not their age, keeps them. The
  // link's target is untouched.
  for (const auto& name : {stale, stale_of_target, folder, link}) age(dir / name, 3600);
  for (const auto& name : kept_old) age(dir / name, 3600);

  EXPECT_EQ(failure_text_of(write_file_atomically(dir / "notes.md", "saved")), std::nullopt);

  Strings expected = kept_old;
  for (const auto& name : {std::string("notes.md"), fresh, folder, link, std::string("linked")}) expected.push_back(name);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names_in(dir.path()), expected);
  EXPECT_EQ(read_bytes(dir / "linked"), "keep");
}

TEST(WriteFileAtomically, LeavesTemporaryFilesAloneWhenTheSaveFails) {
  TempDir dir;
  const std::string stale = temporary_file_name("notes.md", random_uuid_v4());
  write_bytes(dir / stale, "partial");
  age(dir / stale, 3600);
  // A FIFO in the target's place makes the save fail. The aged stale file survives, so the sweep
  // happens only after a successful save.
  ASSERT_EQ(::mkfifo((dir / "notes.md").c_str(), 0600), 0);
  EXPECT_TRUE(failure_text_of(write_file_atomically(dir / "notes.md", "x")));
  EXPECT_EQ(names_in(dir.path()), (Strings{stale, "notes.md"}));
}

TEST(WriteFileAtomically, SweepsTheFolderOfTheFileBehindALink) {
  TempDir dir;
  fs::create_directory(dir / "real");
  write_bytes(dir / "real/notes.md", "old");
  fs::create_symlink("real/notes.md", dir / "notes.md");
  const std::string stale = temporary_file_name("notes.md", random_uuid_v4());
  write_bytes(dir / ("real/" + stale), "partial");
  age(dir / ("real/" + stale), 3600);
  // The sweep runs in real/, the directory of the file the link resolves to, and not in the link's
  // own directory.
  EXPECT_EQ(failure_text_of(write_file_atomically(dir / "notes.md", "new")), std::nullopt);
  EXPECT_EQ(names_in(dir / "real"), (Strings{"notes.md"}));
}

}  // namespace
}  // namespace qv::test
