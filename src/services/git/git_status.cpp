#include "services/git/git_status.h"

#include <charconv>
#include <optional>
#include <utility>

#include "services/git/git_text.h"

namespace qv {

namespace {

constexpr std::string_view no_commits_prefix = "No commits yet on ";
constexpr std::string_view detached_prefix = "HEAD (no branch)";

std::uint32_t parse_count(std::string_view digits) {
  std::uint32_t value = 0;
  if (digits.empty()) return 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return 0;
  return value;
}

// "ahead 2, behind 1", "behind 3" or "gone": the part inside the brackets.
void read_tracking(std::string_view inside, GitStatus& status) {
  while (true) {
    const auto comma = inside.find(',');
    const std::string_view piece = trim_whitespace(inside.substr(0, comma));
    if (piece.starts_with("ahead ")) status.ahead = parse_count(trim_whitespace(piece.substr(6)));
    if (piece.starts_with("behind ")) status.behind = parse_count(trim_whitespace(piece.substr(7)));
    if (comma == std::string_view::npos) break;
    inside.remove_prefix(comma + 1);
  }
}

void read_branch_line(std::string_view head, GitStatus& status) {
  status = GitStatus{{}, std::nullopt, 0, 0, std::move(status.changes)};
  const auto bracket = head.rfind(" [");
  if (bracket != std::string_view::npos) {
    std::string_view tracking = head.substr(bracket + 2);
    if (tracking.ends_with(']')) {
      tracking.remove_suffix(1);
      read_tracking(tracking, status);
      head = head.substr(0, bracket);
    }
  }
  if (head.starts_with(detached_prefix)) {
    status.branch = "HEAD";
    return;
  }
  // A clone of an empty repository prints "No commits yet on main...origin/main":
  // the unborn branch can already track an upstream.
  if (head.starts_with(no_commits_prefix)) head = trim_whitespace(head.substr(no_commits_prefix.size()));
  if (const auto dots = head.find("..."); dots != std::string_view::npos) {
    status.branch = std::string(head.substr(0, dots));
    status.upstream = std::string(head.substr(dots + 3));
  } else {
    status.branch = std::string(head);
  }
}

bool is_ascii(char c) { return static_cast<unsigned char>(c) < 0x80; }

// git writes a name that holds white space, a quote, a backslash or a
// control character as a C string literal, quotes included. Answers the name
// and how many characters it took, or nothing when the field is not quoted
// or the literal is not closed.
std::optional<std::pair<std::string, std::size_t>> read_quoted_name(std::string_view field) {
  if (!field.starts_with('"')) return std::nullopt;
  std::string name;
  for (std::size_t i = 1; i < field.size(); ++i) {
    const char c = field[i];
    if (c == '"') return std::pair{std::move(name), i + 1};
    if (c != '\\') {
      name += c;
      continue;
    }
    if (++i == field.size()) return std::nullopt;
    const char escaped = field[i];
    if (escaped >= '0' && escaped <= '7') {
      int value = 0;
      std::size_t digits = 0;
      for (; digits < 3 && i < field.size() && field[i] >= '0' && field[i] <= '7'; ++digits, ++i)
        value = value * 8 + (field[i] - '0');
      --i;
      name += static_cast<char>(value);
      continue;
    }
    switch (escaped) {
      case 'a': name += '\a'; break;
      case 'b': name += '\b'; break;
      case 't': name += '\t'; break;
      case 'n': name += '\n'; break;
      case 'v': name += '\v'; break;
      case 'f': name += '\f'; break;
      case 'r': name += '\r'; break;
      default: name += escaped; break;  // \" and \\ and anything git may add
    }
  }
  return std::nullopt;
}

// One name as git printed it, quoted or plain, without the quoting.
std::string plain_name(std::string_view field) {
  if (auto quoted = read_quoted_name(field); quoted && quoted->second == field.size()) return quoted->first;
  return std::string(field);
}

// "old -> new" of a rename or copy: the name it has now.
std::string new_name(std::string_view field) {
  // A quoted old name may itself contain " -> ", so step over it whole.
  if (auto quoted = read_quoted_name(field); quoted && field.substr(quoted->second).starts_with(" -> "))
    return plain_name(field.substr(quoted->second + 4));
  if (const auto arrow = field.rfind(" -> "); arrow != std::string_view::npos) return plain_name(field.substr(arrow + 4));
  return plain_name(field);
}

void read_change_line(std::string_view line, GitStatus& status) {
  if (line.size() < 4 || !is_ascii(line[0]) || !is_ascii(line[1]) || line[2] != ' ') return;
  const char x = line[0];
  const char y = line[1];
  const std::string_view field = line.substr(3);
  if (x == '!' && y == '!') return;
  if (x == '?' && y == '?') {
    status.changes.push_back({plain_name(field), "??", false});
    return;
  }
  const std::string path = (x == 'R' || x == 'C') ? new_name(field) : plain_name(field);
  if (x != ' ' && x != '?') status.changes.push_back({path, std::string(1, x), true});
  if (y != ' ' && y != '?') status.changes.push_back({path, std::string(1, y), false});
}

}  // namespace

GitStatus parse_porcelain_status(std::string_view output) {
  GitStatus status;
  while (!output.empty()) {
    const auto newline = output.find('\n');
    std::string_view line = output.substr(0, newline);
    output.remove_prefix(newline == std::string_view::npos ? output.size() : newline + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty()) continue;
    if (line.starts_with("## ")) {
      read_branch_line(line.substr(3), status);
    } else {
      read_change_line(line, status);
    }
  }
  return status;
}

json to_json(const GitStatus& status) {
  json changes = json::array();
  for (const auto& change : status.changes)
    changes.push_back({{"path", change.path}, {"status", change.status}, {"staged", change.staged}});
  return json{{"branch", status.branch},
              {"upstream", status.upstream ? json(*status.upstream) : json(nullptr)},
              {"ahead", status.ahead},
              {"behind", status.behind},
              {"changes", std::move(changes)}};
}

}  // namespace qv
