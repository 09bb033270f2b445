/*
 * Tests how the host resolves its folders, picks the startup file from the command line and reads
 * the help and version flags. The folder functions take the environment and home as arguments, so
 * each platform's layout is checked without touching the real one. The startup-file tests use a
 * temporary directory with real files, so existing files, missing parents and wrong file types are
 * all exercised. named_file_problem then maps a startup file to its message, or to nothing when
 * the file can be opened or created.
 */
#include <gtest/gtest.h>

#include <variant>

#include "lib/app_dirs.h"
#include "lib/command_line.h"
#include "lib/startup_file.h"
#include "support/host_fixtures.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

using test::env_of;

// Only absolute XDG values are used, so the relative XDG_CONFIG_HOME is ignored and config falls
// back under the home directory. Data has no variable set and gets the .local/share default under
// home.
TEST(AppDirs, LinuxUsesAbsoluteXdgFoldersAndHomeDefaults) {
  auto dirs = std::get<AppDirs>(linux_app_dirs(
      env_of({{"XDG_CACHE_HOME", "/var/c"}, {"XDG_CONFIG_HOME", "rel"}, {"XDG_STATE_HOME", "/var/s"}}),
      std::string("/home/u")));
  EXPECT_EQ(dirs.config_dir, "/home/u/.config/top.brightfield.quirevale");
  EXPECT_EQ(dirs.cache_dir, "/var/c/top.brightfield.quirevale");
  EXPECT_EQ(dirs.data_dir, "/home/u/.local/share/top.brightfield.quirevale");
  EXPECT_EQ(dirs.state_dir, "/var/s/top.brightfield.quirevale");
  EXPECT_EQ(dirs.home_dir, "/home/u");
}

// With no home directory, the failure names the first folder that has no absolute variable. Config
// is set here, so the cache folder is the one reported.
TEST(AppDirs, LinuxWithoutHomeFailsOnTheFirstUnresolvedFolder) {
  auto failure = linux_app_dirs(env_of({{"XDG_CONFIG_HOME", "/c"}}), std::nullopt);
  EXPECT_EQ(std::get<Failure>(failure).message, "无法定位缓存目录: 找不到用户主目录");
}

// Config and data share the roaming folder, and cache uses the local one. A missing profile only
// leaves the home unset, but a missing roaming folder fails the whole lookup.
TEST(AppDirs, WindowsSharesRoamingForConfigAndData) {
  auto dirs = std::get<AppDirs>(windows_app_dirs(
      {R"(C:\Users\u\AppData\Roaming)", R"(C:\Users\u\AppData\Local)", R"(C:\Users\u)"}));
  EXPECT_EQ(dirs.config_dir, R"(C:\Users\u\AppData\Roaming\top.brightfield.quirevale)");
  EXPECT_EQ(dirs.data_dir, dirs.config_dir);
  EXPECT_EQ(dirs.cache_dir, R"(C:\Users\u\AppData\Local\top.brightfield.quirevale)");
  EXPECT_EQ(dirs.home_dir, R"(C:\Users\u)");
  auto no_profile = std::get<AppDirs>(windows_app_dirs({"R", "L", std::nullopt}));
  EXPECT_FALSE(no_profile.home_dir.has_value());
  EXPECT_EQ(std::get<Failure>(windows_app_dirs({std::nullopt, "L", "P"})).message, "无法定位配置目录: 无法获取系统文件夹");
}

// Relative paths join the base folder, dot segments collapse, and doubled and trailing slashes go.
// A .. at the root stays at the root. Only a bare ~ or a leading ~/ expands to the home, and with
// no home known ~ is kept as an ordinary folder name.
TEST(StartupFile, EveryFormOfPathIsMadeAbsoluteAndNormal) {
  PathBase base{"/work/notes", std::string("/home/u")};
  struct Case {
    std::string given;
    std::string expected;
  } cases[] = {
      {"a.md", "/work/notes/a.md"},
      {"./a.md", "/work/notes/a.md"},
      {"../b/./a.md", "/work/b/a.md"},
      {"sub/../a.md", "/work/notes/a.md"},
      {"/x/y/../a.md", "/x/a.md"},
      {"/x//y/", "/x/y"},
      {"~/a.md", "/home/u/a.md"},
      {"~", "/home/u"},
      {"~other/a.md", "/work/notes/~other/a.md"},  // another user's home is a folder name here
      {"/..", "/"},
  };
  for (const auto& c : cases) EXPECT_EQ(absolute_path(c.given, base), c.expected) << c.given;
  EXPECT_EQ(absolute_path("~/a.md", PathBase{"/w", std::nullopt}), "/w/~/a.md");
}

