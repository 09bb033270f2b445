/*
 * Tests the rules behind the shell's window services: which URLs the system opener takes, how
 * picker filters and default paths are prepared, how closing is arbitrated with the page, and how
 * GL acceleration is chosen. Apart from the acceleration-facts test, everything runs on in-memory
 * values. That test reads environment maps built by env_of and a temporary directory holding
 * render-node files. The close-arbiter tests fix its protocol: watch, then request, then
 * acknowledge, then answer. A deadline, a lost page or an unwatch releases the window.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "gtk/acceleration_rule.h"
#include "gtk/close_arbiter.h"
#include "gtk/shell_service_rules.h"
#include "gtk/shell_uris.h"
#include "support/host_fixtures.h"

namespace qv::shell {
namespace {

// A scheme with nothing after it is refused, and so is https without the two slashes. Bare paths
// and bare host names are refused as well.
TEST(ShellOpener, AcceptsOnlyWebAndMailAddresses) {
  struct Case {
    std::string url;
    bool accepted;
  } cases[] = {
      {"https://example.com/a?b#c", true},
      {"http://example.com", true},
      {"HTTPS://EXAMPLE.COM/", true},
      {"mailto:someone@example.com", true},
      {"MAILTO:someone@example.com", true},
      {"mailto:", false},
      {"https://", false},
      {"https:example.com", false},
      {"javascript:alert(1)", false},
      {"file:///etc/passwd", false},
      {"quirevale://app/index.html", false},
      {"quirevale-file:///tmp/a.png", false},
      {"data:text/html,<p>x</p>", false},
      {"ftp://example.com/", false},
      {"smb://server/share", false},
      {"/home/user/a.md", false},
      {"example.com", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_system_openable_uri(c.url), c.accepted) << c.url;
  // The refusal text ends with the rejected URL exactly as given.
  EXPECT_EQ(opener_refusal("file:///x"), "只能用系统程序打开 http、https 或 mailto 地址：file:///x");
}

// Each ASCII letter becomes a bracket class of both cases, while digits and non-ASCII characters
// pass through. The glob metacharacters ?, [ and ] are bracketed so they match literally, and a
// leading dot is dropped. For example, mp4 becomes *.[mM][pP]4 and a lone * stays match-all. Empty
// or lone-dot input gives nullopt.
TEST(ShellPickers, ExtensionsBecomeCaseInsensitivePatterns) {
  struct Case {
    std::string extension;
    std::optional<std::string> pattern;
  } cases[] = {
      {"md", "*.[mM][dD]"},
      {"MD", "*.[mM][dD]"},
      {"markdown", "*.[mM][aA][rR][kK][dD][oO][wW][nN]"},
      {".txt", "*.[tT][xX][tT]"},
      {"tar.gz", "*.[tT][aA][rR].[gG][zZ]"},
      {"mp4", "*.[mM][pP]4"},
      {"*", "*"},
      {"a?", "*.[aA][?]"},
      {"[x]", "*.[[][xX][]]"},
      {"笔记", "*.笔记"},
      {"", std::nullopt},
      {".", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(extension_pattern(c.extension), c.pattern) << c.extension;
}

// A trailing slash marks a folder even when is_directory is false, and repeated trailing slashes
// are trimmed. The root stays /, a bare name has no folder, and an empty path yields neither part.
TEST(ShellPickers, DefaultPathSplitsIntoFolderAndName) {
  struct Case {
    std::string path;
    bool is_directory;
    std::optional<std::string> folder;
    std::optional<std::string> name;
  } cases[] = {
      {"/home/me/notes/未命名文档.md", false, "/home/me/notes", "未命名文档.md"},
      {"/a.md", false, "/", "a.md"},
      {"未命名文档.md", false, std::nullopt, "未命名文档.md"},
      {"/home/me/notes", true, "/home/me/notes", std::nullopt},
      {"/home/me/notes/", false, "/home/me/notes", std::nullopt},
      {"/home/me/notes//", true, "/home/me/notes", std::nullopt},
      {"/", true, "/", std::nullopt},
      {"", false, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    PickerStart start = split_default_path(c.path, c.is_directory);
    EXPECT_EQ(start.folder, c.folder) << c.path;
    EXPECT_EQ(start.name, c.name) << c.path;
  }
}

TEST(ShellServiceRules, AnUnknownServiceIsNamedInItsRefusal) {
  EXPECT_EQ(unknown_service_message("format_disk"), "未知的窗口服务：format_disk");
}

// Each array element becomes one filter, keeping its name and its extension list in order.
TEST(ShellPickers, FiltersAreReadFromTheRequest) {
  auto filters = file_filters_from_json(json::array(
      {{{"name", "Markdown"}, {"extensions", {"md", "markdown"}}}, {{"name", "全部"}, {"extensions", {"*"}}}}));
  ASSERT_EQ(filters.size(), 2u);
  EXPECT_EQ(filters[0].name, "Markdown");
  EXPECT_EQ(filters[0].extensions, (std::vector<std::string>{"md", "markdown"}));
  EXPECT_EQ(filters[1].extensions, (std::vector<std::string>{"*"}));
}

// Without watch() no page listens, so request() closes at once.
TEST(CloseArbiter, ClosesAtOnceWhileNoPageWatches) {
  CloseArbiter arbiter;
  EXPECT_TRUE(arbiter.request().close_now);
}

// After watch(), request() hands out an ask id instead of closing. acknowledge() keeps the
// deadline from expiring that ask. answer returns true only when the window should close. Once an
// ask is answered its id is spent, each new request gets a fresh id, and an unknown id changes
// nothing.
TEST(CloseArbiter, ClosesOnlyWhenThePageAgrees) {
  CloseArbiter arbiter;
  arbiter.watch();
  auto first = arbiter.request();
  ASSERT_FALSE(first.close_now);
  ASSERT_TRUE(first.ask);
  arbiter.acknowledge(*first.ask);
  EXPECT_FALSE(arbiter.deadline_passed(*first.ask)) << "an acknowledged request waits for the user";
  EXPECT_FALSE(arbiter.answer(*first.ask, false));
  EXPECT_FALSE(arbiter.answer(*first.ask, true)) << "a settled request is not answered twice";

  auto second = arbiter.request();
  ASSERT_TRUE(second.ask);
  EXPECT_NE(*second.ask, *first.ask);
  EXPECT_TRUE(arbiter.answer(*second.ask, true));
  EXPECT_FALSE(arbiter.answer(999, true)) << "unknown requests change nothing";
}

// An ask that was never acknowledged passes its deadline immediately here and leaves nothing
// waiting.
TEST(CloseArbiter, APageThatNeverTakesTheRequestCannotTrapTheUser) {
  CloseArbiter arbiter;
  arbiter.watch();
  auto ask = *arbiter.request().ask;
  EXPECT_TRUE(arbiter.deadline_passed(ask));
  EXPECT_EQ(arbiter.waiting(), 0u);
}

// page_gone() reports whether an ask was waiting and drops the watch, so the next request closes
// at once. The abandoned ask can no longer be answered. unwatch() likewise reports true when a
// request was outstanding and then lets requests close immediately.
TEST(CloseArbiter, APageThatGoesAwayReleasesTheWindow) {
  CloseArbiter idle;
  idle.watch();
  EXPECT_FALSE(idle.page_gone()) << "nothing was waiting";
  EXPECT_TRUE(idle.request().close_now) << "the reloaded page does not watch yet";

  CloseArbiter asking;
  asking.watch();
  auto ask = *asking.request().ask;
  asking.acknowledge(ask);
  EXPECT_TRUE(asking.page_gone());
  EXPECT_FALSE(asking.answer(ask, false));

  CloseArbiter unwatching;
  unwatching.watch();
  unwatching.request();
  EXPECT_TRUE(unwatching.unwatch());
  EXPECT_TRUE(unwatching.request().close_now);
}


// An explicit never or always wins over both facts, even always with software GL forced and no
// render node. An unrecognised value such as sometimes does not yield always. Without an explicit
// choice, forced software GL or a missing render node means never.
TEST(AccelerationRule, GlOnlyWithARenderNodeUnlessTold) {
  struct Case {
    std::optional<std::string> requested;
    bool software_forced;
    bool render_node;
    AccelerationPolicy chosen;
  } cases[] = {
      {std::nullopt, false, true, AccelerationPolicy::always},
      {std::nullopt, false, false, AccelerationPolicy::never},  // Xvfb, most virtual machines
      {std::nullopt, true, true, AccelerationPolicy::never},
      {"never", false, true, AccelerationPolicy::never},
      {"always", true, false, AccelerationPolicy::always},
      {"sometimes", false, false, AccelerationPolicy::never},
  };
  for (const auto& c : cases)
    EXPECT_EQ(choose_acceleration({c.requested, c.software_forced, c.render_node}), c.chosen)
        << c.requested.value_or("-") << " " << c.software_forced << " " << c.render_node;
}

// Only a renderD entry counts as a render node. A card entry alone does not, and a missing
// directory simply reports none. LIBGL_ALWAYS_SOFTWARE set to 0 reads as not forced and set to 1
// as forced. QUIREVALE_HARDWARE_ACCELERATION is passed through as the requested policy.
TEST(AccelerationRule, ReadsTheVariablesAndTheRenderNodes) {
  test::TempDir dri;
  auto facts = current_acceleration_facts(test::env_of({{"LIBGL_ALWAYS_SOFTWARE", "0"}}), dri.path());
  EXPECT_FALSE(facts.software_gl_forced);
  EXPECT_FALSE(facts.has_render_node);
  test::write_bytes(dri / "card0", "");
  EXPECT_FALSE(current_acceleration_facts(test::env_of({}), dri.path()).has_render_node);
  test::write_bytes(dri / "renderD128", "");
  facts = current_acceleration_facts(
      test::env_of({{"LIBGL_ALWAYS_SOFTWARE", "1"}, {"QUIREVALE_HARDWARE_ACCELERATION", "always"}}), dri.path());
  EXPECT_TRUE(facts.has_render_node);
  EXPECT_TRUE(facts.software_gl_forced);
  EXPECT_EQ(facts.requested, "always");
  EXPECT_FALSE(current_acceleration_facts(test::env_of({}), dri / "missing").has_render_node);
}

}  // namespace
}  // namespace qv::shell
