// Files into the desktop's trash through GIO, with the home trash in a
// scratch XDG_DATA_HOME on the same file system as the files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "gtk/desktop_trash.h"
#include "support/temp_dir.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

// All tests share one scratch folder for the program's lifetime, so files and trash entries from
// earlier tests stay in place; each test uses its own file names.
class DesktopTrash : public ::testing::Test {
 protected:
  // GLib reads XDG_DATA_HOME once, on first use: every test of this program
  // shares the one scratch trash set before that.
  static void SetUpTestSuite() {
    // Heap-allocated so the folder can outlive each test as a static member and be removed in
    // TearDownTestSuite.
    scratch_ = new TempDir();
    ::setenv("XDG_DATA_HOME", (*scratch_ / "data").c_str(), 1);
    fs::create_directories(*scratch_ / "data");
  }
  static void TearDownTestSuite() {
    delete scratch_;
    scratch_ = nullptr;
  }

  std::string folder() const { return *scratch_ / "work"; }
  std::string trash(const std::string& part) const { return *scratch_ / ("data/Trash/" + part); }

  std::string file(const std::string& name, const std::string& bytes = "picture") const {
    fs::create_directories(folder());
    std::string path = folder() + "/" + name;
    write_bytes(path, bytes);
    return path;
  }

  static TempDir* scratch_;
};

TempDir* DesktopTrash::scratch_ = nullptr;

// Gives an empty string on success, so a successful move compares equal to "".
std::string failure_message(const Outcome& outcome) {
  const Failure* failure = failure_of(outcome);
  return failure ? failure->message : "";
}

TEST_F(DesktopTrash, MovesARegularFileIntoTheTrashWithItsRecord) {
  std::string path = file("cat-1a2b3c4d.png", "the cat's bytes");
  ASSERT_EQ(failure_message(shell::move_to_trash(path)), "");
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(read_bytes(trash("files/cat-1a2b3c4d.png")), "the cat's bytes");
  // A trashed file gets a .trashinfo record of the same name under info/, beside its bytes under
  // files/.
  std::string record = read_bytes(trash("info/cat-1a2b3c4d.png.trashinfo"));
  EXPECT_NE(record.find("[Trash Info]"), std::string::npos);
  EXPECT_NE(record.find("Path="), std::string::npos);
}

TEST_F(DesktopTrash, RefusesWhatIsNotARegularFileAndLeavesItAlone) {
  std::string target = file("target.png", "kept");
  fs::create_directories(folder() + "/sub");
  fs::create_symlink(target, folder() + "/link.png");
  ::mkfifo((folder() + "/pipe.png").c_str(), 0600);
  struct Case {
    std::string path;
    std::string reason;
  };
  // Six refusals: a folder, a symbolic link, a named pipe, a missing file, a relative path and an
  // absolute path containing a .. component; the last two expect the same reason text.
  for (const Case& c : {Case{folder() + "/sub", "这是文件夹"}, Case{folder() + "/link.png", "这是符号链接"},
                        Case{folder() + "/pipe.png", "不是普通文件"}, Case{folder() + "/none.png", "文件不存在"},
                        Case{"work/target.png", "绝对路径"}, Case{folder() + "/sub/../target.png", "绝对路径"}}) {
    std::string message = failure_message(shell::move_to_trash(c.path));
    EXPECT_NE(message.find("移到回收站"), std::string::npos) << c.path;
    EXPECT_NE(message.find(c.reason), std::string::npos) << c.path << ": " << message;
  }
  // The link's target, the folder and the link all remain, and nothing named target.png reached
  // the trash.
  EXPECT_EQ(read_bytes(target), "kept");
  EXPECT_TRUE(fs::is_directory(folder() + "/sub"));
  EXPECT_TRUE(fs::is_symlink(folder() + "/link.png"));
  EXPECT_FALSE(fs::exists(trash("files/target.png")));
}

TEST_F(DesktopTrash, KeepsTheFileWhenTheTrashCannotTakeIt) {
  std::string path = file("stays.png", "stays");
  // A plain file where the trash folder belongs: the trash cannot be made.
  fs::create_directories(trash(""));
  fs::rename(trash(""), *scratch_ / "data/Trash.aside");
  write_bytes(*scratch_ / "data/Trash", "not a folder");
  std::string message = failure_message(shell::move_to_trash(path));
  // The real trash is put back straight after the call, so later tests in this program find a
  // working one.
  fs::remove(*scratch_ / "data/Trash");
  fs::rename(*scratch_ / "data/Trash.aside", *scratch_ / "data/Trash");
  EXPECT_NE(message.find("文件保留在原处"), std::string::npos) << message;
  EXPECT_EQ(read_bytes(path), "stays");
}

}  // namespace
}  // namespace qv::test
