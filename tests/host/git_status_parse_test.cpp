/*
 * Table-driven tests for the git text helpers. They cover parse_porcelain_status, which turns
 * git's porcelain status output into a GitStatus (branch, optional upstream, ahead and behind
 * counts, and a list of GitChange entries), and to_json, which serialises that result. They also
 * cover commit_subject, says_nothing_to_commit and trim_whitespace. Each table row feeds one input
 * and compares every field, with the input attached to failures.
 */
#include <gtest/gtest.h>

#include "services/git/git_service.h"
#include "services/git/git_status.h"
#include "services/git/git_text.h"

namespace qv {

// Placed in qv so googletest's lookup finds it for GitChange, and failing comparisons print path,
// status and side instead of raw bytes.
static void PrintTo(const GitChange& change, std::ostream* out) {
  *out << "(" << change.path << ", " << change.status << ", " << (change.staged ? "staged" : "worktree") << ")";
}

namespace {

// One porcelain input and the branch fields it must produce.
struct BranchCase {
  // Raw text as git prints it; it may hold several lines, a trailing CR, or nothing at all.
  const char* output;
  std::string branch;
  // Stays nullopt when the branch line has no "..." part, as in a detached HEAD or a branch
  // without tracking.
  std::optional<std::string> upstream;
  // Left at 0 when the bracket is missing, unclosed, says "gone", or holds a count that does not
  // parse or does not fit 32 bits (99999999999 is above 4294967295).
  std::uint32_t ahead;
  std::uint32_t behind;
};

// The cases walk through plain, tracking, unborn, detached and malformed branch lines. Empty input
// gives an empty branch and zero counts.
TEST(PorcelainBranchLine, EveryFormGitPrints) {
  const BranchCase cases[] = {
      {"## main\n", "main", std::nullopt, 0, 0},
      {"## main...origin/main\n", "main", "origin/main", 0, 0},
      {"## main...origin/main [ahead 2, behind 1]\n", "main", "origin/main", 2, 1},
      {"## main...origin/main [behind 7]\n", "main", "origin/main", 0, 7},
      {"## main...origin/main [gone]\n", "main", "origin/main", 0, 0},
      {"## No commits yet on main\n", "main", std::nullopt, 0, 0},
      {"## No commits yet on main...origin/main [gone]\n", "main", "origin/main", 0, 0},
      {"## HEAD (no branch)\n", "HEAD", std::nullopt, 0, 0},
      // A bracket that is never closed is part of the name, and counts stay 0.
      {"## main...origin/main [ahead 2\n", "main", "origin/main [ahead 2", 0, 0},
      // Only the last " [" opens the tracking part.
      {"## a [b]...origin/a [ahead 1]\n", "a [b]", "origin/a", 1, 0},
      {"## main...origin/main [ahead x, behind 99999999999]\n", "main", "origin/main", 0, 0},
      {"## main...origin/main [ ahead  3 ,behind 4 ]\n", "main", "origin/main", 3, 4},
      // The upstream starts after the first "...".
      {"## feature...origin/feature...x\n", "feature", "origin/feature...x", 0, 0},
      {"## main\r\n", "main", std::nullopt, 0, 0},
      {"", "", std::nullopt, 0, 0},
      // A later branch line replaces everything the earlier one set.
      {"## main...origin/main [ahead 1]\n## HEAD (no branch)\n", "HEAD", std::nullopt, 0, 0},
  };
  for (const auto& c : cases) {
    // Tags any failure with the input, so the failing table row can be identified.
    SCOPED_TRACE(c.output);
    const GitStatus status = parse_porcelain_status(c.output);
    EXPECT_EQ(status.branch, c.branch);
    EXPECT_EQ(status.upstream, c.upstream);
    EXPECT_EQ(status.ahead, c.ahead);
    EXPECT_EQ(status.behind, c.behind);
  }
}

// One status line without its newline, and the entries it must yield, in order.
struct ChangeCase {
  const char* line;
  // A line that changes both the index and the worktree yields two entries, the staged one first.
  // Ignored ("!!") and malformed lines yield none.
  std::vector<GitChange> changes;
};

// The rename cases show that the entry carries the new name, taken after the last unquoted " -> ".
// Quoted names come back unescaped, including octal escapes. An unclosed quote is kept as part of
// the name.
TEST(PorcelainChangeLines, OneEntryPerChangedSide) {
  const ChangeCase cases[] = {
      {" M a.md", {{"a.md", "M", false}}},
      {"M  a.md", {{"a.md", "M", true}}},
      {"MM a.md", {{"a.md", "M", true}, {"a.md", "M", false}}},
      {"AD a.md", {{"a.md", "A", true}, {"a.md", "D", false}}},
      {"UU both.md", {{"both.md", "U", true}, {"both.md", "U", false}}},
      {"R  old.md -> new.md", {{"new.md", "R", true}}},
      {"RM old.md -> new.md", {{"new.md", "R", true}, {"new.md", "M", false}}},
      {"C  a.md -> b.md", {{"b.md", "C", true}}},
      {"R  a -> b -> c.md", {{"c.md", "R", true}}},
      // Only renames and copies carry two names.
      {"M  a -> b.md", {{"a -> b.md", "M", true}}},
      {"?? new.md", {{"new.md", "??", false}}},
      {"?? dir/", {{"dir/", "??", false}}},
      {"!! ignored.log", {}},
      {"?? 笔记/草稿.md", {{"笔记/草稿.md", "??", false}}},
      // Names with blanks, quotes, backslashes or control characters come
      // quoted; the entry carries the name itself.
      {" M \"my notes.md\"", {{"my notes.md", "M", false}}},
      {"?? \"quote\\\"d \\\\ tab\\t.md\"", {{"quote\"d \\ tab\t.md", "??", false}}},
      {"?? \"bell\\007.md\"", {{"bell\a.md", "??", false}}},
      {"R  \"old -> name.md\" -> \"new name.md\"", {{"new name.md", "R", true}}},
      {"R  \"old name.md\" -> new.md", {{"new.md", "R", true}}},
      {"R  old.md -> \"new name.md\"", {{"new name.md", "R", true}}},
      {" M \"unclosed.md", {{"\"unclosed.md", "M", false}}},
      {" M a.md\r", {{"a.md", "M", false}}},
      // Not change lines: too short, no blank third character, non-ASCII code.
      {" M ", {}},
      {"MMa.md", {}},
      {"é a.md", {}},
      {"warning: something", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // The newline is appended so each line goes through the same line splitting as real output.
    // The "\r" case checks that CR is dropped as well.
    EXPECT_EQ(parse_porcelain_status(std::string(c.line) + "\n").changes, c.changes);
  }
}

// Change entries keep git's order, empty lines add nothing, and the branch line never becomes a
// change.
TEST(PorcelainStatus, KeepsGitsOrderAndSkipsBlankLines) {
  const auto status = parse_porcelain_status("## main\n\n M b.md\n?? a.md\n\nA  c.md\n");
  const std::vector<GitChange> expected = {{"b.md", "M", false}, {"a.md", "??", false}, {"c.md", "A", true}};
  EXPECT_EQ(status.changes, expected);
}

TEST(PorcelainStatus, RecordFieldsInBridgeOrder) {
  const auto record = to_json(parse_porcelain_status("## main...up/main [ahead 2]\nMM a.md\n"));
  // Comparing the dumped text checks the key order as well as the values: branch, upstream, ahead,
  // behind, then changes.
  EXPECT_EQ(record.dump(),
            R"({"branch":"main","upstream":"up/main","ahead":2,"behind":0,"changes":[)"
            R"({"path":"a.md","status":"M","staged":true},{"path":"a.md","status":"M","staged":false}]})");
  // A missing upstream is written as JSON null, not as an empty string.
  EXPECT_TRUE(to_json(parse_porcelain_status("## main\n"))["upstream"].is_null());
}

// The subject is only the first line, with trailing blanks and the CR of a CRLF ending removed.
TEST(CommitText, SubjectIsTheFirstLineTrimmed) {
  EXPECT_EQ(commit_subject("Fix typo\n\nBody line"), "Fix typo");
  EXPECT_EQ(commit_subject("Fix typo  \r\nBody"), "Fix typo");
  EXPECT_EQ(commit_subject("one line"), "one line");
}

// The phrases are matched in either stdout or stderr and regardless of capitals ("No changes
// added"). Output in other languages is not recognised, and neither are unrelated errors.
TEST(CommitText, NothingToCommitPhrasesInEitherOutput) {
  EXPECT_TRUE(says_nothing_to_commit("On branch main\nnothing to commit, working tree clean\n", ""));
  EXPECT_TRUE(says_nothing_to_commit("", "No changes added to commit (use \"git add\")"));
  EXPECT_TRUE(says_nothing_to_commit("nothing added to commit but untracked files present", ""));
  EXPECT_TRUE(says_nothing_to_commit("", "no changes detected"));
  EXPECT_FALSE(says_nothing_to_commit("Auf Branch main\nnichts zu committen", ""));
  EXPECT_FALSE(says_nothing_to_commit("", "fatal: unable to auto-detect email address"));
}

// Unicode spaces such as U+3000, U+00A0 and U+2003 are trimmed along with ASCII ones. A non-space
// letter such as "é" is left alone.
TEST(GitText, TrimsUnicodeWhiteSpaceOnly) {
  EXPECT_EQ(trim_whitespace("  a b \n"), "a b");
  EXPECT_EQ(trim_whitespace("\u3000提交\u3000"), "提交");
  EXPECT_EQ(trim_whitespace("\u00a0\u2003 \t"), "");
  EXPECT_EQ(trim_whitespace("\xe3\x80"), "\xe3\x80");  // a cut-off sequence is not white space
  EXPECT_EQ(trim_whitespace("é"), "é");
}

}  // namespace
}  // namespace qv