// The first argument after the program that does not start with a dash is the startup file, even
// when a later argument names an existing file. A missing file in an existing folder is marked for
// creation. A missing folder, a path through a regular file or a directory comes back with its
// error text instead of nothing.
TEST(StartupFile, FirstNamedFileIsOpenedCreatedOrRefusedWithItsReason) {
  test::TempDir dir;
  test::write_bytes(dir / "a.md", "a");
  test::write_bytes(dir / "b.txt", "b");
  PathBase base{dir.path(), std::nullopt};
  struct Case {
    std::vector<std::string> argv;
    std::optional<StartupFile> expected;
  } cases[] = {
      {{dir / "a.md"}, std::nullopt},  // the program path itself never counts
      {{"prog", "-x", "a.md"}, StartupFile{dir / "a.md"}},
      {{"prog", dir / "b.txt", dir / "a.md"}, StartupFile{dir / "b.txt"}},
      {{"prog", "new.md", "a.md"}, StartupFile{dir / "new.md", true}},
      {{"prog", "-" + (dir / "a.md")}, std::nullopt},
      {{"prog", "gone/new.md"},
       StartupFile{dir / "gone/new.md", false, "无法新建文件 " + (dir / "gone/new.md") + ": 文件夹 " + (dir / "gone") + " 不存在"}},
      {{"prog", "a.md/x.md"}, StartupFile{dir / "a.md/x.md", false, "无法读取文件 " + (dir / "a.md/x.md") + ": Not a directory"}},
      {{"prog", "."}, StartupFile{dir.path(), false, dir.path() + " 是一个目录，不是文件"}},
  };
  for (const auto& c : cases) EXPECT_EQ(startup_file_from_arguments(c.argv, base), c.expected) << c.argv.back();
}

// take() hands the file out once, then returns nullopt.
TEST(StartupFile, SlotAnswersOnce) {
  StartupFileSlot slot(StartupFile{"/x.md"});
  EXPECT_EQ(slot.take(), StartupFile{"/x.md"});
  EXPECT_EQ(slot.take(), std::nullopt);
}

// The first argv entry is never read as a flag. Help wins over version wherever both appear, and
// other flags such as --automation leave the action as run.
TEST(CommandLine, HelpAndVersionAnywhereAfterTheProgram) {
  struct Case {
    std::vector<std::string> argv;
    CommandLineAction expected;
  } cases[] = {
      {{"quirevale"}, CommandLineAction::run},
      {{"--help"}, CommandLineAction::run},  // the program path itself never counts
      {{"quirevale", "a.md", "--help"}, CommandLineAction::help},
      {{"quirevale", "-h"}, CommandLineAction::help},
      {{"quirevale", "--version"}, CommandLineAction::version},
      {{"quirevale", "--version", "--help"}, CommandLineAction::help},
      {{"quirevale", "--automation", "a.md"}, CommandLineAction::run},
  };
  for (const auto& c : cases) EXPECT_EQ(command_line_action(c.argv), c.expected);
  EXPECT_EQ(version_line("1.2.3"), "quirevale 1.2.3");
}

// A readable text file, or one that does not exist yet, has no problem. A missing folder, a
// directory or bytes that are not valid UTF-8 each produce a message, checked here by substring.
TEST(CommandLine, NamedFileProblemIsThePagesOwnMessage) {
  test::TempDir dir;
  test::write_bytes(dir / "a.md", "# 标题\n");
  test::write_bytes(dir / "picture.bin", std::string("\x89PNG\r\n\x1a\n\xff\xfe", 10));
  PathBase base{dir.path(), std::nullopt};
  struct Case {
    std::string named;
    std::optional<std::string> problem_contains;
  } cases[] = {
      {"a.md", std::nullopt},
      {"missing.md", std::nullopt},  // new: the first save creates it
      {"missing/a.md", "无法新建文件 " + (dir / "missing/a.md")},
      {".", "是一个目录，不是文件"},
      {"picture.bin", "文件不是有效的 UTF-8 文本"},
  };
  for (const auto& c : cases) {
    auto file = startup_file_from_arguments({"quirevale", c.named}, base);
    ASSERT_TRUE(file.has_value()) << c.named;
    auto problem = named_file_problem(*file);
    ASSERT_EQ(problem.has_value(), c.problem_contains.has_value()) << c.named;
    if (problem) EXPECT_NE(problem->find(*c.problem_contains), std::string::npos) << *problem;
  }
}

}  // namespace
}  // namespace qv
